/*
 * Generates the WSDL 1.1 description of one registered port type, in document/literal or
 * rpc/encoded style. A Builder first walks the operation signatures to collect the types,
 * namespaces and imports they need, then binds the prefixes, and only then writes schemas,
 * messages, port type, binding and service into one XmlOut. That order matters, because the
 * collected namespaces decide both which prefixes are declared and which schemas are written. The
 * parts refer to one another by names put together from the port type or operation name and a
 * fixed suffix, so a suffix must change in every place that builds it.
 */
#include "WsdlWriter.h"

#include "SoapError.h"
#include "SoapNames.h"
#include "XmlOut.h"

#include <QMap>
#include <QSet>

namespace platform::soap {

namespace {

bool isKind(const TypeRef& t, TypeKind k) {
    return t.scalar == Scalar::Registered && t.type && t.type->kind == k;
}

// Decimal and DateTime count as objects beside the registered classes. writeType() uses this to
// decide whether an array item may be nil.
bool isObject(const TypeRef& t) {
    return t.scalar == Scalar::Decimal || t.scalar == Scalar::DateTime ||
           isKind(t, TypeKind::Class);
}

// Good for one build() only: the output, the seen set and the namespace list grow and are not
// reset. The entry and the type registry are held by reference and must outlive the Builder.
class Builder {
public:
    Builder(const TInvokableClassRegistry::Entry& entry, const TRemotableTypeRegistry& types)
        : m_entry(entry), m_types(types), m_document(entry.isDocument()) {}

    QByteArray build(const QString& address);

private:
    void reach(const TypeRef& t);
    QString typeQName(const TypeRef& t);
    QString itemName(const TypeInfo* array);
    void writeSchema(const QString& ns);
    void writeType(const TypeInfo* t);
    void writeElement(const QString& name, const TypeRef& type, unsigned flags);
    // The document's parts, in their order.
    void collectTypes();
    void startDefinitions(const QString& name);
    void writePart(const QString& name, const QString& kind, const QString& value);
    void writeMessages();
    void writePortType(const QString& name);
    void writeBinding(const QString& name);
    void writeService(const QString& name, const QString& address);

