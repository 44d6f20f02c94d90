#pragma once

#include <QObject>

namespace platform {
class Database;
class LanguageDispatcher;
class Localizer;
} // namespace platform

/// The module's shared data module: the logical database "Data_Base" that every query of the
/// module names, the language dispatcher and the toolkit localizer.
class TDataModule_Library : public QObject {
    Q_OBJECT
public:
    /// The alias of Database1: every query of the module runs on the database of this name.
    /// (A function: the library's start-up creates the data module during static
    /// initialisation, when a constant of another file may not be made yet.)
    static const QString& DatabaseName();

    explicit TDataModule_Library(QObject* owner = nullptr);
    ~TDataModule_Library() override;

    platform::Database* Database1 = nullptr;
    platform::LanguageDispatcher* siLangDispatcher_Main = nullptr;
    platform::Localizer* cxLocalizer = nullptr;

    /// Sets the company of the database session.
    void SetEmpresa(double codigo_empresa);

    /// Creation handler: loads the translation file beside the host's executable, if any.
    void DataModuleCreate();
    /// Runs when Database1 opens a connection of its own (never for the host's handle).
    void Database1AfterConnect(platform::Database& sender);
};

extern TDataModule_Library* DataModule_Library;
