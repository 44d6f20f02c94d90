/*
 * Turns a failure that reached the application into something the user can read. Translate takes
 * one of two paths: it has the database word the raw message, puts the result in the memo and runs
 * this window, or, for marked accounting failures, it records, lists and clears the
 * inconsistencies without showing this window. buildLayout must run before the first path is
 * taken, since the constructor leaves the control pointers null. The raw message stays stored
 * until the next translated failure, for the clipboard copy.
 */
#include "U_Erro.h"

#include "FormPlacement.h"

#include "U_ProcessarContabilizacaoInconsistencia.h"

#include "data/DataModule_Library.h"
#include "platform/db/Query.h"
#include "platform/ui/Application.h"
#include "platform/ui/ExceptionMessage.h"
#include "platform/ui/FontFamily.h"
#include "platform/ui/HandlerBoundary.h"
#include "platform/ui/Prompts.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QToolButton>

TF_Erro* F_Erro = nullptr;

namespace {

constexpr QColor kBand(0, 70, 160);
constexpr QColor kNavy(0, 0, 128);
constexpr QColor kDisc(0, 32, 96);
QString kCrLf() {
    return QStringLiteral("\r\n");
}

// The background: a blue band with the product word over the left third, a white panel to
// the right and a thin blue frame.
QPixmap backgroundArtwork(const QSize& size) {
    QPixmap pm(size);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Whole-number division: a width of 479 gives a band of 159 pixels, which is also the left
    // edge of Memo1.
    const int band = size.width() / 3;
    p.fillRect(QRect(0, 0, band, size.height()), kBand);
    QFont word(platform::fontFamily("Liberation Sans"));
    // Sized in pixels, not points, so the word keeps its proportion to the band at any font
    // resolution.
    word.setPixelSize(30);
    word.setBold(true);
    word.setItalic(true);
    p.setFont(word);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, band, size.height()), Qt::AlignCenter, QStringLiteral("VELTA"));
    // Smoothing goes off again for the frame, as it would spread a one-pixel line over two rows
    // and make it look pale.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(kBand, 1));
    p.setBrush(Qt::NoBrush);
    // A one-pixel outline reaches one pixel further right and down than the rectangle's size, so
    // 479 x 208 is drawn as 478 x 207 to keep those edges inside the picture.
    p.drawRect(QRect(QPoint(0, 0), size).adjusted(0, 0, -1, -1));
    return pm;
}

// The attention icon: a white exclamation mark in a dark blue disc.
QPixmap attentionIcon(const QSize& size) {
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // For 53 x 57 the diameter is 53 - 2 = 51 and the disc starts at x 1, y 3, which leaves room
    // for its smoothed edge.
    const int d = std::min(size.width(), size.height()) - 2;
    const QRectF disc((size.width() - d) / 2.0, (size.height() - d) / 2.0, d, d);
    p.setPen(Qt::NoPen);
    p.setBrush(kDisc);
    p.drawEllipse(disc);
    p.setBrush(Qt::white);
    const qreal cx = disc.center().x();
    // The mark scales with the disc: at a diameter of 51 the bar is about 7 wide and 21 high, and
    // the dot's centre lies about 39 below the disc's top.
    const qreal w = d * 0.14;
    p.drawRoundedRect(QRectF(cx - w / 2, disc.top() + d * 0.18, w, d * 0.42), w / 2, w / 2);
    p.drawEllipse(QPointF(cx, disc.top() + d * 0.76), w * 0.65, w * 0.65);
    return pm;
}

// The memo's text as its lines read back: each line closed by CR LF; a final line break
// opens no empty line.
QString memoLinesText(const QString& text) {
    // An empty memo has no lines; without this test the split would yield one empty line and the
    // result would be a lone CR LF.
    if (text.isEmpty())
        return {};
    // CR LF comes first among the alternatives, so the pair counts as one break and not as two.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(breaks);
    // Only one empty tail is dropped: "a" followed by one break gives a single line, while "a"
    // followed by two breaks keeps one empty line after it.
    if (lines.size() > 1 && lines.constLast().isEmpty())
        lines.removeLast();
    return lines.join(kCrLf()) + kCrLf();
}

// For statements that return no rows. Nothing is caught here, so a failure goes on to the caller.
void runStatement(const QString& sql) {
    platform::Query q(TDataModule_Library::DatabaseName());
    q.setSql({sql});
    q.execSql();
}

} // namespace

