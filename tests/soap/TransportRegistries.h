#pragma once

#include "platform/soap/TInvokableClassRegistry.h"
#include "platform/soap/TRemotableTypeRegistry.h"
#include "platform/soap/Value.h"

#include <QByteArray>
#include <QDomElement>
#include <QString>

#include <vector>

/// Fresh registries holding the route-tracking unit and the four transport-management units,
/// registered in the module's order, so no test sees another's registrations.
struct TransportRegistries {
    TransportRegistries();
    platform::soap::TInvokableClassRegistry invokables;
    platform::soap::TRemotableTypeRegistry types;

    /// The registry entry of the unit's class or type of that name; fails the test when absent.
    const platform::soap::TRemotableTypeRegistry::Entry& type(const char* unit,
                                                              const QString& name) const;
    /// A new instance of the unit's class of that name, owned by the returned Value.
    platform::soap::Value create(const char* unit, const QString& name) const;
    /// The operation's request envelope for the given arguments.
    QByteArray request(const QString& portType, const QString& operation,
                       const std::vector<platform::soap::Value>& args) const;
};

/// The first element inside the SOAP Body of an envelope (null when there is none).
QDomElement bodyOperation(const QByteArray& envelope);

/// The child elements of an element, in order.
QList<QDomElement> childElements(const QDomElement& parent);

/// The child element of that namespace and local name (null when absent).
QDomElement child(const QDomElement& parent, const QString& ns, const QString& name);

/// True when the element carries xsi:nil="true".
bool isNil(const QDomElement& e);

/// The "http://schemas.datacontract.org/2004/07/" namespace of a contract name.
QString dataContract(const char* name);
