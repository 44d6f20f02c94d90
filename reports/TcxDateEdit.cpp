/*
 * Builds a date field from a masked line edit, an arrow button and a calendar held in a popup
 * menu. The text of the line edit is the only store of the value: Date() parses it afresh on each
 * call, and the calendar, the Today button and setDate() write back into it. An incomplete entry
 * therefore comes out as an invalid date rather than an error. Opening the drop-down reads the
 * text again to place the calendar.
 */
#include "TcxDateEdit.h"

#include "DateMaskValidator.h"

#include "platform/db/DateTimeUtil.h"
#include "platform/db/FormatSettings.h"
#include "platform/ui/Localizer.h"
#include "platform/ui/MessageBeep.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

using namespace Qt::StringLiterals;

TcxDateEdit::TcxDateEdit(QWidget* owner, bool botoesLimparHoje)
    : QWidget(owner), m_edit(new QLineEdit(this)), m_botao(new QToolButton(this)),
      m_menu(new QMenu(this)), m_calendario(new QCalendarWidget(m_menu)) {
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    // A blank is the mask's empty character, so an empty field reads "  /  /    ".
    m_edit->setInputMask(u"99/99/9999; "_s);
    // A day no calendar has is refused as it is typed, like a letter; a beep tells of both.
    m_edit->setValidator(
        new DateMaskValidator(platform::FormatSettings::instance().shortDateFormat(), m_edit));
    connect(m_edit, &QLineEdit::inputRejected, this, [] { platform::messageBeep(); });
    l->addWidget(m_edit);
    m_botao->setArrowType(Qt::DownArrow);
    m_botao->setFocusPolicy(Qt::NoFocus);
    m_botao->setFixedWidth(18);
    l->addWidget(m_botao);
    // Focus given to the whole widget lands in the line edit, so callers can use setFocus() and
    // setTabOrder() on the field itself.
    setFocusProxy(m_edit);

    auto* painel = new QWidget(m_menu);
    auto* v = new QVBoxLayout(painel);
    v->setContentsMargins(2, 2, 2, 2);
    m_calendario->setGridVisible(true);
    v->addWidget(m_calendario);
    if (botoesLimparHoje) {
        auto* h = new QHBoxLayout;
        m_limpar = new QToolButton(painel);
        m_hoje = new QToolButton(painel);
        // Must follow the creation of both buttons: it tests only m_limpar but writes to m_hoje as
        // well.
        traduzBotoes();
        h->addStretch();
        h->addWidget(m_hoje);
        h->addWidget(m_limpar);
        v->addLayout(h);
        connect(m_limpar, &QToolButton::clicked, this, [this] {
            clear();
            m_menu->close();
        });
        connect(m_hoje, &QToolButton::clicked, this, [this] {
            setDate(platform::workstationNow().date());
            m_menu->close();
        });
    }
    auto* acao = new QWidgetAction(m_menu);
    acao->setDefaultWidget(painel);
    m_menu->addAction(acao);
    connect(m_calendario, &QCalendarWidget::clicked, this, [this](QDate d) {
        setDate(d);
        m_menu->close();
    });
    connect(m_botao, &QToolButton::clicked, this, &TcxDateEdit::abreCalendario);
}

QString TcxDateEdit::Text() const {
    return m_edit->displayText();
}

QDate TcxDateEdit::Date() const {
    // With a day/month/year format "05/03/2024" gives 5 March 2024; the blank mask or half a date
    // gives an invalid QDate, which callers have to test for.
    return QDate::fromString(Text(), platform::FormatSettings::instance().shortDateFormat());
}

void TcxDateEdit::setDate(const QDate& date) {
    if (!date.isValid()) {
        clear();
        return;
    }
    m_edit->setText(date.toString(platform::FormatSettings::instance().shortDateFormat()));
}

void TcxDateEdit::clear() {
    m_edit->clear();
}

void TcxDateEdit::setText(const QString& text) {
    m_edit->setText(text);
}

void TcxDateEdit::traduzBotoes() {
    if (!m_limpar)
        return;
    // The component library's own words: from the translation file when one is active.
    const platform::Localizer* textos = platform::Localizer::current();
    m_limpar->setText(textos ? textos->text(u"cxSDatePopupClear"_s, u"Limpar"_s) : u"Limpar"_s);
    m_hoje->setText(textos ? textos->text(u"cxSDatePopupToday"_s, u"Hoje"_s) : u"Hoje"_s);
}

void TcxDateEdit::abreCalendario() {
    // The captions are set again at each opening, so a translation activated after construction
    // still shows.
    traduzBotoes();
    const QDate d = Date();
    // An empty or unfinished field opens the calendar on the workstation's current day.
    m_calendario->setSelectedDate(d.isValid() ? d : platform::workstationNow().date());
    m_edit->setFocus();
    m_menu->popup(mapToGlobal(QPoint(0, height())));
}
