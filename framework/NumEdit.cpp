#include "NumEdit.h"

#include "platform/db/FormatSettings.h"
#include "platform/ui/HandlerBoundary.h"
#include "platform/ui/MessageBeep.h"

#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QValidator>

namespace {

constexpr char16_t kCtrlC = 3;
constexpr char16_t kBackspace = 8;
constexpr char16_t kEnter = 13;
constexpr char16_t kEscape = 27;
constexpr char16_t kCtrlV = 22;
constexpr char16_t kCtrlX = 24;

QChar decimalSeparator() {
    return platform::FormatSettings::instance().decimalSeparator();
}

Qt::Alignment qtAlignment(TAlignment a) {
    switch (a) {
    case taLeftJustify:
        return Qt::AlignLeft | Qt::AlignVCenter;
    case taCenter:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case taRightJustify:
        break;
    }
    return Qt::AlignRight | Qt::AlignVCenter;
}

// The character a key press types, as the edit box would receive it; none for keys that only
// move or delete (arrows, Home, Delete, function keys), which the edit handles itself.
std::optional<QChar> typedCharacter(const QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Backspace:
        return QChar(kBackspace);
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QChar(kEnter);
    case Qt::Key_Escape:
        return QChar(kEscape);
    default:
        break;
    }
    const Qt::KeyboardModifiers mods = e->modifiers();
    if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier) && e->key() >= Qt::Key_A &&
        e->key() <= Qt::Key_Z)
        return QChar(char16_t(e->key() - Qt::Key_A + 1));
    const QString text = e->text();
    if (text.isEmpty() || text.at(0) == QChar(0x7f))
        return std::nullopt;
    return text.at(0);
}

bool allowedCharacter(QChar c) {
    const char16_t u = c.unicode();
    return u == kCtrlC || u == kBackspace || u == kCtrlV || u == kCtrlX || u == u',' || u == u'-' ||
           u == u'.' || (u >= u'0' && u <= u'9');
}

// A double holds 15 significant decimal digits exactly; more would come back as other digits
// or, past its range, as "inf" and then 0.
constexpr int kMaxSignificantDigits = 15;

int significantDigits(const QString& text) {
    int count = 0;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            continue;
        if (count == 0 && c == QLatin1Char('0'))
            continue; // leading zeros carry nothing
        ++count;
    }
    return count;
}

// Holds for every way text arrives (keys, paste, drops, input methods), so no edit can carry
// more digits than the value keeps.
class DigitLimit : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        const auto* edit = qobject_cast<const TNumEdit*>(parent());
        if (significantDigits(input) <= kMaxSignificantDigits &&
            (!edit || edit->fitsVisibleWidth(input)))
            return Acceptable;
        platform::messageBeep();
        return Invalid;
    }
};

} // namespace

TNumEdit::TNumEdit(QWidget* owner) : QLineEdit(owner) {
    QLineEdit::setAlignment(qtAlignment(FAlignment));
    setValidator(new DigitLimit(this));
}

TNumEdit::~TNumEdit() = default;

void TNumEdit::setAlignment(TAlignment value) {
    if (value == FAlignment)
        return;
    FAlignment = value;
    QLineEdit::setAlignment(qtAlignment(value));
    if (hasFocus())
        selectAll();
    update();
}

void TNumEdit::setDecimals(quint8 value) {
    FDecimals = value;
    setValue(Value());
}

void TNumEdit::setShowSeparator(bool value) {
    if (value == FShowSeparator)
        return;
    FShowSeparator = value;
    update();
}

double TNumEdit::textToNumber(const QString& text, const QString& name) {
    if (text == name)
        return 0;
    const QChar sep = decimalSeparator();
    QString digits = QStringLiteral("0");
    bool haveSeparator = false;
    for (QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digits += c;
        } else if (c == sep && !haveSeparator) {
            digits += c;
            haveSeparator = true;
        }
    }
    QString plain = digits;
    if (haveSeparator)
        plain.replace(sep, QLatin1Char('.'));
    double value = plain.toDouble();
    if (digits != QLatin1String("0") && text.startsWith(QLatin1Char('-')))
        value = -value;
    return value;
}

double TNumEdit::Value() const {
    return textToNumber(text(), objectName());
}

void TNumEdit::setValue(double value) {
    setText(platform::FormatSettings::instance().formatFixed(value, FDecimals));
    if (hasFocus())
        selectAll();
    update();
}

bool TNumEdit::fitsVisibleWidth(const QString& text) const {
    if (!isVisible())
        return true;
    QStyleOptionFrame option;
    initStyleOption(&option);
    QRect area = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    area = area.marginsRemoved(textMargins());
    const int room = area.width() - 4; // the edit's own horizontal margin
    const auto& fmt = platform::FormatSettings::instance();
    const double value = textToNumber(text, objectName());
    const QString shown =
        FShowSeparator ? fmt.formatNumber(value, FDecimals) : fmt.formatFixed(value, FDecimals);
    const QFontMetrics fm = fontMetrics();
    return fm.horizontalAdvance(text) <= room && fm.horizontalAdvance(shown) <= room;
}

QString TNumEdit::formattedText() const {
    const auto& fmt = platform::FormatSettings::instance();
    return FShowSeparator ? fmt.formatNumber(Value(), FDecimals)
                          : fmt.formatFixed(Value(), FDecimals);
}

bool TNumEdit::allSelected() const {
    return selectedText().size() == text().size();
}

int TNumEdit::caret() const {
    return hasSelectedText() ? selectionStart() : cursorPosition();
}

void TNumEdit::refuse() {
    platform::messageBeep();
}

