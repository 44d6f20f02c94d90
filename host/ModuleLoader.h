#pragma once

#include <QLibrary>
#include <QString>

class QSqlDriver;

/// Loads the report module and calls its entry points the way the ERP host does.
class ModuleLoader {
public:
    using DBSyncFn = void (*)(void*, void*, void*);
    using ExFormFn = void (*)(void*, quintptr);
    using LibExitFn = void (*)();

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
    DBSyncFn m_dbSync = nullptr;
    ExFormFn m_exForm = nullptr;
    LibExitFn m_libExit = nullptr;
    QString m_error;
};
