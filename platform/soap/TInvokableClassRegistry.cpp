/*
 * Stores what is registered about each port type and answers lookups on it. RegisterInterface
 * creates the entry, and the other Register calls find it through require(), so they must come
 * after it. Entries are identified by the address of their InterfaceInfo, and operations and
 * parameters are checked against that static description before their details are stored. No
 * method takes a lock, so registration must not overlap with other use of the same registry.
 */
#include "TInvokableClassRegistry.h"

#include "RegistrationOptions.h"
#include "SoapError.h"

namespace platform::soap {

QString TInvokableClassRegistry::Entry::soapAction(const QString& operation) const {
    QString action = soapActionPattern;
    // Each occurrence is replaced in a local copy: "urn:x#%operationName%" gives "urn:x#Add" for
    // Add. A pattern without the placeholder gives the same action for every operation, and an
    // unset one gives an empty string.
    return action.replace(QStringLiteral("%operationName%"), operation);
}

const OperationDecl* TInvokableClassRegistry::Entry::operation(const QString& name) const {
    for (int i = 0; i < info->operationCount; ++i)
        if (name == QLatin1String(info->operations[i].name))
            return &info->operations[i];
    return nullptr;
}

const TInvokableClassRegistry::MethodInfo*
TInvokableClassRegistry::Entry::methodInfo(const QString& op) const {
    for (const MethodInfo& m : methods)
        if (m.operation == op)
            return &m;
    return nullptr;
}

const TInvokableClassRegistry::ParamInfo*
TInvokableClassRegistry::Entry::paramInfo(const QString& op, const QString& name) const {
    for (const ParamInfo& p : params)
        if (p.operation == op && p.name == name)
            return &p;
    return nullptr;
}

QString TInvokableClassRegistry::Entry::returnName(const QString& op) const {
    // The default depends on the invoke options at the time of the call: without a ReturnName, Add
    // yields "AddResult" for a document port type and "return" otherwise.
    if (const MethodInfo* m = methodInfo(op)) {
        const QString name =
            RegistrationOptions::parse(m->options).value(QStringLiteral("ReturnName"));
        if (!name.isEmpty())
            return name;
    }
    return isDocument() ? op + QStringLiteral("Result") : QStringLiteral("return");
}

TInvokableClassRegistry::TInvokableClassRegistry() = default;
TInvokableClassRegistry::~TInvokableClassRegistry() = default;

TInvokableClassRegistry& TInvokableClassRegistry::instance() {
    static TInvokableClassRegistry registry;
    return registry;
}

TInvokableClassRegistry::Entry& TInvokableClassRegistry::require(const InterfaceInfo& intf,
                                                                 const char* call) {
    // Compares addresses, not names, so a second InterfaceInfo with the same name counts as
    // another port type.
    for (auto& e : m_entries)
        if (e->info == &intf)
            return *e;
    throw SoapError(SoapError::Kind::Contract,
                    QStringLiteral("%1: port type %2 is not registered")
                        .arg(QLatin1String(call), QString::fromUtf8(intf.name)));
}

void TInvokableClassRegistry::RegisterInterface(const InterfaceInfo& intf,
                                                const QString& namespaceUri,
                                                const QString& encoding,
                                                const QString& documentation,
                                                const QString& externalName) {
    Entry* e = nullptr;
    for (auto& existing : m_entries)
        if (existing->info == &intf)
            e = existing.get();
    if (!e) {
        // Each entry has its own allocation, so pointers handed out by find() and entries() stay
        // valid while the vector grows.
        m_entries.push_back(std::make_unique<Entry>());
        e = m_entries.back().get();
        e->info = &intf;
    }
    // Registering again overwrites these four fields only; the SOAPAction pattern, invoke options,
    // methods and parameters already stored remain.
    e->namespaceUri = namespaceUri;
    e->encoding = encoding;
    e->documentation = documentation;
    e->externalName = externalName;
}

void TInvokableClassRegistry::RegisterDefaultSOAPAction(const InterfaceInfo& intf,
                                                        const QString& pattern) {
    Entry& e = require(intf, "RegisterDefaultSOAPAction");
    e.soapActionPattern = pattern;
    e.soapActionRegistered = true;
}

void TInvokableClassRegistry::RegisterInvokeOptions(const InterfaceInfo& intf, unsigned options) {
    require(intf, "RegisterInvokeOptions").invokeOptions = options;
}

void TInvokableClassRegistry::RegisterMethodInfo(const InterfaceInfo& intf,
                                                 const QString& operation,
                                                 const QString& externalName,
                                                 const QString& options, unsigned flags) {
    Entry& e = require(intf, "RegisterMethodInfo");
    if (!e.operation(operation))
        throw SoapError(SoapError::Kind::Contract,
                        QStringLiteral("RegisterMethodInfo: %1 has no operation %2")
                            .arg(QString::fromUtf8(intf.name), operation));
    // The result is dropped: the call is there to reject malformed option text before the entry
    // changes. returnName() parses the stored text again.
    RegistrationOptions::parse(options);
    MethodInfo m{operation, externalName, options, flags};
    for (MethodInfo& existing : e.methods)
        if (existing.operation == operation) {
            // Replacing in place keeps one record per operation and its position in the list.
            existing = m;
            return;
        }
    e.methods.append(m);
}

void TInvokableClassRegistry::RegisterParamInfo(const InterfaceInfo& intf, const QString& operation,
                                                const QString& name, const QString& externalName,
                                                const QString& options, unsigned flags) {
    Entry& e = require(intf, "RegisterParamInfo");
    const OperationDecl* op = e.operation(operation);
    if (!op)
        throw SoapError(SoapError::Kind::Contract,
                        QStringLiteral("RegisterParamInfo: %1 has no operation %2")
                            .arg(QString::fromUtf8(intf.name), operation));
    bool isParam = false;
    for (int i = 0; i < op->paramCount; ++i)
        isParam = isParam || name == QLatin1String(op->params[i].name);
    // The result element is accepted under its current name only, so RegisterInvokeOptions and a
    // RegisterMethodInfo that sets ReturnName must run before the result is registered here. With
    // ReturnName "Sum", "AddResult" is refused.
    if (!isParam && name != e.returnName(operation))
        throw SoapError(SoapError::Kind::Contract,
                        QStringLiteral("RegisterParamInfo: %1.%2 has no parameter or result %3")
                            .arg(QString::fromUtf8(intf.name), operation, name));
    const QMap<QString, QString> opts = RegistrationOptions::parse(options);
    // Namespace and ArrayItemName are copied out now, so readers of ParamInfo need not parse the
    // options; a missing key gives an empty string. The initialisers below follow the field order
    // of ParamInfo.
    ParamInfo p{operation,
                name,
                externalName,
                options,
                flags,
                opts.value(QStringLiteral("Namespace")),
                opts.value(QStringLiteral("ArrayItemName"))};
    for (ParamInfo& existing : e.params)
        if (existing.operation == operation && existing.name == name) {
            existing = p;
            return;
        }
    e.params.append(p);
}

QList<const TInvokableClassRegistry::Entry*> TInvokableClassRegistry::entries() const {
    QList<const Entry*> out;
    for (const auto& e : m_entries)
        out.append(e.get());
    return out;
}

const TInvokableClassRegistry::Entry*
TInvokableClassRegistry::find(const InterfaceInfo* intf) const {
    for (const auto& e : m_entries)
        if (e->info == intf)
            return e.get();
    return nullptr;
}

const TInvokableClassRegistry::Entry* TInvokableClassRegistry::find(const QString& name) const {
    // If two port types share a name, the one registered first is returned.
    for (const auto& e : m_entries)
        if (name == QLatin1String(e->info->name))
            return e.get();
    return nullptr;
}

void TInvokableClassRegistry::clear() {
    // Destroys the entries, so pointers obtained earlier from find() or entries() dangle
    // afterwards.
    m_entries.clear();
}

} // namespace platform::soap
