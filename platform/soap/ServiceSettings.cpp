/*
 * Resolves a setting afresh on each call: the environment wins, then the deployment INI file, then
 * the caller's default.
 */
#include "ServiceSettings.h"

#include "platform/db/DeploymentSettings.h"

#include <QFileInfo>
#include <QSettings>

namespace platform::soap {

QString ServiceSettings::value(const QString& key, const QString& defaultValue) {
    QString envName = key;
    // For example, "soap/timeout" is looked up as VELTA_SOAP_TIMEOUT.
    if (envName.startsWith(QLatin1String("soap/")))
        envName = envName.mid(5);
    const QByteArray env = "VELTA_SOAP_" + envName.toUpper().toUtf8();
    // A variable set to empty text still counts and hides the file's value.
    if (qEnvironmentVariableIsSet(env.constData()))
        return qEnvironmentVariable(env.constData());
    const QString path = DeploymentSettings::filePath();
    if (QFileInfo::exists(path)) {
        QSettings settings(path, QSettings::IniFormat);
        // The file is searched by the full key, "soap/" included.
        if (settings.contains(key))
            return settings.value(key).toString();
    }
    return defaultValue;
}

} // namespace platform::soap