std::optional<QChar> TNumEdit::filterTyped(QChar key) {
    const QChar sep = decimalSeparator();

    // 1. Filter.
    if (key == QLatin1Char(',') || key == QLatin1Char('.'))
        key = sep;
    if (!allowedCharacter(key)) {
        refuse();
        return std::nullopt;
    }
    if (Value() < 0 && caret() == 0 && !hasSelectedText() && key != QLatin1Char('-')) {
        refuse(); // nothing goes in front of the minus sign
        return std::nullopt;
    }
    if (key == sep && FDecimals == 0) {
        refuse();
        return std::nullopt;
    }

    // 2. Sign: the minus key flips the sign wherever the caret stands.
    if (key == QLatin1Char('-')) {
        if (allSelected())
            return key;
        const double v = Value();
        const QString old = text();
        const int pos = caret();
        QString now = old;
        if (v > 0)
            now.prepend(QLatin1Char('-'));
        else if (v < 0)
            now.remove(0, 1);
        if (now != old) {
            setText(now);
            setCursorPosition(std::max(0, pos + int(now.size() - old.size())));
        }
        return std::nullopt;
    }

    // 3. Decimal separator: jump to the existing one, or make the digits right of the caret
    //    the decimals (at most Decimals of them).
    if (key == sep) {
        const qsizetype at = text().indexOf(sep);
        if (at >= 0 && !allSelected()) {
            setCursorPosition(int(at) + 1);
            return std::nullopt;
        }
        const int pos = caret();
        if (!allSelected() && pos + FDecimals < text().size()) {
            setText(text().left(pos + FDecimals));
            setCursorPosition(pos);
        }
    }

    // 4. A full decimal part: a key typed inside it pushes the last digit out; at its end
    //    only Backspace goes in.
    const QString t = text();
    const qsizetype p = t.indexOf(sep) + 1;
    const int pos = caret();
    if (p > 0 && pos >= p && t.size() - p >= FDecimals && !hasSelectedText()) {
        if (pos < t.size()) {
            setText(t.left(t.size() - 1));
            setCursorPosition(pos);
        } else if (key != QChar(kBackspace)) {
            refuse();
            return std::nullopt;
        }
    }
    return key;
}

void TNumEdit::keyPressEvent(QKeyEvent* event) {
    if (OnKeyDown) {
        int key = event->key();
        bool completed = false;
        platform::runHandler(this, [&] {
            OnKeyDown(this, key, event->modifiers());
            completed = true;
        });
        if (!completed || key == 0)
            return;
    }
    const std::optional<QChar> typed = typedCharacter(event);
    if (!typed || isReadOnly()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    typeCharacter(*typed);
}

void TNumEdit::inputMethodEvent(QInputMethodEvent* event) {
    // Text an input method, compose key or dead key commits goes through the same filter as a
    // typed key; only the pre-edit display is left to the line edit.
    const QString committed = event->commitString();
    if (committed.isEmpty() || isReadOnly()) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent preeditOnly(event->preeditString(), event->attributes());
    QLineEdit::inputMethodEvent(&preeditOnly);
    for (QChar c : committed)
        typeCharacter(c);
    event->accept();
}

void TNumEdit::typeCharacter(QChar key) {
    if (OnKeyPress) {
        bool completed = false;
        platform::runHandler(this, [&] {
            OnKeyPress(this, key);
            completed = true;
        });
        if (!completed || key.isNull())
            return;
    }
    const std::optional<QChar> pending = filterTyped(key);
    if (!pending)
        return;
    switch (pending->unicode()) {
    case kBackspace:
        backspace();
        break;
    case kCtrlC:
        copy();
        break;
    case kCtrlV:
        paste();
        break;
    case kCtrlX:
        cut();
        break;
    default:
        insert(QString(*pending));
        break;
    }
}

void TNumEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    if (!m_inside) {
        // Entering from another control of the window (or as the window's first control).
        m_inside = true;
        setText(platform::FormatSettings::instance().formatFixed(Value(), FDecimals));
        if (OnEnter)
            platform::runHandler(this, [this] { OnEnter(this); });
        selectAll();
        m_selectOnClick = event->reason() == Qt::MouseFocusReason;
    }
    update();
}

void TNumEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    m_selectOnClick = false;
    const Qt::FocusReason reason = event->reason();
    if (!window()->isVisible()) {
        // The window is closed or being torn down (its children are released one by one, and
        // each release takes the focus away): no leave, whose handler would run on a form
        // that no longer exists.
        m_inside = false;
        update();
        return;
    }
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) {
        // Another window took the focus: no leave.
        update();
        return;
    }
    if (m_inside && leavePending())
        platform::runHandler(this, [this] { doLeave(); });
    update();
}

bool TNumEdit::inRange() const {
    if (FMinValue == 0 && FMaxValue == 0)
        return true;
    const double v = Value();
    return FMinValue <= v && v <= FMaxValue;
}

bool TNumEdit::doLeave() {
    if (!inRange()) {
        if (OnOutOfRange)
            OnOutOfRange(this);
        else
            platform::messageBeep();
        selectAll();
        if (!hasFocus())
            setFocus(Qt::OtherFocusReason);
        return false;
    }
    m_inside = false;
    update();
    if (OnExit)
        OnExit(this);
    return true;
}

void TNumEdit::mousePressEvent(QMouseEvent* event) {
    QLineEdit::mousePressEvent(event);
    if (m_selectOnClick && event->button() == Qt::LeftButton)
        selectAll();
    m_selectOnClick = false;
}

void TNumEdit::paintEvent(QPaintEvent* event) {
    if (hasFocus()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionFrame option;
    initStyleOption(&option);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
    QRect area = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    area = area.marginsRemoved(textMargins());
    area.adjust(2, 0, -2, 0); // the edit's own horizontal margin
    painter.setClipRect(area);
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    painter.drawText(area, int(qtAlignment(FAlignment)), formattedText());
}
