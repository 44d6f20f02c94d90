/*
 * Runs a report window: its buttons, its captions and message texts by language, and the exports
 * to PDF and spreadsheet. A click goes to dispatchClick, which looks up the button's current
 * handler in m_onClick; FormCreate replaces the handlers of the view and print buttons with
 * wrappers that run the captured ones one at a time. The exports first move the query back to its
 * first row, then write. exportar_excel2 reports its failures in a message box itself, while
 * exportar_pdf and exportar_excel let them reach the caller.
 */
#include "C_Print_Form5.h"

#include "ExportedFileOpener.h"
#include "FormKeys.h"
#include "FormPlacement.h"
#include "ToolBarStrip.h"
#include "U_Preview.h"
#include "U_RelatorioExportar.h"

#include "data/DataModule_Library.h"
#include "platform/db/Query.h"
#include "platform/report/Report.h"
#include "platform/ui/Application.h"
#include "platform/ui/CursorGuard.h"
#include "platform/ui/HandlerBoundary.h"
#include "platform/ui/LanguageDispatcher.h"
#include "platform/ui/LeaveHandling.h"
#include "platform/ui/SilentAbort.h"
#include "platform/ui/TranslationTable.h"
#include "platform/xlsx/QuerySheetWriter.h"
#include "platform/xlsx/Workbook.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QPrinter>
#include <QShowEvent>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

TF_Print_Form5* F_Print_Form5 = nullptr;

using platform::Prompts;

namespace {

QString kTituloConcluido() {
    return QStringLiteral(".:: Processo Concluído ::.");
}
QString kPerguntaVisualizar() {
    return QStringLiteral("Exportação concluída! \nDeseja visualizar a planilha?");
}
QString kErroGerar() {
    return QStringLiteral("Erro ao Gerar Arquivo! Por favor verifique se esta "
                          "instalado o programa: Office ou OpenOffice.");
}
QString kTituloAdvertencia() {
    return QStringLiteral(".:: Advertência ::.");
}
QString kNaoAbriu() {
    return QStringLiteral(
        "Não foi possível iniciar o Microsoft Excel ou o OpenOffice.\nVerifique se "
        "algum destes softwares estão instalado!");
}
QString kSobrescrever() {
    return QStringLiteral(
        "O Arquivo informado já existe. \nDeseja sobrescrever o arquivo existente?");
}
QString kExportado() {
    return QStringLiteral("Relatório exportado com sucesso");
}
QString kFolhaDados() {
    return QStringLiteral("Relatório");
}

// Never returns, so the code after a check that calls it can rely on the condition. In
// exportar_excel2 the text given here is not displayed: a plain runtime_error ends in the general
// catch, which shows the fixed message.
[[noreturn]] void falha(const QString& why) {
    throw std::runtime_error(why.toStdString());
}

/// The spreadsheet file could not be written; the text says why, in the system's words.
class FalhaGravacao : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Turns a false result of a workbook step into an exception that carries the book's error text.
// The separate type is what lets exportar_excel2 tell a failed write from other failures and show
// its cause.
void exigir(bool ok, const platform::Workbook& book) {
    if (!ok)
        throw FalhaGravacao(book.errorString().toStdString());
}

// Every export reads its rows from the first: a query already read (a forward-only one past
// its first row, as the report window leaves its queries after a preview) runs again.
void lerDoInicio(platform::Query& query) {
    if (query.bof())
        return;
    query.close();
    query.open();
}

} // namespace

