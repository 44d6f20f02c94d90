#pragma once

#include <QString>

namespace platform::soap {

/// Values of outside services that belong to a deployment, not to the code (the package
/// namespaces of some services). Looked up by key ("soap/tollVoucherNamespace"): first the
/// environment variable VELTA_SOAP_<KEY> (the part after "soap/", upper-cased), then the key in
/// the deployment settings file, else the default the contract catalogue gives.
class ServiceSettings {
public:
    static QString value(const QString& key, const QString& defaultValue);
};

} // namespace platform::soap
