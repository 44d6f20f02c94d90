#include "C_Print_Form5.h"

#include "ExportedFileOpener.h"
#include "FormKeys.h"
#include "FormPlacement.h"
#include "ToolBarStrip.h"
#include "U_Preview.h"
#include "U_RelatorioExportar.h"

#include "data/DataModule_Library.h"
#include "platform/db/DateTimeUtil.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/Query.h"
#include "platform/report/Report.h"
#include "platform/ui/Application.h"
#include "platform/ui/CursorGuard.h"
#include "platform/ui/HandlerBoundary.h"
#include "platform/ui/LanguageDispatcher.h"
#include "platform/ui/LeaveHandling.h"
#include "platform/ui/SilentAbort.h"
#include "platform/ui/TranslationTable.h"
#include "platform/xlsx/Workbook.h"
#include "platform/xlsx/Worksheet.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLocale>
#include <QPrinter>
#include <QShowEvent>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <vector>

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

// A spreadsheet column is at most 255 characters wide.
constexpr double kLarguraMaxima = 255.0;

[[noreturn]] void falha(const QString& why) {
    throw std::runtime_error(why.toStdString());
}

void exigir(bool ok, const platform::Workbook& book) {
    if (!ok)
        falha(book.errorString());
}

bool tipoInteiro(int id) {
    return id == QMetaType::Int || id == QMetaType::LongLong || id == QMetaType::UInt ||
           id == QMetaType::ULongLong;
}

bool tipoFlutuante(int id) {
    return id == QMetaType::Double || id == QMetaType::Float;
}

bool tipoData(int id) {
    return id == QMetaType::QDate || id == QMetaType::QDateTime;
}

// The kind of cell a column is written as, fixed once for the whole column.
enum class Celula { Indefinida, Inteiro, Flutuante, Data, Texto };

// Every export reads its rows from the first: a query already read (a forward-only one past
// its first row, as the report window leaves its queries after a preview) runs again.
void lerDoInicio(platform::Query& query) {
    if (query.bof())
        return;
    query.close();
    query.open();
}


// The kind a value shows itself to be; Indefinida for a null. SQLite keeps dates as ISO text.
Celula celulaDoValor(const QVariant& v) {
    if (v.isNull())
        return Celula::Indefinida;
    const int id = v.typeId();
    if (tipoInteiro(id))
        return Celula::Inteiro;
    if (tipoFlutuante(id))
        return Celula::Flutuante;
    if (tipoData(id))
        return Celula::Data;
    if (id == QMetaType::QString) {
        const QString s = v.toString();
        if (s.size() >= 10 && s.at(4) == QLatin1Char('-') && s.at(7) == QLatin1Char('-') &&
            platform::dateParts(v).date.isValid())
            return Celula::Data;
    }
    return Celula::Texto;
}

// The kind of each column: what the statement declares for it (a number or date type), else
// the kind of its first value that is not null, read ahead when the first row holds a null
// (SQLite declares nothing for an expression and only TEXT for a date). The query is back at
// its first row afterwards. A column null in every row is text.
std::vector<Celula> tiposDasColunas(platform::Query& query) {
    const int fields = query.fieldCount();
    std::vector<Celula> tipos(static_cast<size_t>(fields), Celula::Indefinida);
    int faltam = 0;
    for (int c = 0; c < fields; ++c) {
        const platform::Field f = query.field(c);
        const int declarado = f.dataType().id();
        Celula& t = tipos[static_cast<size_t>(c)];
        if (tipoInteiro(declarado))
            t = Celula::Inteiro;
        else if (tipoFlutuante(declarado))
            t = Celula::Flutuante;
        else if (tipoData(declarado))
            t = Celula::Data;
        else
            t = celulaDoValor(f.value());
        faltam += t == Celula::Indefinida;
    }
    if (faltam == 0)
        return tipos;
    bool leu = false;
    while (faltam > 0 && query.next()) {
        leu = true;
        for (int c = 0; c < fields; ++c) {
            Celula& t = tipos[static_cast<size_t>(c)];
            if (t == Celula::Indefinida &&
                (t = celulaDoValor(query.field(c).value())) != Celula::Indefinida)
                --faltam;
        }
    }
    for (Celula& t : tipos)
        if (t == Celula::Indefinida)
            t = Celula::Texto;
    if (leu) {
        query.close();
        query.open();
    }
    return tipos;
}