TF_Print_Form5::TF_Print_Form5(QWidget* owner)
    : QDialog(owner), XLS(std::make_unique<platform::Workbook>()) {
    setObjectName(QStringLiteral("F_Print_Form5"));
    setWindowTitle(QStringLiteral("Relatorio"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setSizeGripEnabled(false);
    resize(481, 199);
    // Key preview: the form sees keys before the focused control.
    qApp->installEventFilter(this);
}

TF_Print_Form5::~TF_Print_Form5() {
    // Cleared only when it points to this object, so destroying one print form does not wipe the
    // pointer to another.
    if (F_Print_Form5 == this)
        F_Print_Form5 = nullptr;
}

void TF_Print_Form5::buildLayout() {
    const ToolBarStripParts parts = buildToolBarStrip(this);
    m_layout = parts.layout;
    std::tie(Panel_ToolBar, Panel_TopToolBar, ToolBar1, Bevel_Panel) = parts.members();

    B_Visualiza = addSpeedButton(
        ToolBar1, QStringLiteral("B_Visualiza"), QStringLiteral("&Visualiza"),
        QStringLiteral("Exibir o relatório em vídeo"), true,
        actionIcon(this, "document-print-preview", QStyle::SP_FileDialogContentsView));
    B_Imprime = addSpeedButton(ToolBar1, QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                               QStringLiteral("Imprimir o relatório"), true,
                               actionIcon(this, "document-print", QStyle::SP_FileIcon));
    B_Exportar = addSpeedButton(ToolBar1, QStringLiteral("B_Exportar"), QStringLiteral("E&xportar"),
                                QStringLiteral("Exportar"), true,
                                actionIcon(this, "document-export", QStyle::SP_DialogSaveButton));
    B_Envia = addSpeedButton(ToolBar1, QStringLiteral("B_Envia"), QStringLiteral("&Envia"),
                             QStringLiteral("Enviar E-mail"), true,
                             actionIcon(this, "mail-send", QStyle::SP_ArrowRight));
    B_Sair = addSpeedButton(ToolBar1, QStringLiteral("B_Sair"), QStringLiteral("&Sair"),
                            QStringLiteral("Fechar a janela"), true,
                            style()->standardIcon(QStyle::SP_DialogCloseButton));
    ToolButton1 = addToolDivider(ToolBar1, QStringLiteral("ToolButton1"), 8);
    // Hidden through their actions, since the tool bar decides the visibility of its widgets that
    // way. A descendant that wants one of them shows its action and binds a handler; until then a
    // click on it would find none and do nothing.
    for (QAction* a : ToolBar1->actions()) {
        QWidget* w = ToolBar1->widgetForAction(a);
        if (w == B_Exportar || w == B_Envia)
            a->setVisible(false);
    }

    // Each button is connected once, to the dispatcher. The handler is looked up at the time of
    // the click, so setOnClick can change it later without touching the connection.
    for (QToolButton* b : {B_Visualiza, B_Imprime, B_Exportar, B_Envia, B_Sair}) {
        platform::connectHandler(b, &QToolButton::clicked, this, [this, b] { dispatchClick(b); });
    }
    // These lambdas make virtual calls, so a descendant can either override B_VisualizaClick and
    // B_ImprimeClick, which are empty here, or bind other handlers with setOnClick after this
    // method.
    setOnClick(B_Visualiza, [this](QObject* s) { B_VisualizaClick(s); });
    setOnClick(B_Imprime, [this](QObject* s) { B_ImprimeClick(s); });
    setOnClick(B_Sair, [this](QObject* s) { B_SairClick(s); });

    buildTranslations();
}

void TF_Print_Form5::buildTranslations() {
    siLang_F_Print_Form5 = new platform::TranslationTable(this);
    siLang_F_Print_Form5->setObjectName(QStringLiteral("siLang_F_Print_Form5"));
    auto& t = *siLang_F_Print_Form5;
    // The texts go in as Portuguese, Spanish and English, the order of language numbers 1, 2 and
    // 3. The object names passed below repeat those set in buildLayout, so a rename has to be made
    // in both places.
    const auto item = [&t](const char* object, const char* property, const char* pt, const char* es,
                           const char* en) {
        t.add(QString::fromUtf8(object), property,
              {QString::fromUtf8(pt), QString::fromUtf8(es), QString::fromUtf8(en)});
    };
    item("F_Print_Form5", "windowTitle", "Relatorio", "Reporte", "Report");
    item("B_Visualiza", "text", "&Visualiza", "&Ver", "&View");
    item("B_Imprime", "text", "&Imprime", "&Imprime", "&Print");
    item("B_Envia", "text", "&Envia", "&Envia", "&Send");
    item("B_Sair", "text", "&Sair", "&Salir", "E&xit");
    // The same text is kept in two properties, so both need their translation.
    for (const char* property : {"hint", "toolTip"}) {
        item("B_Visualiza", property, "Exibir o relatório em vídeo", "Vea el informe en video",
             "View the report on video");
        item("B_Imprime", property, "Imprimir o relatório", "Imprimir el informe",
             "Print the report");
        item("B_Envia", property, "Enviar E-mail", "Enviar correo", "Send E-mail");
        item("B_Sair", property, "Fechar a janela", "Cierre la ventana", "Close the window");
    }
    // Without the data module or its dispatcher the table stays unattached and idioma() answers 1.
    if (DataModule_Library && DataModule_Library->siLangDispatcher_Main)
        t.setDispatcher(DataModule_Library->siLangDispatcher_Main);
}

int TF_Print_Form5::idioma() const {
    // The table is null until buildLayout has run; that case and a table without a dispatcher both
    // give language 1.
    const platform::LanguageDispatcher* d =
        siLang_F_Print_Form5 ? siLang_F_Print_Form5->dispatcher() : nullptr;
    return d ? d->activeLanguage() : 1;
}

// Language 2 selects the Spanish texts and any other number the English ones: a Warning box gets
// Advertencia, &Sí and &No for 2, but Warning, &Yes and &No for 3. A kind without a case keeps an
// empty title. Callers may replace the title afterwards, as exportar_excel2 does.
Prompts::BoxTexts TF_Print_Form5::textosCaixa(Prompts::Kind kind, int language) {
    const bool es = language == 2;
    const auto s = [](const char* text) { return QString::fromUtf8(text); };
    Prompts::BoxTexts texts;
    switch (kind) {
    case Prompts::Kind::Warning:
        texts.title = es ? s("Advertencia") : s("Warning");
        break;
    case Prompts::Kind::Error:
        texts.title = s("Error");
        break;
    case Prompts::Kind::Information:
        texts.title = es ? s("Información") : s("Information");
        break;
    case Prompts::Kind::Confirmation:
        texts.title = es ? s("Confirmar") : s("Confirm");
        break;
    default:
        break;
    }
    texts.yes = es ? s("&Sí") : s("&Yes");
    texts.no = s("&No");
    texts.ok = s("OK");
    return texts;
}

Prompts::BoxTexts TF_Print_Form5::textosCaixa(Prompts::Kind kind) const {
    return textosCaixa(kind, idioma());
}

void TF_Print_Form5::setOnClick(QToolButton* button, TNotifyEvent handler) {
    m_onClick.insert(button, std::move(handler));
}

TF_Print_Form5::TNotifyEvent TF_Print_Form5::onClick(QToolButton* button) const {
    return m_onClick.value(button);
}

void TF_Print_Form5::dispatchClick(QToolButton* button) {
    // A copy: the handler may rebind the button while it runs.
    const TNotifyEvent handler = m_onClick.value(button);
    // value() returns an empty function for a button that was never bound, and calling an empty
    // std::function would throw.
    if (handler)
        handler(button);
}

// Must run once, after the descendant's buildLayout has bound its handlers. A second run would
// capture the wrappers themselves: a click would then set BotaoClicado, enter the wrapper again
// and be refused there. Calling setOnClick for these two buttons after this point replaces the
// wrapper, and with it the guard.
void TF_Print_Form5::FormCreate(QObject*) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    EventoVisualizaFilho = onClick(B_Visualiza);
    EventoImprimeFilho = onClick(B_Imprime);
    setOnClick(B_Visualiza, [this](QObject* s) { ExecutaVisualiza(s); });
    setOnClick(B_Imprime, [this](QObject* s) { ExecutaImprime(s); });
    BotaoClicado = false;
}

// Takes the field's leave handling first, so the report's handler reads values that have been
// accepted, and only then looks at the flag.
void TF_Print_Form5::executaGuardado(const TNotifyEvent& handler, QObject* Sender) {
    if (!platform::leaveFocusedControl(this))
        platform::abortSilently();
    if (BotaoClicado)
        platform::abortSilently();
    BotaoClicado = true;
    // The destructor clears the flag on a normal return as well as on an exception, so a failed
    // report does not block the buttons. Both refusals above come before this object exists; a
    // second click therefore cannot clear the flag of the run still in progress.
    struct Liberar {
        bool& guard;
        ~Liberar() { guard = false; }
    } liberar{BotaoClicado};
    if (handler)
        handler(Sender);
}

void TF_Print_Form5::ExecutaVisualiza(QObject* Sender) {
    executaGuardado(EventoVisualizaFilho, Sender);
}

void TF_Print_Form5::ExecutaImprime(QObject* Sender) {
    executaGuardado(EventoImprimeFilho, Sender);
}

void TF_Print_Form5::FormShow(QObject*) {}
void TF_Print_Form5::B_VisualizaClick(QObject*) {}
void TF_Print_Form5::B_ImprimeClick(QObject*) {}

void TF_Print_Form5::B_SairClick(QObject*) {
    close();
}

void TF_Print_Form5::ToolButton6Click(QObject*) {
    close();
}

void TF_Print_Form5::B_ConfiguraClick(QObject*) {
    QPrinter printer;
    printer.setPrintRange(QPrinter::PageRange);
    Prompts::printerDialog(printer);
}

void TF_Print_Form5::FormKeyPress(QObject*, QChar& Key) {
    if (enterMovesToNextControl(focusWidget(), Key))
        focusNextChild();
}

bool TF_Print_Form5::eventFilter(QObject* watched, QEvent* event) {
    const QKeyEvent* key = previewedKeyPress(this, watched, event);
    // A null key means the event is no key press for this form, and false lets it go on to its
    // target.
    return key && runKeyPreview(this, key, [this](QChar& typed) { FormKeyPress(this, typed); });
}

void TF_Print_Form5::keyPressEvent(QKeyEvent* event) {
    // Leaving before QDialog::keyPressEvent is what keeps the dialog open, since that method
    // rejects the dialog on Escape. Other keys still get the dialog's usual treatment.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TF_Print_Form5::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Placing happens at the first show only, while FormShow below runs at each show made by the
    // program.
    if (!event->spontaneous() && !m_placed) {
        // Single border, centred on the screen.
        keepSize(this);
        centreOnScreen(this);
        m_placed = true;
    }
    if (!event->spontaneous())
        platform::runHandler(this, [this] { FormShow(this); });
}

// ---- exports ---------------------------------------------------------------------------------

void TF_Print_Form5::Preview(QObject*, platform::Report* Report) {
    // Checked before the preview form is created, so a missing report opens no window.
    if (!Report)
        falha(QStringLiteral("No report to preview"));
    using Form = platform::ScopedForm<TF_Preview>;
    const Form preview(platform::Application::instance().createForm<TF_Preview>(), &F_Preview,
                       Form::End::Release);
    preview->Execute(Report);
}

void TF_Print_Form5::exportar_relatorio(platform::Query* Q_Registro, platform::Report* ppRelatorio,
                                        int NumeroTotalColunas) {
    const platform::ScopedForm dialog(
        platform::Application::instance().createForm<TF_RelatorioExportar>(), &F_RelatorioExportar);
    // The dialog gets its inputs before exec, which returns when it closes. The query and the
    // report remain the caller's and must live until then.
    dialog->Q_Registro = Q_Registro;
    dialog->ppRelatorio = ppRelatorio;
    dialog->NumeroTotalColunas = NumeroTotalColunas;
    Prompts::exec(dialog.get());
}

void TF_Print_Form5::exportar_pdf(platform::Report* ppRelatorio, const QString& caminho) {
    if (!ppRelatorio)
        falha(QStringLiteral("No report to export"));
    // Asked before anything else is touched: after a No the query is not run again and the report
    // keeps its device settings.
    if (!confirmarSobrescrita(caminho))
        return;
    // Only an open data set is moved back to its first row; a report without one, or with a closed
    // one, goes to print() as it is.
    if (platform::Query* dados = ppRelatorio->dataSet(); dados && dados->active())
        lerDoInicio(*dados);
    ppRelatorio->setDeviceType(platform::Report::pdfFileDevice());
    ppRelatorio->setOutputFileName(caminho);
    ppRelatorio->setShowPrintDialog(false);
    // A false result ends the export without the success message.
    if (!ppRelatorio->print())
        return;
    Prompts::message(Prompts::Kind::Information, kExportado(),
                     textosCaixa(Prompts::Kind::Information));
}

void TF_Print_Form5::exportar_excel2(platform::Query* Q_Registro, const QString& caminho) {
    // The question and the opening of the file lie inside the try as well, so an exception from
    // them also ends in the message of the general catch.
    try {
        escreverPlanilha(Q_Registro, caminho);
        Prompts::BoxTexts pergunta = textosCaixa(Prompts::Kind::Confirmation);
        // Only the title is replaced; the button captions stay in the form's language.
        pergunta.title = kTituloConcluido();
        if (Prompts::message(Prompts::Kind::Confirmation, kPerguntaVisualizar(), pergunta))
            AbrirArquivoExportado(caminho);
    } catch (const FalhaGravacao& e) {
        // A full disk is no missing office program: the cause follows the export's message.
        XLS->discard();
        Prompts::message(Prompts::Kind::Information,
                         kErroGerar() + QStringLiteral("\n\n") + QString::fromStdString(e.what()),
                         textosCaixa(Prompts::Kind::Information));
    } catch (...) {
        // XLS outlives this call, unlike the local workbook of exportar_excel, so what a failed
        // export left in it has to be discarded here. The same goes for the catch above.
        XLS->discard();
        Prompts::message(Prompts::Kind::Information, kErroGerar(),
                         textosCaixa(Prompts::Kind::Information));
    }
}

void TF_Print_Form5::escreverPlanilha(platform::Query* Q_Registro, const QString& caminho) {
    platform::Workbook& book = *XLS;
    book.setFileName(caminho);
    book.appendSheet();
    // Index 0 is the sheet that is named and filled in each export, whatever number of sheets
    // earlier calls have appended.
    book.setSheetName(0, kFolhaDados());
    if (!Q_Registro || !Q_Registro->active())
        falha(QStringLiteral("The query is closed"));
    platform::Query& query = *Q_Registro;
    // Comes after the check for an open query, because moving back may close and reopen it.
    lerDoInicio(query);
    exigir(book.begin(), book);
    // A negative result means failure. Zero passes, so a result of 0 is still saved as a file.
    exigir(platform::QuerySheetWriter::write(query, *book.sheet(0)) >= 0, book);
    exigir(book.save(), book);
}

// True means the export may go on: either no such file exists or the user agreed to replace it.
// exportar_pdf and exportar_excel ask here; exportar_excel2 does not.
bool TF_Print_Form5::confirmarSobrescrita(const QString& caminho) {
    if (!QFileInfo::exists(caminho))
        return true;
    Prompts::BoxTexts pergunta = textosCaixa(Prompts::Kind::Warning);
    // Makes the warning a yes/no question, whose answer is returned.
    pergunta.yesNo = true;
    return Prompts::message(Prompts::Kind::Warning, kSobrescrever(), pergunta);
}

void TF_Print_Form5::exportar_excel(platform::Query* query, const QString& caminho,
                                    int NumeroTotalColunas) {
    if (!confirmarSobrescrita(caminho))
        return;
    // A workbook of its own, apart from XLS, so this export neither sees nor adds to the sheets of
    // exportar_excel2.
    platform::Workbook book;
    book.setFileName(caminho);
    if (!query || !query->active())
        falha(QStringLiteral("The query is closed"));
    platform::Query& Q_Registro = *query;
    // For a query of 5 fields the values 0 to 5 pass, 0 standing for all of them; 6 throws "The
    // query has 5 fields, not 6". The check precedes lerDoInicio and begin(), so a refused call
    // neither runs the query again nor starts the book.
    if (NumeroTotalColunas < 0 || NumeroTotalColunas > Q_Registro.fieldCount())
        falha(QStringLiteral("The query has %1 fields, not %2")
                  .arg(Q_Registro.fieldCount())
                  .arg(NumeroTotalColunas));
    lerDoInicio(Q_Registro);
    exigir(book.begin(), book);
    {
        // Lives only in this block, so the wait cursor is gone before the message box at the end
        // asks for a click.
        platform::SqlWaitCursor wait;
        platform::QuerySheetWriter::Options options;
        options.columns = NumeroTotalColunas;
        options.labelsWithoutRows = false;
        options.widenColumns = true;
        exigir(platform::QuerySheetWriter::write(Q_Registro, *book.sheet(0), options) >= 0, book);
    }
    exigir(book.save(), book);
    Prompts::message(Prompts::Kind::Information, kExportado(),
                     textosCaixa(Prompts::Kind::Information));
}

void TF_Print_Form5::AbrirArquivoExportado(const QString& caminho) {
    Prompts::BoxTexts aviso = textosCaixa(Prompts::Kind::Warning);
    aviso.title = kTituloAdvertencia();
    // Holds its own copy of the texts, so it does not depend on this method's local variables when
    // the opener calls it.
    const auto avisar = [aviso] { Prompts::message(Prompts::Kind::Warning, kNaoAbriu(), aviso); };
    // The warning has two ways to appear: the opener receives it as a callback, and a false result
    // shows it directly. The path is made absolute first, so a relative one is resolved against
    // this program's working directory.
    if (!ExportedFileOpener::open(QFileInfo(caminho).absoluteFilePath(), avisar))
        avisar();
}
