#include "DeploymentSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace platform {

namespace {

QString kPasswordKey() {
    return QStringLiteral("database/rolePassword");
}

} // namespace

QString DeploymentSettings::filePath() {
    // XDG_CONFIG_HOME by hand: QStandardPaths adds an organisation folder on some set-ups, and
    // the deployment documentation names this exact path.
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/velta/velta.conf");
}

QString DeploymentSettings::rolePassword() {
    const QString fromEnv = qEnvironmentVariable("VELTA_ROLE_PASSWORD");
    if (!fromEnv.isEmpty())
        return fromEnv;
    const QString path = filePath();
    if (!QFileInfo::exists(path))
        return {};
    QSettings settings(path, QSettings::IniFormat);
    return settings.value(kPasswordKey()).toString();
}

void DeploymentSettings::storeRolePassword(const QString& password) {
    const QString path = filePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Create the file owner-only before the secret goes in, so it is never readable by others.
    {
        QFile file(path);
        if (!file.exists() && file.open(QIODevice::WriteOnly))
            file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    {
        QSettings settings(path, QSettings::IniFormat);
        settings.setValue(kPasswordKey(), password);
        settings.sync();
    }
    // QSettings may replace the file when it saves; set the mode again on what is there now.
    QFile(path).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace platform