// A number in the system's format, as the spreadsheet application would read the text: the
// system's decimal separator, no thousands separators.
std::optional<double> comoNumero(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    const QChar dec = platform::FormatSettings::instance().decimalSeparator();
    QString c = t;
    if (dec != QLatin1Char('.')) {
        if (c.contains(QLatin1Char('.')))
            return std::nullopt;
        c.replace(dec, QLatin1Char('.'));
    }
    QLocale locale = QLocale::c();
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double v = locale.toDouble(c, &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<std::pair<QDate, QTime>> comoData(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    const QString& fmt = platform::FormatSettings::instance().shortDateFormat();
    const QDate d = QDate::fromString(t, fmt);
    if (d.isValid())
        return std::pair{d, QTime(0, 0)};
    // A date-time as the module shows it: the short date, a blank, the time.
    if (t.size() <= fmt.size() || t.at(fmt.size()) != QLatin1Char(' '))
        return std::nullopt;
    const QDate day = QDate::fromString(t.left(fmt.size()), fmt);
    const QTime time = QTime::fromString(t.mid(fmt.size() + 1), QStringLiteral("HH:mm:ss"));
    if (day.isValid() && time.isValid())
        return std::pair{day, time};
    return std::nullopt;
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
    if (F_Print_Form5 == this)
        F_Print_Form5 = nullptr;
}

void TF_Print_Form5::buildLayout() {
    const ToolBarStripParts parts = buildToolBarStrip(this);
    m_layout = parts.layout;
    std::tie(Panel_ToolBar, Panel_TopToolBar, ToolBar1, Bevel_Panel) = parts.members();

    B_Visualiza =
        addSpeedButton(ToolBar1, QStringLiteral("B_Visualiza"), QStringLiteral("&Visualiza"),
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
    for (QAction* a : ToolBar1->actions()) {
        QWidget* w = ToolBar1->widgetForAction(a);
        if (w == B_Exportar || w == B_Envia)
            a->setVisible(false);
    }

    for (QToolButton* b : {B_Visualiza, B_Imprime, B_Exportar, B_Envia, B_Sair}) {
        platform::connectHandler(b, &QToolButton::clicked, this, [this, b] { dispatchClick(b); });
    }
    setOnClick(B_Visualiza, [this](QObject* s) { B_VisualizaClick(s); });
    setOnClick(B_Imprime, [this](QObject* s) { B_ImprimeClick(s); });
    setOnClick(B_Sair, [this](QObject* s) { B_SairClick(s); });

    buildTranslations();
}

void TF_Print_Form5::buildTranslations() {
    siLang_F_Print_Form5 = new platform::TranslationTable(this);
    siLang_F_Print_Form5->setObjectName(QStringLiteral("siLang_F_Print_Form5"));
    auto& t = *siLang_F_Print_Form5;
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
    for (const char* property : {"hint", "toolTip"}) {
        item("B_Visualiza", property, "Exibir o relatório em vídeo", "Vea el informe en video",
             "View the report on video");
        item("B_Imprime", property, "Imprimir o relatório", "Imprimir el informe",
             "Print the report");
        item("B_Envia", property, "Enviar E-mail", "Enviar correo", "Send E-mail");
        item("B_Sair", property, "Fechar a janela", "Cierre la ventana", "Close the window");
    }
    if (DataModule_Library && DataModule_Library->siLangDispatcher_Main)
        t.setDispatcher(DataModule_Library->siLangDispatcher_Main);
}

int TF_Print_Form5::idioma() const {
    const platform::LanguageDispatcher* d =
        siLang_F_Print_Form5 ? siLang_F_Print_Form5->dispatcher() : nullptr;
    return d ? d->activeLanguage() : 1;
}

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
    if (handler)
        handler(button);
}

void TF_Print_Form5::FormCreate(QObject*) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    EventoVisualizaFilho = onClick(B_Visualiza);
    EventoImprimeFilho = onClick(B_Imprime);
    setOnClick(B_Visualiza, [this](QObject* s) { ExecutaVisualiza(s); });
    setOnClick(B_Imprime, [this](QObject* s) { ExecutaImprime(s); });
    BotaoClicado = false;
}

void TF_Print_Form5::executaGuardado(const TNotifyEvent& handler, QObject* Sender) {
    if (!platform::leaveFocusedControl(this))
        platform::abortSilently();
    if (BotaoClicado)
        platform::abortSilently();
    BotaoClicado = true;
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
    return key && runKeyPreview(this, key, [this](QChar& typed) { FormKeyPress(this, typed); });
}

void TF_Print_Form5::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TF_Print_Form5::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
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
    if (!Report)
        falha(QStringLiteral("No report to preview"));
    TF_Preview* preview = platform::Application::instance().createForm<TF_Preview>();
    F_Preview = preview;
    struct Liberar {
        TF_Preview* preview;
        ~Liberar() { platform::Application::instance().release(preview); }
    } liberar{preview};
    preview->Execute(Report);
}

