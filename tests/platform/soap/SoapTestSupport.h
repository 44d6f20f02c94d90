#pragma once

#include "platform/soap/TInvokableClassRegistry.h"
#include "platform/soap/TRemotableTypeRegistry.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <initializer_list>

/// Registries holding the test contract and every service unit of the module, filled afresh
/// for each test so no test sees another's registrations.
struct SoapRegistries {
    SoapRegistries();
    platform::soap::TInvokableClassRegistry invokables;
    platform::soap::TRemotableTypeRegistry types;
};

/// A readable, prefix-independent form of an XML text: one line per element with its
/// expanded name, its attributes (namespace declarations left out, sorted) and its text;
/// white space between elements does not count.
QString canonicalXml(const QByteArray& xml);

/// The canonical form of the first element inside the SOAP Body.
QString canonicalBody(const QByteArray& envelope);

/// A string list from UTF-8 literals.
QStringList strings(std::initializer_list<const char*> items);