// The size is set here because buildLayout reads it for the background and places the controls by
// fixed coordinates.
TF_Erro::TF_Erro(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("F_Erro"));
    setWindowTitle(QStringLiteral("Mensagem"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(479, 208);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
}

TF_Erro::~TF_Erro() = default;

// Image1 covers the whole window and must be created first: siblings stack in the order of
// creation, and a later one would hide the other controls.
void TF_Erro::buildLayout() {
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, width(), height());
    Image1->setPixmap(backgroundArtwork(size()));

    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(164, 14, 53, 57);
    Image2->setPixmap(attentionIcon(QSize(53, 57)));

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(159, 71, 305, 90);
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QPalette memoPal = Memo1->palette();
    memoPal.setColor(QPalette::Text, kNavy);
    memoPal.setColor(QPalette::Base, Qt::white);
    Memo1->setPalette(memoPal);
    Memo1->installEventFilter(this);

    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("&OK"));
    SpeedButton1->setGeometry(270, 169, 100, 25);
    SpeedButton1->setAutoRaise(true);
    // The button takes no focus, so the focus stays in Memo1, where eventFilter waits for Enter.
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    SpeedButton1->setCursor(Qt::PointingHandCursor);
    QFont bold = SpeedButton1->font();
    bold.setBold(true);
    SpeedButton1->setFont(bold);
    QPalette buttonPal = SpeedButton1->palette();
    buttonPal.setColor(QPalette::ButtonText, kNavy);
    SpeedButton1->setPalette(buttonPal);
    platform::connectHandler(SpeedButton1, &QToolButton::clicked, this,
                             [this] { SpeedButton1Click(SpeedButton1); });

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Copiarinformaestcnicas1 = PopupMenu1->addAction(QStringLiteral("Copiar informações técnicas"));
    Copiarinformaestcnicas1->setObjectName(QStringLiteral("Copiarinformaestcnicas1"));
    Fechar1 = PopupMenu1->addAction(QStringLiteral("Fechar"));
    Fechar1->setObjectName(QStringLiteral("Fechar1"));
    Fechar1->setShortcut(QKeySequence(Qt::Key_Return));
    platform::connectHandler(Copiarinformaestcnicas1, &QAction::triggered, this,
                             [this] { Copiarinformaestcnicas1Click(Copiarinformaestcnicas1); });
    platform::connectHandler(Fechar1, &QAction::triggered, this,
                             [this] { SpeedButton1Click(Fechar1); });
    // The custom policy puts PopupMenu1 in place of the editor's standard menu; popup needs a
    // screen position, hence the mapping.
    Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Memo1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->popup(Memo1->mapToGlobal(pos)); });
}

void TF_Erro::SpeedButton1Click(QObject*) {
    done(QDialog::Accepted);
}

QString TF_Erro::informacoesTecnicas() const {
    // The memo's text already ends in CR LF and the loop adds another, so two blank lines come
    // before the technical header: one from that, one from the empty item.
    const QStringList items{QStringLiteral("****** Mensagem Exibida ******"),
                            memoLinesText(Memo1->toPlainText()), QString(),
                            QStringLiteral("****** Mensagem Técnica ******"), sMensagemTecnica};
    QString text;
    for (const QString& item : items)
        text += item + kCrLf();
    return text;
}

void TF_Erro::Copiarinformaestcnicas1Click(QObject*) {
    QGuiApplication::clipboard()->setText(informacoesTecnicas());
}

// The marker is looked for first, anywhere in the message and with exact case. That path leaves
// the memo and the stored technical message as the previous failure left them.
void TF_Erro::Translate(QObject*, const std::exception& E) {
    const QString message = platform::exceptionMessage(E);
    if (message.contains(QLatin1String("CTB_ONLINE"))) {
        ProcessarInconsistencias();
        return;
    }
    // Stored before the lookup, so the raw message is kept even when the query fails.
    sMensagemTecnica = message;
    {
        // The block ends the query's life before the window runs, so it is not held while the user
        // reads.
        platform::Query q(TDataModule_Library::DatabaseName());
        q.setSql({QStringLiteral("select velta.pkg_erro.mensagem_erro(:1) mensagem from dual")});
        // Bound as a parameter, so quotes in the message cannot break the statement.
        q.setText(QStringLiteral("1"), message);
        q.open();
        Memo1->setPlainText(q.fieldByName(QStringLiteral("mensagem")).asString());
    }
    platform::Prompts::exec(this);
}

// If the recording fails, nothing has been opened yet and the exception leaves at once. After it,
// the reset in finish runs once on either way out: in the catch block, or after the window closes.
void TF_Erro::ProcessarInconsistencias() {
    runStatement(QStringLiteral("BEGIN") +
                 QStringLiteral("  VELTA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;") +
                 QStringLiteral("END;"));

    platform::Application& app = platform::Application::instance();
    // The global pointer is cleared with the release, so nothing reaches the form afterwards. If
    // the reset fails inside the catch block, its exception replaces the first one.
    const auto finish = [&app] {
        app.release(F_ProcessarContabilizacaoInconsistencia);
        F_ProcessarContabilizacaoInconsistencia = nullptr;
        runStatement(
            QStringLiteral("BEGIN") +
            QStringLiteral("  VELTA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;") +
            QStringLiteral("  DELETE VELTA_FIS.INCONSISTENCIA_CONTABILIZACAO;") +
            QStringLiteral("END;"));
    };
    try {
        F_ProcessarContabilizacaoInconsistencia =
            app.createForm<TF_ProcessarContabilizacaoInconsistencia>();
        // Closing and opening again makes the query read the rows as they stand after the
        // recording; the grid is refreshed from it next. With no rows the form is released without
        // having been shown.
        platform::Query& q = *F_ProcessarContabilizacaoInconsistencia->Q_Inconsistencia;
        q.close();
        q.open();
        F_ProcessarContabilizacaoInconsistencia->atualizarGrade();
        if (!q.isEmpty())
            platform::Prompts::exec(F_ProcessarContabilizacaoInconsistencia);
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

// Memo1 has the focus, so keys reach this filter before the memo. Return and the keypad's Enter
// take the same route as the menu entry, and true keeps the key from going further.
bool TF_Erro::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Memo1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Fechar1->trigger();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TF_Erro::keyPressEvent(QKeyEvent* event) {
    // Accepting the event without acting on it ends it here; passed on, QDialog would reject and
    // close the window.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TF_Erro::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    centreOnScreen(this);
    // Needed at each showing, since Enter is watched for in the memo alone.
    Memo1->setFocus();
}