void TF_Print_Form5::exportar_relatorio(platform::Query* Q_Registro, platform::Report* ppRelatorio,
                                        int NumeroTotalColunas) {
    auto& app = platform::Application::instance();
    TF_RelatorioExportar* dialog = app.createForm<TF_RelatorioExportar>();
    F_RelatorioExportar = dialog;
    dialog->Q_Registro = Q_Registro;
    dialog->ppRelatorio = ppRelatorio;
    dialog->NumeroTotalColunas = NumeroTotalColunas;
    struct Liberar {
        TF_RelatorioExportar* dialog;
        ~Liberar() { platform::Application::instance().destroyForm(dialog); }
    } liberar{dialog};
    Prompts::exec(dialog);
}

void TF_Print_Form5::exportar_pdf(platform::Report* ppRelatorio, const QString& caminho) {
    if (!ppRelatorio)
        falha(QStringLiteral("No report to export"));
    if (!confirmarSobrescrita(caminho))
        return;
    if (platform::Query* dados = ppRelatorio->dataSet(); dados && dados->active())
        lerDoInicio(*dados);
    ppRelatorio->setDeviceType(platform::Report::pdfFileDevice());
    ppRelatorio->setOutputFileName(caminho);
    ppRelatorio->setShowPrintDialog(false);
    if (!ppRelatorio->print())
        return;
    Prompts::message(Prompts::Kind::Information, kExportado(),
                     textosCaixa(Prompts::Kind::Information));
}

void TF_Print_Form5::exportar_excel2(platform::Query* Q_Registro, const QString& caminho) {
    try {
        escreverPlanilha(Q_Registro, caminho);
        Prompts::BoxTexts pergunta = textosCaixa(Prompts::Kind::Confirmation);
        pergunta.title = kTituloConcluido();
        if (Prompts::message(Prompts::Kind::Confirmation, kPerguntaVisualizar(), pergunta))
            AbrirArquivoExportado(caminho);
    } catch (...) {
        XLS->discard();
        Prompts::message(Prompts::Kind::Information, kErroGerar(),
                         textosCaixa(Prompts::Kind::Information));
    }
}

void TF_Print_Form5::escreverPlanilha(platform::Query* Q_Registro, const QString& caminho) {
    platform::Workbook& book = *XLS;
    book.setFileName(caminho);
    book.appendSheet();
    book.setSheetName(0, kFolhaDados());
    if (!Q_Registro || !Q_Registro->active())
        falha(QStringLiteral("The query is closed"));
    platform::Query& query = *Q_Registro;
    lerDoInicio(query);
    const std::vector<Celula> tipos = tiposDasColunas(query);
    exigir(book.begin(), book);
    platform::Worksheet& sheet = *book.sheet(0);

    const int fields = query.fieldCount();
    bool hasRow = query.first();
    for (int c = 0; c < fields; ++c)
        exigir(sheet.writeText(0, c, query.field(c).displayLabel()), book);

    for (int row = 1; hasRow; hasRow = query.next(), ++row) {
        for (int c = 0; c < fields; ++c) {
            const platform::Field f = query.field(c);
            const QVariant v = f.value();
            // A value that does not fit its column's kind (SQLite stores any value anywhere)
            // goes as the text it shows, never as a made-up 0.
            bool ok = false;
            switch (tipos[static_cast<size_t>(c)]) {
            case Celula::Inteiro:
            case Celula::Flutuante: {
                if (v.isNull()) {
                    ok = sheet.writeNumber(row, c, 0.0);
                    break;
                }
                bool numero = false;
                if (tipoInteiro(v.typeId())) {
                    ok = sheet.writeInteger(row, c, v.toLongLong());
                    break;
                }
                const double d = v.toDouble(&numero);
                ok = numero && std::isfinite(d) ? sheet.writeNumber(row, c, d)
                                                : sheet.writeText(row, c, f.displayText());
                break;
            }
            case Celula::Data: {
                if (v.isNull()) {
                    ok = sheet.writeDateTimeSerial(row, c, 0.0);
                    break;
                }
                const auto [date, time] = platform::dateParts(v);
                ok = date.isValid() ? sheet.writeDateTime(row, c, date, time)
                                    : sheet.writeText(row, c, f.displayText());
                break;
            }
            case Celula::Texto:
            case Celula::Indefinida:
                // Text shows as it is; other kinds (bytes, booleans...) as the field shows them.
                ok = sheet.writeText(
                    row, c, v.typeId() == QMetaType::QString ? v.toString() : f.displayText());
                break;
            }
            exigir(ok, book);
        }
    }
    exigir(book.save(), book);
}

