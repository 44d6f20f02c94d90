/*
 * Generates a role's random salt and password and hashes the two together; the hash covers the
 * salt's hex text, not its raw bytes, so a check must pass in the stored salt string unchanged.
 */
#include "RoleCheck.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

using namespace Qt::StringLiterals;

namespace hostdb::detail {

QString roleHash(const QString& salt, const QString& password) {
    return QString::fromLatin1(
        QCryptographicHash::hash((salt + password).toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString newSalt() {
    QByteArray bytes(16, Qt::Uninitialized);
    // fillRange counts 32-bit words, so 16 bytes make 4; a size not divisible by 4 would leave its
    // last bytes uninitialized.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()),
                                          bytes.size() / int(sizeof(quint32)));
    return QString::fromLatin1(bytes.toHex());
}

QString newRolePassword() {
    static const QString alphabet = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"_s;
    QString password;
    password.reserve(29);
    // bounded(36) excludes its limit and yields 0 to 35, so at() stays in range.
    for (int i = 0; i < 29; ++i)
        password += alphabet.at(QRandomGenerator::system()->bounded(int(alphabet.size())));
    return password;
}

QString roleRefusedMessage(const QString& role) {
    return u"ORA-01979: missing or invalid password for role '%1'"_s.arg(role.toUpper());
}

} // namespace hostdb::detail
