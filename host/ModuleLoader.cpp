/*
 * Finds the module library, resolves its three entry points and forwards calls to them. load() has
 * to succeed before dbSync() or openReport(), which call through the stored pointers without a
 * check. release() ends the use, and the destructor calls it too.
 */
#include "ModuleLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

ModuleLoader::~ModuleLoader() {
    release();
}

QString ModuleLoader::defaultPath() {
    const QDir exeDir(QCoreApplication::applicationDirPath());
    const QString name = QStringLiteral("libRDevolucaoProdutoDestino.so");
    // Installed (bin/ and lib/<multiarch>/velta/), then the build tree (bin/ and lib/).
    for (const QString& candidate :
         {exeDir.filePath(QStringLiteral(VELTA_MODULE_FROM_BIN "/") + name), exeDir.filePath(name),
          exeDir.filePath(QStringLiteral("../lib/") + name)})
        if (QFileInfo::exists(candidate))
            return QFileInfo(candidate).canonicalFilePath();
    // None of the places has the file: a path is returned all the same, so that load() fails with
    // an error instead of the caller handling an empty path.
    return exeDir.filePath(name);
}

bool ModuleLoader::load(const QString& path) {
    m_lib.setFileName(path);
    if (!m_lib.load()) {
        m_error = m_lib.errorString();
        return false;
    }
    // Symbols are found by name only; the casts are right only as long as the signatures in
    // VeltaModuleApi.h match the library's exports.
    m_dbSync = reinterpret_cast<VeltaDBSyncFn>(m_lib.resolve(veltaapi::kDBSync));
    m_exForm = reinterpret_cast<VeltaExFormFn>(m_lib.resolve(veltaapi::kExForm));
    m_libExit = reinterpret_cast<VeltaLibExitFn>(m_lib.resolve(veltaapi::kLibExit));
    if (!m_dbSync || !m_exForm || !m_libExit) {
        m_error =
            QStringLiteral("%1 does not export DBSync, Ex_F_RDevolucaoProdutoDestino and LibExit")
                .arg(path);
        // All three pointers or none: loaded() looks at m_dbSync alone, and release() at m_libExit
        // alone.
        m_dbSync = nullptr;
        m_exForm = nullptr;
        m_libExit = nullptr;
        m_lib.unload();
        return false;
    }
    return true;
}

QFunctionPointer ModuleLoader::resolve(const char* name) {
    return loaded() ? m_lib.resolve(name) : nullptr;
}

void ModuleLoader::dbSync(QSqlDriver* hostConnection) {
    m_dbSync(nullptr, hostConnection, nullptr);
}

void ModuleLoader::openReport(bool modal) {
    m_exForm(nullptr, modal ? 1 : 0);
}

void ModuleLoader::release() {
    if (!m_libExit)
        return;
    // The pointer is copied and the members cleared before the call, so a release() made during
    // LibExit returns at once. The library is unloaded only afterwards, since LibExit's code lives
    // in it.
    VeltaLibExitFn exitFn = m_libExit;
    m_dbSync = nullptr;
    m_exForm = nullptr;
    m_libExit = nullptr;
    exitFn();
    m_lib.unload();
}