bool TF_Print_Form5::confirmarSobrescrita(const QString& caminho) {
    if (!QFileInfo::exists(caminho))
        return true;
    Prompts::BoxTexts pergunta = textosCaixa(Prompts::Kind::Warning);
    pergunta.yesNo = true;
    return Prompts::message(Prompts::Kind::Warning, kSobrescrever(), pergunta);
}

void TF_Print_Form5::exportar_excel(platform::Query* query, const QString& caminho,
                                    int NumeroTotalColunas) {
    if (!confirmarSobrescrita(caminho))
        return;
    platform::Workbook book;
    book.setFileName(caminho);
    if (!query || !query->active())
        falha(QStringLiteral("The query is closed"));
    platform::Query& Q_Registro = *query;
    lerDoInicio(Q_Registro);
    if (NumeroTotalColunas == 0)
        NumeroTotalColunas = Q_Registro.fieldCount();
    exigir(book.begin(), book);
    platform::Worksheet& sheet = *book.sheet(0);
    {
        platform::SqlWaitCursor wait;
        bool hasRow = Q_Registro.first();
        for (int r = 1; hasRow; hasRow = Q_Registro.next(), ++r) {
            // The titles first, as a whole row: rows are streamed to the file in order.
            for (int c = 1; r == 1 && c <= NumeroTotalColunas; ++c) {
                const int col = c - 1;
                const QString label = Q_Registro.field(col).displayLabel();
                if (sheet.columnWidth(col) < label.size())
                    exigir(sheet.setColumnWidth(col, std::min(kLarguraMaxima, label.size() + 3.0)),
                           book);
                exigir(sheet.writeText(0, col, label), book);
            }
            for (int c = 1; c <= NumeroTotalColunas; ++c) {
                const platform::Field f = Q_Registro.field(c - 1);
                const int col = c - 1;
                const QString text = f.displayText();
                if (!f.isNull() && sheet.columnWidth(col) < text.size())
                    exigir(sheet.setColumnWidth(col, std::min(kLarguraMaxima, text.size() + 10.0)),
                           book);
                bool ok;
                if (const auto number = comoNumero(text))
                    ok = sheet.writeNumber(r, col, *number);
                else if (const auto date = comoData(text))
                    ok = sheet.writeDateTime(r, col, date->first, date->second);
                else
                    ok = sheet.writeText(r, col, text);
                exigir(ok, book);
            }
        }
    }
    exigir(book.save(), book);
    Prompts::message(Prompts::Kind::Information, kExportado(),
                     textosCaixa(Prompts::Kind::Information));
}

void TF_Print_Form5::AbrirArquivoExportado(const QString& caminho) {
    Prompts::BoxTexts aviso = textosCaixa(Prompts::Kind::Warning);
    aviso.title = kTituloAdvertencia();
    const auto avisar = [aviso] { Prompts::message(Prompts::Kind::Warning, kNaoAbriu(), aviso); };
    if (!ExportedFileOpener::open(QFileInfo(caminho).absoluteFilePath(), avisar))
        avisar();
}