    const TInvokableClassRegistry::Entry& m_entry;
    const TRemotableTypeRegistry& m_types;
    bool m_document;
    XmlOut m_out{false, true};
    // Each type once, a type before the types it refers to for the first time; the schemas list
    // their types in this order.
    QList<const TypeInfo*> m_reached;
    QSet<const TypeInfo*> m_seen;
    // One schema is written for each entry, in this order, and the ns1, ns2 prefixes are numbered
    // along it.
    QStringList m_namespaces;
    // Maps a schema's namespace to the namespaces its types refer to. Its own may be among them;
    // writeSchema() leaves that one out.
    QMap<QString, QSet<QString>> m_imports;
};

// Follows class properties and array elements depth first. Built-in scalars, and the Scalar::None
// of an operation without result, stop at the first test.
void Builder::reach(const TypeRef& t) {
    if (t.scalar != Scalar::Registered || m_seen.contains(t.type))
        return;
    // Marked before its members are followed, so a class with a property of its own type, or two
    // classes that refer to each other, do not recurse without end.
    m_seen.insert(t.type);
    const auto& e = m_types.require(t.type);
    if (!m_namespaces.contains(e.namespaceUri))
        m_namespaces.append(e.namespaceUri);
    m_reached.append(t.type);
    if (t.type->kind == TypeKind::Class)
        for (int i = 0; i < t.type->propertyCount; ++i)
            reach(t.type->properties[i].type);
    if (t.type->kind == TypeKind::Array)
        reach(t.type->element);
}

// Gives the qualified name for use in an attribute value. Scalars take the xsd prefix, registered
// types the prefix bound to their namespace: a type Item in a namespace bound to ns1 becomes
// "ns1:Item". startDefinitions() must have bound the prefixes by then.
QString Builder::typeQName(const TypeRef& t) {
    if (t.scalar != Scalar::Registered)
        return QStringLiteral("xsd:") + QString::fromUtf8(scalarXsdName(t.scalar));
    const auto& e = m_types.require(t.type);
    return m_out.prefixFor(e.namespaceUri) + QLatin1Char(':') + e.xmlName;
}

// Names the repeated element inside a document style array. An explicit item name wins, then the
// XML name of a registered element type, then the XSD name of the scalar; an array of a class
// registered as Item thus holds elements called Item.
QString Builder::itemName(const TypeInfo* array) {
    if (array->itemName)
        return QString::fromUtf8(array->itemName);
    if (array->element.scalar == Scalar::Registered)
        return m_types.require(array->element.type).xmlName;
    return QString::fromUtf8(scalarXsdName(array->element.scalar));
}

// An XML document is described by a wildcard and returns early; every other type ends in an
// element with a type attribute. The flags turn into occurrence, form and nillable attributes.
void Builder::writeElement(const QString& name, const TypeRef& type, unsigned flags) {
    if ((flags & Reference) && type.scalar == Scalar::XmlDocument) {
        // Any schema-level element may stand here; the schema for it is the service's own.
        m_out.start(QStringLiteral("xsd:any"));
        m_out.attribute(QStringLiteral("minOccurs"), QStringLiteral("0"));
        m_out.attribute(QStringLiteral("processContents"), QStringLiteral("lax"));
        m_out.end();
        return;
    }
    m_out.start(QStringLiteral("xsd:element"));
    m_out.attribute(QStringLiteral("name"), name);
    // The flag counts only for a registered array. Its items then repeat directly under the given
    // name with no element around them, which is why the type written below is the item type and
    // not the array's.
    const bool unbounded = (flags & Unbounded) && isKind(type, TypeKind::Array);
    if (type.scalar == Scalar::XmlDocument) {
        if (flags & Optional)
            m_out.attribute(QStringLiteral("minOccurs"), QStringLiteral("0"));
        // The element keeps its name and holds exactly one element of any kind, since the wildcard
        // has no occurrence attributes and both bounds default to 1. Lax processing validates the
        // content only where a declaration for it can be found.
        m_out.start(QStringLiteral("xsd:complexType"));
        m_out.start(QStringLiteral("xsd:sequence"));
        m_out.start(QStringLiteral("xsd:any"));
        m_out.attribute(QStringLiteral("processContents"), QStringLiteral("lax"));
        m_out.end();
        m_out.end();
        m_out.end();
        m_out.end();
        return;
    }
    m_out.attribute(QStringLiteral("type"), typeQName(unbounded ? type.type->element : type));
    // Overrides the schema's elementFormDefault for this one element; it makes a difference in
    // document style, where the default is qualified.
    if (flags & Unqualified)
        m_out.attribute(QStringLiteral("form"), QStringLiteral("unqualified"));
    // An empty unbounded array leaves no element at all, so zero occurrences must be allowed even
    // without the Optional flag.
    if ((flags & Optional) || unbounded)
        m_out.attribute(QStringLiteral("minOccurs"), QStringLiteral("0"));
    if (unbounded)
        m_out.attribute(QStringLiteral("maxOccurs"), QStringLiteral("unbounded"));
    if (flags & Nillable)
        m_out.attribute(QStringLiteral("nillable"), QStringLiteral("true"));
    m_out.end();
}

void Builder::writeType(const TypeInfo* t) {
    const auto& e = m_types.require(t);
    switch (t->kind) {
    case TypeKind::Class:
        m_out.start(QStringLiteral("xsd:complexType"));
        m_out.attribute(QStringLiteral("name"), e.xmlName);
        m_out.start(QStringLiteral("xsd:sequence"));
        // An xsd:sequence fixes the order of its elements, so the order of the property table is
        // part of the contract.
        for (int i = 0; i < t->propertyCount; ++i) {
            const PropertyInfo& p = t->properties[i];
            writeElement(QString::fromUtf8(p.name), p.type, p.flags);
        }
        m_out.end();
        m_out.end();
        break;
    case TypeKind::Array:
        // Tested before the style, so a Base64 array is a single text value in both styles and has
        // no item elements.
        if (t->form == ArrayForm::Base64) {
            m_out.start(QStringLiteral("xsd:simpleType"));
            m_out.attribute(QStringLiteral("name"), e.xmlName);
            m_out.start(QStringLiteral("xsd:restriction"));
            m_out.attribute(QStringLiteral("base"), QStringLiteral("xsd:base64Binary"));
            m_out.end();
            m_out.end();
            break;
        }
        m_out.start(QStringLiteral("xsd:complexType"));
        m_out.attribute(QStringLiteral("name"), e.xmlName);
        // SOAP encoding describes an array as a restriction of soapenc:Array, with the item type
        // in wsdl:arrayType: items of type ns1:Item give "ns1:Item[]". The Encoded form asks for
        // this shape in document style too. collectTypes() uses the same condition to import the
        // encoding namespace, so change both together.
        if (!m_document || t->form == ArrayForm::Encoded) {
            m_out.start(QStringLiteral("xsd:complexContent"));
            m_out.start(QStringLiteral("xsd:restriction"));
            m_out.attribute(QStringLiteral("base"), QStringLiteral("soapenc:Array"));
            m_out.start(QStringLiteral("xsd:attribute"));
            m_out.attribute(QStringLiteral("ref"), QStringLiteral("soapenc:arrayType"));
            m_out.attribute(QStringLiteral("wsdl:arrayType"),
                            typeQName(t->element) + QStringLiteral("[]"));
            m_out.end();
            m_out.end();
            m_out.end();
        } else {
            m_out.start(QStringLiteral("xsd:sequence"));
            m_out.start(QStringLiteral("xsd:element"));
            m_out.attribute(QStringLiteral("name"), itemName(t));
            m_out.attribute(QStringLiteral("type"), typeQName(t->element));
            m_out.attribute(QStringLiteral("minOccurs"), QStringLiteral("0"));
            m_out.attribute(QStringLiteral("maxOccurs"), QStringLiteral("unbounded"));
            // Lets a missing object stand as a nil item, so that the items after it keep their
            // positions.
            if (isObject(t->element))
                m_out.attribute(QStringLiteral("nillable"), QStringLiteral("true"));
            m_out.end();
            m_out.end();
        }
        m_out.end();
        break;
    case TypeKind::Enumeration:
    case TypeKind::StringAlias:
        m_out.start(QStringLiteral("xsd:simpleType"));
        m_out.attribute(QStringLiteral("name"), e.xmlName);
        m_out.start(QStringLiteral("xsd:restriction"));
        m_out.attribute(QStringLiteral("base"), QStringLiteral("xsd:string"));
        // A type without texts gets no enumeration facets and so admits any string.
        for (int i = 0; i < t->textCount; ++i) {
            m_out.start(QStringLiteral("xsd:enumeration"));
            m_out.attribute(QStringLiteral("value"), QString::fromUtf8(t->texts[i]));
            m_out.end();
        }
        m_out.end();
        m_out.end();
        break;
    }
}

// Writes the schema of one namespace: imports first, as XML Schema requires, then the wrapper
// elements of the operations if they belong here, then the types and the global elements.
void Builder::writeSchema(const QString& ns) {
    m_out.start(QStringLiteral("xsd:schema"));
    m_out.attribute(QStringLiteral("targetNamespace"), ns);
    // Struct fields of SOAP encoding are accessors named by their local name alone; that is
    // what rpc/encoded services send and read, and what the writer and reader do.
    m_out.attribute(QStringLiteral("elementFormDefault"),
                    m_document ? QStringLiteral("qualified") : QStringLiteral("unqualified"));
    // A QSet has no dependable order; sorting gives the same text for the same registrations on
    // each run.
    QStringList imports = m_imports.value(ns).values();
    imports.sort();
    for (const QString& other : imports) {
        // A schema may not import its own target namespace, and collectTypes() records such
        // references unfiltered.
        if (other == ns)
            continue;
        m_out.start(QStringLiteral("xsd:import"));
        m_out.attribute(QStringLiteral("namespace"), other);
        m_out.end();
    }
    const InterfaceInfo* intf = m_entry.info;
    // Document style needs one global element per direction. An operation GetItem gives GetItem
    // and GetItemResponse, the names that the parts in writeMessages() point to as tns:GetItem and
    // tns:GetItemResponse.
    if (m_document && ns == m_entry.namespaceUri) {
        for (int i = 0; i < intf->operationCount; ++i) {
            const OperationDecl& op = intf->operations[i];
            const QString opName = QString::fromUtf8(op.name);
            m_out.start(QStringLiteral("xsd:element"));
            m_out.attribute(QStringLiteral("name"), opName);
            m_out.start(QStringLiteral("xsd:complexType"));
            m_out.start(QStringLiteral("xsd:sequence"));
            for (int k = 0; k < op.paramCount; ++k) {
                const ParamDecl& p = op.params[k];
                // An Out parameter carries nothing towards the service and has no place in the
                // request.
                if (p.mode == ParamMode::Out)
                    continue;
                // Without registered parameter info the flags are 0, which makes the element
                // required and not nillable.
                const auto* info = m_entry.paramInfo(opName, QString::fromUtf8(p.name));
                writeElement(QString::fromUtf8(p.name), p.type, info ? info->flags : 0u);
            }
            m_out.end();
            m_out.end();
            m_out.end();
            m_out.start(QStringLiteral("xsd:element"));
            m_out.attribute(QStringLiteral("name"), opName + QStringLiteral("Response"));
            m_out.start(QStringLiteral("xsd:complexType"));
            m_out.start(QStringLiteral("xsd:sequence"));
            // Without a result the sequence stays empty, but the response element is still written
            // because the response message refers to it.
            if (op.result.scalar != Scalar::None) {
                const QString rn = m_entry.returnName(opName);
                const auto* info = m_entry.paramInfo(opName, rn);
                const auto* method = m_entry.methodInfo(opName);
                // Info registered under the return name wins over the method's own flags. With
                // neither, the result is Optional and gets minOccurs 0, unlike a request
                // parameter, which is then required.
                unsigned flags = info ? info->flags : method ? method->flags : unsigned(Optional);
                writeElement(rn, op.result, flags);
            }
            m_out.end();
            m_out.end();
            m_out.end();
        }
    }
    // Several registered types can share one XML name in a namespace, but a schema may define a
    // type name only once. The type reached first is the one described.
    QSet<QString> written;
    for (const TypeInfo* t : m_reached) {
        const auto& e = m_types.require(t);
        if (e.namespaceUri != ns || written.contains(e.xmlName))
            continue;
        written.insert(e.xmlName);
        writeType(t);
    }
    // The schema's global elements, for the types that have element classes.
    QSet<QString> elements;
    for (const TypeInfo* t : m_reached) {
        const auto& e = m_types.require(t);
        if (t->kind != TypeKind::Class || e.namespaceUri != ns || elements.contains(e.xmlName))
            continue;
        // An element class is registered under the same XML name as its type and points back to it
        // through elementOf. One match is enough, hence the break. The shared name does not clash,
        // since XML Schema keeps element and type names apart.
        for (const auto* other : m_types.findXml(ns, e.xmlName))
            if (other->type->elementOf == t) {
                elements.insert(e.xmlName);
                m_out.start(QStringLiteral("xsd:element"));
                m_out.attribute(QStringLiteral("name"), e.xmlName);
                m_out.attribute(QStringLiteral("type"), typeQName(TypeRef{Scalar::Registered, t}));
                m_out.attribute(QStringLiteral("nillable"), QStringLiteral("true"));
                m_out.end();
                break;
            }
    }
    m_out.end();
}

// Runs the steps in their required order. The wsdl:definitions element is opened by
// startDefinitions() and closed here after the service.
QByteArray Builder::build(const QString& address) {
    const QString name = QString::fromUtf8(m_entry.info->name);
    collectTypes();
    startDefinitions(name);
    m_out.start(QStringLiteral("wsdl:types"));
    for (const QString& ns : m_namespaces)
        writeSchema(ns);
    m_out.end();
    writeMessages();
    writePortType(name);
    writeBinding(name);
    writeService(name, address);
    m_out.end();
    // The XML declaration is put in front as plain text; its encoding must agree with the toUtf8()
    // conversion of the whole.
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n") + m_out.result() +
            QLatin1Char('\n'))
        .toUtf8();
}

void Builder::collectTypes() {
    const InterfaceInfo* intf = m_entry.info;
    // The service's own namespace needs a schema for the wrapper elements even when no type lives
    // in it, and it comes first. In rpc style only the namespaces of reached types get one.
    if (m_document)
        m_namespaces.append(m_entry.namespaceUri);
    for (int i = 0; i < intf->operationCount; ++i) {
        const OperationDecl& op = intf->operations[i];
        // Parameters of every mode are followed, since those left out of the request may still
        // appear in the response.
        for (int k = 0; k < op.paramCount; ++k)
            reach(op.params[k].type);
        reach(op.result);
    }
    // Which schema refers to which namespace.
    const auto refer = [this](const QString& from, const TypeRef& t) {
        // Built-in scalars belong to the XML Schema namespace itself, which needs no import.
        if (t.scalar == Scalar::Registered)
            m_imports[from].insert(m_types.require(t.type).namespaceUri);
    };
    for (const TypeInfo* t : m_reached) {
        const QString from = m_types.require(t).namespaceUri;
        if (t->kind == TypeKind::Class)
            for (int i = 0; i < t->propertyCount; ++i)
                refer(from, t->properties[i].type);
        if (t->kind == TypeKind::Array) {
            refer(from, t->element);
            // The base type soapenc:Array and its arrayType attribute live in the encoding
            // namespace, so a schema that names them must import it.
            if (!m_document || t->form == ArrayForm::Encoded)
                m_imports[from].insert(SoapNames::encoding());
        }
    }
    // The wrapper elements stand in the service's schema and name the parameter and result types
    // directly, so these references count as coming from there. In rpc style the message parts
    // name them instead, outside any schema.
    if (m_document)
        for (int i = 0; i < intf->operationCount; ++i) {
            const OperationDecl& op = intf->operations[i];
            for (int k = 0; k < op.paramCount; ++k)
                refer(m_entry.namespaceUri, op.params[k].type);
            refer(m_entry.namespaceUri, op.result);
        }
}

// Binds each prefix twice: preset() tells the writer which prefix belongs to a namespace, and the
// xmlns attributes declare it on the root. The root is the place for it because prefixes also
// occur inside attribute values such as "ns1:Item", which need a declaration in scope wherever
// they stand.
void Builder::startDefinitions(const QString& name) {
    m_out.preset(SoapNames::wsdl(), QStringLiteral("wsdl"));
    m_out.preset(SoapNames::wsdlSoap(), QStringLiteral("soap"));
    m_out.preset(SoapNames::xsd(), QStringLiteral("xsd"));
    m_out.preset(SoapNames::encoding(), QStringLiteral("soapenc"));
    m_out.preset(m_entry.namespaceUri, QStringLiteral("tns"));
    // The service's namespace is already bound to tns and takes no number: with that one and two
    // others in the list, the others become ns1 and ns2.
    int n = 0;
    for (const QString& ns : m_namespaces)
        if (ns != m_entry.namespaceUri)
            m_out.preset(ns, QStringLiteral("ns%1").arg(++n));

    m_out.start(QStringLiteral("wsdl:definitions"));
    m_out.attribute(QStringLiteral("xmlns:wsdl"), SoapNames::wsdl());
    m_out.attribute(QStringLiteral("xmlns:soap"), SoapNames::wsdlSoap());
    m_out.attribute(QStringLiteral("xmlns:xsd"), SoapNames::xsd());
    m_out.attribute(QStringLiteral("xmlns:soapenc"), SoapNames::encoding());
    m_out.attribute(QStringLiteral("xmlns:tns"), m_entry.namespaceUri);
    for (const QString& ns : m_namespaces)
        if (ns != m_entry.namespaceUri)
            m_out.attribute(QStringLiteral("xmlns:") + m_out.prefixFor(ns), ns);
    m_out.attribute(QStringLiteral("name"), name);
    m_out.attribute(QStringLiteral("targetNamespace"), m_entry.namespaceUri);
}

// The kind is the name of the attribute to write: "element" points to a global element (document
// style), "type" to a schema type (rpc style).
void Builder::writePart(const QString& name, const QString& kind, const QString& value) {
    m_out.start(QStringLiteral("wsdl:part"));
    m_out.attribute(QStringLiteral("name"), name);
    m_out.attribute(kind, value);
    m_out.end();
}

void Builder::writeMessages() {
    const InterfaceInfo* intf = m_entry.info;
    const QString element = QStringLiteral("element");
    const QString type = QStringLiteral("type");
    const QString parameters = QStringLiteral("parameters");
    for (int i = 0; i < intf->operationCount; ++i) {
        const OperationDecl& op = intf->operations[i];
        const QString opName = QString::fromUtf8(op.name);
        // Document style wraps the parameters in one element per direction; rpc style has a
        // part per parameter that travels that way (and the result first on the way back).
        m_out.start(QStringLiteral("wsdl:message"));
        m_out.attribute(QStringLiteral("name"), opName + QStringLiteral("Request"));
        if (m_document)
            writePart(parameters, element, QStringLiteral("tns:") + opName);
        else
            for (int k = 0; k < op.paramCount; ++k)
                if (op.params[k].mode != ParamMode::Out)
                    writePart(QString::fromUtf8(op.params[k].name), type,
                              typeQName(op.params[k].type));
        m_out.end();
        m_out.start(QStringLiteral("wsdl:message"));
        m_out.attribute(QStringLiteral("name"), opName + QStringLiteral("Response"));
        if (m_document) {
            writePart(parameters, element,
                      QStringLiteral("tns:") + opName + QStringLiteral("Response"));
        } else {
            if (op.result.scalar != Scalar::None)
                writePart(m_entry.returnName(opName), type, typeQName(op.result));
            // A mode that is neither Value nor Out passes this test and the one for the request,
            // so such a parameter is a part of both messages.
            for (int k = 0; k < op.paramCount; ++k)
                if (op.params[k].mode != ParamMode::Value)
                    writePart(QString::fromUtf8(op.params[k].name), type,
                              typeQName(op.params[k].type));
        }
        m_out.end();
    }
}

// Each operation has an input and an output, so even one without a result is described as request
// and response. The message names must match those given in writeMessages().
void Builder::writePortType(const QString& name) {
    const InterfaceInfo* intf = m_entry.info;
    m_out.start(QStringLiteral("wsdl:portType"));
    m_out.attribute(QStringLiteral("name"), name);
    for (int i = 0; i < intf->operationCount; ++i) {
        const QString opName = QString::fromUtf8(intf->operations[i].name);
        m_out.start(QStringLiteral("wsdl:operation"));
        m_out.attribute(QStringLiteral("name"), opName);
        m_out.start(QStringLiteral("wsdl:input"));
        m_out.attribute(QStringLiteral("message"),
                        QStringLiteral("tns:") + opName + QStringLiteral("Request"));
        m_out.end();
        m_out.start(QStringLiteral("wsdl:output"));
        m_out.attribute(QStringLiteral("message"),
                        QStringLiteral("tns:") + opName + QStringLiteral("Response"));
        m_out.end();
        m_out.end();
    }
    m_out.end();
}

// Ties the port type to SOAP over HTTP. The operations repeat the names used in writePortType(),
// as WSDL matches the two by name.
void Builder::writeBinding(const QString& name) {
    const InterfaceInfo* intf = m_entry.info;
    const QString style = m_document ? QStringLiteral("document") : QStringLiteral("rpc");
    m_out.start(QStringLiteral("wsdl:binding"));
    m_out.attribute(QStringLiteral("name"), name + QStringLiteral("Binding"));
    m_out.attribute(QStringLiteral("type"), QStringLiteral("tns:") + name);
    m_out.start(QStringLiteral("soap:binding"));
    m_out.attribute(QStringLiteral("style"), style);
    // This URI is the identifier WSDL 1.1 uses for the HTTP transport, not an address to be
    // fetched.
    m_out.attribute(QStringLiteral("transport"),
                    QStringLiteral("http://schemas.xmlsoap.org/soap/http"));
    m_out.end();
    for (int i = 0; i < intf->operationCount; ++i) {
        const QString opName = QString::fromUtf8(intf->operations[i].name);
        m_out.start(QStringLiteral("wsdl:operation"));
        m_out.attribute(QStringLiteral("name"), opName);
        m_out.start(QStringLiteral("soap:operation"));
        m_out.attribute(QStringLiteral("soapAction"), m_entry.soapAction(opName));
        m_out.attribute(QStringLiteral("style"), style);
        m_out.end();
        // Both directions get the same body description, since style and encoding hold for the
        // whole service.
        for (const QString& dir : {QStringLiteral("wsdl:input"), QStringLiteral("wsdl:output")}) {
            m_out.start(dir);
            m_out.start(QStringLiteral("soap:body"));
            if (m_document) {
                m_out.attribute(QStringLiteral("use"), QStringLiteral("literal"));
            } else {
                m_out.attribute(QStringLiteral("use"), QStringLiteral("encoded"));
                m_out.attribute(QStringLiteral("encodingStyle"), SoapNames::encoding());
                // In rpc style no schema element wraps the call, so the namespace of the wrapper
                // on the wire has to be stated here; in document style it comes from the global
                // element.
                m_out.attribute(QStringLiteral("namespace"), m_entry.namespaceUri);
            }
            m_out.end();
            m_out.end();
        }
        m_out.end();
    }
    m_out.end();
}

// Closes the chain of references: the port joins the binding, by the name writeBinding() gave it,
// to the address where the service answers.
void Builder::writeService(const QString& name, const QString& address) {
    m_out.start(QStringLiteral("wsdl:service"));
    m_out.attribute(QStringLiteral("name"), name + QStringLiteral("Service"));
    m_out.start(QStringLiteral("wsdl:port"));
    m_out.attribute(QStringLiteral("name"), name + QStringLiteral("Port"));
    m_out.attribute(QStringLiteral("binding"),
                    QStringLiteral("tns:") + name + QStringLiteral("Binding"));
    m_out.start(QStringLiteral("soap:address"));
    m_out.attribute(QStringLiteral("location"), address);
    m_out.end();
    m_out.end();
    m_out.end();
}

} // namespace

WsdlWriter::WsdlWriter(const TInvokableClassRegistry& invokables,
                       const TRemotableTypeRegistry& types)
    : m_invokables(invokables), m_types(types) {}

// Throws a Contract error for an unregistered port type before anything is built. Each call makes
// its own Builder, so no collected types or output carry over from one description to the next.
QByteArray WsdlWriter::write(const QString& portType, const QString& address) const {
    const TInvokableClassRegistry::Entry* entry = m_invokables.find(portType);
    if (!entry)
        throw SoapError(SoapError::Kind::Contract,
                        QStringLiteral("port type %1 is not registered").arg(portType));
    Builder b(*entry, m_types);
    return b.build(address);
}

} // namespace platform::soap
