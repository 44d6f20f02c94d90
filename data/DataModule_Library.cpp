/*
 * Supplies the logical database that the module's queries find by name, along with its language
 * dispatcher and localizer. The constructor hooks Database1AfterConnect to Database1 before any
 * connection can be opened through it, then loads the translation. When Database1 opens its own
 * connection, the hook takes the role, sets the NLS parameters and selects the default company, in
 * that order. SetEmpresa later changes the company through the same PL/SQL block.
 */
#include "DataModule_Library.h"

#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/DeploymentSettings.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/Query.h"
#include "platform/ui/LanguageDispatcher.h"
#include "platform/ui/Localizer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

TDataModule_Library* DataModule_Library = nullptr;

const QString& TDataModule_Library::DatabaseName() {
    static const QString name = QStringLiteral("Data_Base");
    return name;
}

namespace {

QString kSetEmpresa() {
    return QStringLiteral("BEGIN VELTA.PKG_VELTA.SET_EMPRESA(:empresa); END;");
}

// "DEFAULT COMPANY" in the module's number format; 1 when missing or not a number.
double defaultCompany(const platform::Database& db) {
    QString text = db.param(QStringLiteral("DEFAULT COMPANY")).trimmed();
    const QChar sep = platform::FormatSettings::instance().decimalSeparator();
    if (sep != QLatin1Char('.')) {
        if (text.contains(QLatin1Char('.')))
            return 1; // a full stop is no decimal separator here
        text.replace(sep, QLatin1Char('.'));
    }
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok ? v : 1;
}

} // namespace

TDataModule_Library::TDataModule_Library(QObject* owner) : QObject(owner) {
    setObjectName(QStringLiteral("DataModule_Library"));
    Database1 = new platform::Database(DatabaseName(), this);
    Database1->setObjectName(QStringLiteral("Database1"));
    Database1->setAfterConnect([this](platform::Database& db) { Database1AfterConnect(db); });
    siLangDispatcher_Main = new platform::LanguageDispatcher(this);
    siLangDispatcher_Main->setObjectName(QStringLiteral("siLangDispatcher_Main"));
    siLangDispatcher_Main->setActiveLanguage(1);
    cxLocalizer = new platform::Localizer(this);
    cxLocalizer->setObjectName(QStringLiteral("cxLocalizer"));
    DataModuleCreate();
}

TDataModule_Library::~TDataModule_Library() {
    // The current localizer is shared by the process, so it is cleared only if it is this module's
    // own; otherwise it would point to an object that ~QObject is about to delete as a child.
    if (platform::Localizer::current() == cxLocalizer)
        platform::Localizer::setCurrent(nullptr);
    // Detaching leaves the host's connection open.
    delete Database1;
    // The deleted child has already left its parent's list, so ~QObject won't delete it again.
    Database1 = nullptr;
}

void TDataModule_Library::DataModuleCreate() {
    const QString path = QDir(QCoreApplication::applicationDirPath())
                             .filePath(QStringLiteral("traducaodevexpress.ini"));
    if (!QFileInfo::exists(path))
        return;
    // A missing or unreadable file leaves the current localizer as it was; ours becomes current
    // only after its texts are loaded and language 1 is active.
    if (!cxLocalizer->loadFromFile(path))
        return;
    cxLocalizer->setLanguageIndex(1);
    cxLocalizer->setActive(true);
    platform::Localizer::setCurrent(cxLocalizer);
}

void TDataModule_Library::Database1AfterConnect(platform::Database& sender) {
    const QString password = platform::DeploymentSettings::rolePassword();
    // The password is spliced into a statement, so only a plain word may pass.
    static const QRegularExpression plainWord(QStringLiteral("^[A-Za-z0-9_]+$"));
    if (!plainWord.match(password).hasMatch())
        throw platform::DbError(
            QStringLiteral("The role password setting is missing or malformed"));

    platform::Query q(sender);
    q.setSql({QStringLiteral("SET ROLE VELTA_USER IDENTIFIED BY ") + password});
    q.execSql();
    q.setSql({QStringLiteral("BEGIN VELTA.SET_NLS_PARAMETERS; END;")});
    q.execSql();
    q.setSql({kSetEmpresa()});
    // The hook works on sender, the connection just opened, and starts it with the configured
    // company, or 1 if that setting can't be read.
    q.setFloat(QStringLiteral("empresa"), defaultCompany(sender));
    q.execSql();
}

void TDataModule_Library::SetEmpresa(double codigo_empresa) {
    platform::Query q(*Database1);
    q.setSql({kSetEmpresa()});
    q.setFloat(QStringLiteral("empresa"), codigo_empresa);
    q.execSql();
}
