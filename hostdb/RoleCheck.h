#pragma once

#include <QString>

/// The password check of the host's database role, shared by both backends.
namespace hostdb::detail {

/// The role that the module enables after connecting on its own.
inline constexpr char16_t kModuleRole[] = u"VELTA_USER";

/// Lower-case hex SHA-256 of salt followed by password (both UTF-8): what the role table keeps.
QString roleHash(const QString& salt, const QString& password);

/// A fresh random salt (hex).
QString newSalt();

/// A fresh random role password: 29 upper-case letters and digits.
QString newRolePassword();

/// The error text of a refused SET ROLE, as the host's Oracle words it.
QString roleRefusedMessage(const QString& role);

} // namespace hostdb::detail
