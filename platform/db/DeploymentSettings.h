#pragma once

#include <QString>

namespace platform {

/// Settings that a deployment provides, never built into the code: environment first
/// (VELTA_ROLE_PASSWORD), then the file $XDG_CONFIG_HOME/velta/velta.conf (mode 0600).
class DeploymentSettings {
public:
    /// The password of the database role VELTA_USER; empty when none is configured.
    static QString rolePassword();
    /// Stores a password in the settings file (creating it readable by the owner only).
    static void storeRolePassword(const QString& password);
    /// Path of the settings file.
    static QString filePath();
};

} // namespace platform
