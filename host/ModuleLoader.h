#pragma once

#include "module/VeltaModuleApi.h"

#include <QLibrary>
#include <QString>

class QSqlDriver;

/// Loads the report module and calls its entry points the way the ERP host does.
class ModuleLoader {
public:
    ModuleLoader() = default;
    ~ModuleLoader();

    /// The module where the install puts it relative to the host (../lib/<multiarch>/velta),
    /// else beside the host or in ../lib (the build tree).
    static QString defaultPath();

    /// False with errorString() set when the library or an entry point is missing.
    bool load(const QString& path);
    bool loaded() const { return m_dbSync != nullptr; }
    QString errorString() const { return m_error; }

    /// Another export of the loaded module (the batch export), or null.
    QFunctionPointer resolve(const char* name);

    void dbSync(QSqlDriver* hostConnection);
    void openReport(bool modal);
    /// LibExit, then unload. Safe to call twice.
    void release();

private:
    QLibrary m_lib;
    VeltaDBSyncFn m_dbSync = nullptr;
    VeltaExFormFn m_exForm = nullptr;
    VeltaLibExitFn m_libExit = nullptr;
    QString m_error;
};
