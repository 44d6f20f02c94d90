#pragma once

#include <QMap>
#include <QString>

namespace platform::soap {

/// The option texts of the registration calls: "[ReturnName=\"X\"]",
/// "[Namespace=\"uri\", ArrayItemName=\"Item\"]". Empty text gives no options.
class RegistrationOptions {
public:
    /// Throws SoapError (Contract) for a text that is not of that form.
    static QMap<QString, QString> parse(const QString& text);
};

} // namespace platform::soap
