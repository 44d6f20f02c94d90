#pragma once

#include "SoapTypeInfo.h"

#include <QList>
#include <QMap>
#include <QString>

#include <memory>
#include <vector>

namespace platform::soap {

/// Invoke options of a port type.
enum InvokeOption : unsigned { ioDefault = 0, ioDocument = 1u << 0 };

/// The port-type registry: namespace, message encoding, SOAPAction pattern, message style and
/// the operation details of every registered port type, in registration order.
class TInvokableClassRegistry {
public:
    struct MethodInfo {
        QString operation;
        QString externalName;
        QString options;    ///< as registered, "[ReturnName=\"…\"]"
        unsigned flags = 0; ///< the result's
    };
    struct ParamInfo {
        QString operation;
        QString name; ///< a parameter's name or the result element's
        QString externalName;
        QString options; ///< as registered, "[Namespace=\"…\", ArrayItemName=\"…\"]"
        unsigned flags = 0;
        QString namespaceUri;  ///< from the options
        QString arrayItemName; ///< from the options
    };
    struct Entry {
        const InterfaceInfo* info = nullptr;
        QString namespaceUri;
        QString encoding;
        QString documentation;
        QString externalName;
        QString soapActionPattern;
        bool soapActionRegistered = false;
        unsigned invokeOptions = ioDefault;
        QList<MethodInfo> methods; ///< in registration order
        QList<ParamInfo> params;   ///< in registration order

        bool isDocument() const { return invokeOptions & ioDocument; }
        /// The pattern with "%operationName%" replaced by the operation's name.
        QString soapAction(const QString& operation) const;
        const OperationDecl* operation(const QString& name) const;
        const MethodInfo* methodInfo(const QString& operation) const;
        const ParamInfo* paramInfo(const QString& operation, const QString& name) const;
        /// The registered ReturnName, else the layer's default: "<operation>Result" for
        /// document/literal, "return" for rpc/encoded.
        QString returnName(const QString& operation) const;
    };

    TInvokableClassRegistry();
    ~TInvokableClassRegistry();
    TInvokableClassRegistry(const TInvokableClassRegistry&) = delete;
    TInvokableClassRegistry& operator=(const TInvokableClassRegistry&) = delete;

    static TInvokableClassRegistry& instance();

    /// Registering a port type again updates it and keeps its place.
    void RegisterInterface(const InterfaceInfo& intf, const QString& namespaceUri,
                           const QString& encoding, const QString& documentation = {},
                           const QString& externalName = {});
    void RegisterDefaultSOAPAction(const InterfaceInfo& intf, const QString& pattern);
    void RegisterInvokeOptions(const InterfaceInfo& intf, unsigned options);
    /// Throws SoapError (Contract) for an unknown operation or a malformed option text.
    void RegisterMethodInfo(const InterfaceInfo& intf, const QString& operation,
                            const QString& externalName, const QString& options, unsigned flags);
    /// name: a parameter of the operation or the result element's name.
    void RegisterParamInfo(const InterfaceInfo& intf, const QString& operation, const QString& name,
                           const QString& externalName, const QString& options, unsigned flags);

    QList<const Entry*> entries() const;
    const Entry* find(const InterfaceInfo* intf) const;
    const Entry* find(const QString& portTypeName) const;
    void clear();

private:
    Entry& require(const InterfaceInfo& intf, const char* call);

    std::vector<std::unique_ptr<Entry>> m_entries;
};

} // namespace platform::soap
