#include "Module.h"

#include "data/DataModule_Library.h"
#include "data/QueryHelpers.h"
#include "framework/U_Erro.h"
#include "framework/U_Preview.h"
#include "hostdb/HostDb.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Decimal.h"
#include "platform/db/FormatSettings.h"
#include "platform/report/Report.h"
#include "platform/ui/Application.h"
#include "platform/ui/LanguageDispatcher.h"
#include "reports/U_RDevolucaoProdutoDestino.h"
#include "search/C_PesquisaGlobal.h"
#include "search/C_PesquisaGlobal2.h"
#include "search/C_PesquisaGlobal5.h"
#include "search/C_PesquisaGlobal5Report.h"
#include "soap/SoapUnits.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMetaType>
#include <QSqlDatabase>

namespace veltamodule {

namespace {

bool g_started = false;
bool g_synced = false;
/// Why the start-up block did not run, when it was refused. Built on first use: the start-up
/// block sets it while the library loads.
QString& startUpRefused() {
    static QString why;
    return why;
}

// The host may call the entry points in any order; a call out of order is an error it can
// catch, never a crash.
void requireStarted(const char* call) {
    if (!startUpRefused().isEmpty())
        throw platform::DbError(
            QStringLiteral("%1: %2").arg(QLatin1String(call), startUpRefused()));
    if (!g_started || !DataModule_Library)
        throw platform::DbError(QStringLiteral("%1 called after LibExit: load the module again")
                                    .arg(QLatin1String(call)));
}

// The handle must be the driver of a connection the host opened in this process. Only the
// pointer is compared, so a wrong one (another object, a stale or foreign pointer) is refused
// without ever being used.
void requireHostDriver(QSqlDriver* handle) {
    if (!handle)
        throw platform::DbError(QStringLiteral("DBSync was given no connection handle"));
    for (const QString& name : QSqlDatabase::connectionNames())
        if (QSqlDatabase::database(name, false).driver() == handle)
            return;
    throw platform::DbError(QStringLiteral(
        "DBSync was given a handle that is not the driver (QSqlDatabase::driver()) of a "
        "connection open in this process"));
}

/// Takes the module's own value types out of Qt's meta-type registry (platform::Decimal, put
/// in QVariants by every read of an exact number). Qt keeps the registry for the whole process
/// and finds a type again by its name: after an unload and a new load, the library's next use
/// of the type would read the description of the unloaded copy. (A test scans the registry
/// after an unload for any type whose description lay in the library.)
void unregisterOwnMetaTypes() {
    QMetaType own = QMetaType::fromType<platform::Decimal>();
    // Only when Qt's entry is this library's description: a host that registered the type
    // first keeps its own entry (this library's copy only borrowed its id).
    const int id = own.iface()->typeId.loadRelaxed();
    if (id >= QMetaType::User && QMetaType(id).iface() == own.iface())
        QMetaType::unregisterMetaType(own);
}

template <class T> void destroy(T*& global) {
    T* obj = global;
    global = nullptr;
    delete obj;
}

} // namespace

void StartUp() {
    if (g_started)
        return;
    // The module's windows need the host's widget application; without one Qt aborts the
    // whole process at the first window. A load without it is refused, and every entry
    // point says so.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        startUpRefused() = QStringLiteral(
            "the module was loaded before the host created its QApplication; its start-up did "
            "not run (create the QApplication first, then load the module)");
        return;
    }
    startUpRefused().clear();
    // The service units register their contracts first, as the unit initialisations that
    // precede the start-up block did.
    soapunits::initialization();
    platform::Application& app = platform::Application::instance();
    app.startUnits();
    F_PesquisaGlobal = new TF_PesquisaGlobal();
    app.adopt(F_PesquisaGlobal);
    F_PesquisaGlobal2 = new TF_PesquisaGlobal2();
    app.adopt(F_PesquisaGlobal2);
    F_PesquisaGlobal5 = new TF_PesquisaGlobal5();
    app.adopt(F_PesquisaGlobal5);
    F_PesquisaGlobal5Report = new TF_PesquisaGlobal5Report();
    app.adopt(F_PesquisaGlobal5Report);
    F_Erro = app.createForm<TF_Erro>();
    app.adopt(F_Erro);
    DataModule_Library = new TDataModule_Library();
    app.adopt(DataModule_Library);
    platform::FormatSettings::instance().setShortDateFormat(QStringLiteral("dd/MM/yyyy"));
    platform::Report::setScreenPresenter(&TF_Preview::ShowReport);
    // A connection Database1 opens itself on SQLite has to see the schema files and the
    // host's routines; the substitute host database knows how.
    platform::Database::setConnectionInitializer(hostdb::prepareComponentConnection,
                                                 hostdb::componentSqliteMainFile);
    g_started = true;
}

bool Started() {
    return g_started;
}

void DBSync(QSqlDriver* hostConnection) {
    requireStarted("DBSync");
    requireHostDriver(hostConnection);
    g_synced = false;
    platform::Application& app = platform::Application::instance();
    app.ensureMainWindow();
    app.setExceptionHandler([](QObject* sender, const std::exception& e) {
        if (F_Erro)
            F_Erro->Translate(sender, e);
    });
    platform::Database& db = *DataModule_Library->Database1;
    db.closeDatasets();
    db.close();
    db.attach(hostConnection);
    db.setParams(ParametrosSessao());
    bool ok = false;
    int language = db.param(QStringLiteral("LANGUAGE")).trimmed().toInt(&ok);
    if (!ok)
        language = 1;
    DataModule_Library->siLangDispatcher_Main->setActiveLanguage(language);
    g_synced = true;
}

void Ex_F_RDevolucaoProdutoDestino(bool modal) {
    requireStarted("Ex_F_RDevolucaoProdutoDestino");
    // Before DBSync there is no application window to own the report window, which would
    // then outlive LibExit and the library's code.
    if (!g_synced)
        throw platform::DbError(QStringLiteral(
            "Ex_F_RDevolucaoProdutoDestino called before DBSync adopted the host's connection"));
    platform::Application& app = platform::Application::instance();
    F_RDevolucaoProdutoDestino = app.createForm<TF_RDevolucaoProdutoDestino>();
    ExibirFormulario(F_RDevolucaoProdutoDestino, modal);
}

void LibExit() {
    if (!g_started)
        return; // a second LibExit has nothing left to release
    g_synced = false;
    destroy(F_PesquisaGlobal);
    destroy(F_PesquisaGlobal2);
    destroy(F_PesquisaGlobal5);
    destroy(F_PesquisaGlobal5Report);
    destroy(F_Erro);
    destroy(DataModule_Library);
    F_RDevolucaoProdutoDestino = nullptr;
    platform::Database::setConnectionInitializer({});
    platform::Report::setScreenPresenter(nullptr);
    platform::Application& app = platform::Application::instance();
    app.setExceptionHandler({});
    // Windows still open without a modal loop (non-modal report windows) and anything
    // awaiting deferred deletion go now: their code leaves with the library.
    app.shutdown();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    app.stopUnits();
    platform::Application::destroyInstance();
    unregisterOwnMetaTypes();
    g_started = false;
}

} // namespace veltamodule
