#pragma once

#include "TInvokableClassRegistry.h"
#include "TRemotableTypeRegistry.h"
#include "Value.h"

#include <QByteArray>

#include <vector>

namespace platform::soap {

class XmlOut;

/// Writes SOAP 1.1 request envelopes for registered operations: document/literal with the
/// registered qualification, or rpc/encoded after SOAP 1.1 section 5 (typed accessors,
/// encoded arrays). Elements follow the registered order; an optional property that was
/// never assigned is left out; nil is written as xsi:nil="true".
class EnvelopeWriter {
public:
    EnvelopeWriter(const TInvokableClassRegistry& invokables, const TRemotableTypeRegistry& types);

    /// args holds one value per parameter in declaration order (the value of an out parameter
    /// is not sent). Objects in args are only read. Throws SoapError (Contract) for an unknown
    /// port type or operation, a wrong argument count, an unregistered type or text that XML
    /// cannot carry.
    QByteArray request(const QString& portType, const QString& operation,
                       const std::vector<Value>& args, bool indent = false) const;

    /// The arguments of a call with nothing filled in: empty strings, zeros (decimal objects
    /// of 0, date-time objects of 0001-01-01T00:00:00), false, the first enumeration value,
    /// new data objects (every field empty, zero or nil, but those that are required and not
    /// nillable, which hold the same zeros, so the sample is a request that can be written)
    /// and empty arrays.
    static std::vector<Value> emptyArguments(const OperationDecl& operation);

    /// The character set the port type's messages use ("utf-8" when none is registered).
    static QString charset(const TInvokableClassRegistry::Entry& entry);

private:
    struct Context;
    void writeLiteral(XmlOut& out, const Context& ctx, const QString& elementNs,
                      const QString& name, const TypeRef& type, unsigned flags, const Value& value,
                      const QString& contentNs, const QString& itemName) const;
    void writeLiteralContent(XmlOut& out, const Context& ctx, const TypeRef& type,
                             const Value& value, const QString& contentNs,
                             const QString& itemName) const;
    void writeEncoded(XmlOut& out, const QString& name, const TypeRef& type,
                      const Value& value) const;
    QString scalarText(const TypeRef& type, const Value& value) const;
    QString encodedTypeName(XmlOut& out, const TypeRef& type) const;
    QString itemNameOf(const TypeInfo* cls, const PropertyInfo& p) const;

    const TInvokableClassRegistry& m_invokables;
    const TRemotableTypeRegistry& m_types;
};

} // namespace platform::soap
