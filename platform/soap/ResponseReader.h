#pragma once

#include "SoapError.h"
#include "TInvokableClassRegistry.h"
#include "TRemotableTypeRegistry.h"
#include "Value.h"
#include "XmlTree.h"

#include <QByteArray>
#include <QMap>

#include <map>

namespace platform::soap {

/// What a response brought: the result and the values of the var and out parameters. The
/// objects in them are owned by the Values until taken.
struct SoapResponse {
    Value result;
    std::map<QString, Value> outParams;
};

/// Reads SOAP 1.1 responses of registered operations into data objects. Strict: an element
/// that the contract does not allow at its place (unknown, out of order, in another
/// namespace, missing when required), a wrong enumeration text, a number or decimal in a
/// form XML Schema does not define, a DOCTYPE, or a message beyond the size and depth limits
/// is an error, and no object of a failed read survives it. A SOAP Fault becomes a
/// SoapError of kind Fault with its code, string and detail.
class ResponseReader {
public:
    ResponseReader(const TInvokableClassRegistry& invokables, const TRemotableTypeRegistry& types);

    void setLimits(const XmlTree::Limits& limits) { m_limits = limits; }
    const XmlTree::Limits& limits() const { return m_limits; }

    /// charset: the transport's character set, for a message whose XML declaration names none.
    SoapResponse read(const QString& portType, const QString& operation, const QByteArray& message,
                      const QByteArray& charset = {}) const;
    /// The same over a message already parsed (as it streamed in).
    SoapResponse read(const QString& portType, const QString& operation,
                      const XmlTree& message) const;

    /// A SOAP Fault in message, as an error; nothing when the message is no Fault (or no
    /// envelope at all). Used for answers that come with an HTTP error status.
    static bool faultOf(const QByteArray& message, const XmlTree::Limits& limits, SoapError* fault);
    static bool faultOf(const XmlTree& message, SoapError* fault);

private:
    struct Context;
    Value readValue(const XmlNode& node, const TypeRef& type, unsigned flags, Context& ctx,
                    const QString& contentNs, const QString& itemName) const;
    Value readScalar(const XmlNode& node, const TypeRef& type, Context& ctx) const;
    Value readClass(const XmlNode& node, const TypeInfo* cls, Context& ctx,
                    const QString& contentNs) const;
    Value readArray(const XmlNode& node, const TypeInfo* array, Context& ctx,
                    const QString& itemName) const;
    const XmlNode& resolve(const XmlNode& node, Context& ctx) const;
    void checkType(const XmlNode& node, const TypeRef& declared) const;
    bool accepts(const TypeRef& declared, const QString& ns, const QString& local) const;
    Value readVariantArray(const XmlNode& node, Context& ctx) const;

    const TInvokableClassRegistry& m_invokables;
    const TRemotableTypeRegistry& m_types;
    XmlTree::Limits m_limits;
};

} // namespace platform::soap
