/*
 * Turns a parsed SOAP 1.1 answer into the typed result and output parameters of a registered
 * operation, and recognises faults. read() checks the envelope and the wrapper element, collects
 * the values that encoded messages place beside it, and passes the wrapper's children to
 * readValue(). That method resolves references, deals with nil, checks the stated type and hands
 * on to the class, array or scalar reader, which call back for nested values. A Context made for
 * each read carries the message style and the counters that bound time, values and depth. Input
 * that breaks the contract ends in a Malformed error.
 */
#include "ResponseReader.h"

#include "SoapError.h"
#include "SoapNames.h"
#include "TRemotable.h"
#include "TXSDateTime.h"
#include "TXSDecimal.h"

#include <QDomDocument>
#include <QHash>

#include <algorithm>
#include <limits>
#include <vector>

namespace platform::soap {

namespace {

// Returns the error instead of throwing it, so that the throw stays visible where the control flow
// ends.
SoapError malformed(const XmlNode& node, const QString& why) {
    return SoapError(
        SoapError::Kind::Malformed,
        QStringLiteral("element %1 (line %2): %3").arg(node.name()).arg(node.line()).arg(why));
}

bool isXmlSpace(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
           c == QLatin1Char('\r');
}

// XML Schema collapses only its own four white-space characters; a no-break space or any
// other Unicode space is part of the value (and makes a number no number).
QString xmlTrimmed(const QString& text) {
    // For a space, 12 and a line feed, b stops at 1 and e at 3, which gives 12. Text with nothing
    // to trim is returned as it is, so a null string stays null; checkHeader depends on that.
    qsizetype b = 0, e = text.size();
    while (b < e && isXmlSpace(text[b]))
        ++b;
    while (e > b && isXmlSpace(text[e - 1]))
        --e;
    return b == 0 && e == text.size() ? text : text.mid(b, e - b);
}

bool isAsciiDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The lexical space of xs:double and xs:float, special values aside.
bool isDoubleLexical(const QString& t) {
    // digits counts both sides of the point, so "5." and ".5" pass while a lone "." fails. An
    // exponent needs a digit of its own, which refuses "1e". The scan must reach the end of the
    // text, so nothing may follow the number.
    qsizetype i = 0;
    const qsizetype n = t.size();
    if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
        ++i;
    qsizetype digits = 0;
    while (i < n && isAsciiDigit(t[i]))
        ++i, ++digits;
    if (i < n && t[i] == QLatin1Char('.')) {
        ++i;
        while (i < n && isAsciiDigit(t[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return false;
    if (i < n && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E'))) {
        ++i;
        if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
            ++i;
        qsizetype exp = 0;
        while (i < n && isAsciiDigit(t[i]))
            ++i, ++exp;
        if (exp == 0)
            return false;
    }
    return i == n;
}

// Numbers, booleans and enumerations: a nil there would read as a real 0, false or first value.
bool isPlain(const TypeRef& t) {
    // Decimal and DateTime are missing here because readScalar makes objects of them, and a
    // missing object can stand for nil.
    switch (t.scalar) {
    case Scalar::Int:
    case Scalar::Short:
    case Scalar::UnsignedByte:
    case Scalar::Long:
    case Scalar::Double:
    case Scalar::Boolean:
        return true;
    case Scalar::Registered:
        return t.type && t.type->kind == TypeKind::Enumeration;
    default:
        return false;
    }
}

// The XML Schema built-in types whose values are all values of the declared scalar: the type
// itself and the types derived from it by restriction.
bool xsdDerivesFrom(Scalar declared, const QString& local) {
    // The integer lists grow with the range of the declared type. unsignedShort first appears
    // under int, since 65535 exceeds the short maximum of 32767; unsignedInt waits for long, since
    // 4294967295 exceeds 2147483647; unsignedLong fits only under decimal. A value sent as xs:int
    // is thus accepted for a declared long, but not the other way round.
    static const QStringList strings = {
        QStringLiteral("string"),  QStringLiteral("normalizedString"),
        QStringLiteral("token"),   QStringLiteral("language"),
        QStringLiteral("Name"),    QStringLiteral("NCName"),
        QStringLiteral("NMTOKEN"), QStringLiteral("ID"),
        QStringLiteral("IDREF"),   QStringLiteral("ENTITY")};
    static const QStringList bytes = {QStringLiteral("byte"), QStringLiteral("unsignedByte")};
    static const QStringList shorts = bytes + QStringList{QStringLiteral("short")};
    static const QStringList ints =
        shorts + QStringList{QStringLiteral("int"), QStringLiteral("unsignedShort")};
    static const QStringList longs =
        ints + QStringList{QStringLiteral("long"), QStringLiteral("unsignedInt")};
    static const QStringList decimals = longs + QStringList{QStringLiteral("decimal"),
                                                            QStringLiteral("integer"),
                                                            QStringLiteral("nonNegativeInteger"),
                                                            QStringLiteral("positiveInteger"),
                                                            QStringLiteral("nonPositiveInteger"),
                                                            QStringLiteral("negativeInteger"),
                                                            QStringLiteral("unsignedLong")};
    switch (declared) {
    case Scalar::String:
        return strings.contains(local);
    case Scalar::Int:
        return ints.contains(local);
    case Scalar::Short:
        return shorts.contains(local);
    case Scalar::UnsignedByte:
        return local == QLatin1String("unsignedByte");
    case Scalar::Long:
        return longs.contains(local);
    case Scalar::Double:
        return local == QLatin1String("double");
    case Scalar::Boolean:
        return local == QLatin1String("boolean");
    case Scalar::Decimal:
        return decimals.contains(local);
    case Scalar::DateTime:
        return local == QLatin1String("dateTime");
    default:
        return false;
    }
}

bool isKind(const TypeRef& t, TypeKind k) {
    return t.scalar == Scalar::Registered && t.type && t.type->kind == k;
}

// An absent attribute, "false" and any other text all count as not nil.
bool isNil(const XmlNode& node) {
    const QString nil = xmlTrimmed(node.attribute(SoapNames::xsi(), QStringLiteral("nil")));
    return nil == QLatin1String("true") || nil == QLatin1String("1");
}

// Looks at direct children only and returns the first match, or null when there is none.
const XmlNode* child(const XmlNode& parent, const QString& ns, const QString& name) {
    for (const XmlNode& c : parent.children())
        if (c.name() == name && c.ns() == ns)
            return &c;
    return nullptr;
}

// An element kept as an XML document. The document model keeps only the declarations its
// element and attribute names use; those that QName values in attributes and text use
// (type="xs:int", ref="tns:Linha") are put back on its root as the declarations they are.
std::shared_ptr<QDomDocument> documentOf(const XmlNode& element) {
    auto doc = std::make_shared<QDomDocument>();
    if (!doc->setContent(element.toXml(), true))
        throw malformed(element, QStringLiteral("holds an XML document that cannot be read"));
    QDomElement root = doc->documentElement();
    // Prefixes used in element and attribute names are skipped because the document model declares
    // those itself. Declaring one of them again would put the same attribute on an element twice.
    const QStringList own = element.prefixesUsed();
    for (const auto& [prefix, uri] : element.namespacesInScope())
        if (!own.contains(prefix))
            root.setAttribute(prefix.isEmpty() ? QStringLiteral("xmlns")
                                               : QStringLiteral("xmlns:") + prefix,
                              uri);
    return doc;
}

// The parts of a fault are matched by local name alone, and unknown children are passed over. A
// detail with child elements becomes their XML joined together; one without becomes its trimmed
// text.
SoapError faultFrom(const XmlNode& fault) {
    QString code, codeNs, string, detail;
    for (const XmlNode& c : fault.children()) {
        if (c.name() == QLatin1String("faultcode")) {
            code = xmlTrimmed(c.text());
            // A QName: its prefix means what the message bound it to, where it stands.
            const qsizetype colon = code.indexOf(QLatin1Char(':'));
            // For soap:Server the colon is at 4 and the prefix soap is looked up. A code without a
            // colon is looked up with an empty prefix. The code keeps its prefix in the text, and
            // the namespace travels beside it.
            const QString* ns =
                c.namespaceOfPrefix(colon < 0 ? QStringView() : QStringView(code).left(colon));
            codeNs = ns ? *ns : QString();
        } else if (c.name() == QLatin1String("faultstring"))
            string = c.text();
        else if (c.name() == QLatin1String("detail")) {
            for (const XmlNode& d : c.children())
                detail += d.toXml();
            if (!c.firstChild())
                detail = xmlTrimmed(c.text());
        }
    }
    return SoapError::fault(code, string, detail, codeNs);
}

// SOAP 1.1 section 4.2.3: an entry meant for this receiver (no actor, or the next one) that
// must be understood cannot be ignored, and this reader understands no header entry.
void checkHeader(const XmlNode& header) {
    // Entries that are absent-minded about mustUnderstand, or state 0 or false, are skipped. A
    // value that is no boolean is refused before the actor is considered, so it fails even for an
    // entry addressed to another receiver.
    for (const XmlNode& entry : header.children()) {
        const QString must =
            xmlTrimmed(entry.attribute(SoapNames::envelope(), QStringLiteral("mustUnderstand")));
        if (must.isNull() || must == QLatin1String("0") || must == QLatin1String("false"))
            continue;
        if (must != QLatin1String("1") && must != QLatin1String("true"))
            throw malformed(entry, QStringLiteral("has mustUnderstand \"%1\", which is no "
                                                  "boolean")
                                       .arg(must));
        const QString actor =
            xmlTrimmed(entry.attribute(SoapNames::envelope(), QStringLiteral("actor")));
        if (!actor.isEmpty() &&
            actor != QLatin1String("http://schemas.xmlsoap.org/soap/actor/next"))
            continue;
        throw malformed(entry, QStringLiteral("is a header entry {%1}%2 that must be understood, "
                                              "and this client understands no header entry")
                                   .arg(entry.ns(), entry.name()));
    }
}

qint64 parseInteger(const XmlNode& node, const QString& text, qint64 min, qint64 max,
                    const char* type) {
    // Integers collapse their white space; a sign and digits are all XML Schema allows.
    const QString t = xmlTrimmed(text);
    // The code unit is compared with 128 because isDigit() also accepts the digits of other
    // scripts. A sign counts only in first place with something after it, so "+7" passes while "-"
    // and the empty text fail.
    bool ok = !t.isEmpty();
    for (qsizetype i = 0; ok && i < t.size(); ++i)
        ok = t[i].isDigit() && t[i].unicode() < 128
                 ? true
                 : (i == 0 && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')) &&
                    t.size() > 1);
    // toLongLong() clears ok on overflow, so 9223372036854775808 fails here even for xs:long.
    // Narrower types are caught by the bounds: "300" converts, but exceeds the 255 of
    // unsignedByte.
    const qint64 v = ok ? t.toLongLong(&ok) : 0;
    if (!ok || v < min || v > max)
        throw malformed(node,
                        QStringLiteral("\"%1\" is not an xs:%2").arg(text, QLatin1String(type)));
    return v;
}

} // namespace

// The state of one read(), passed by reference through the recursion. As it lives outside the
// reader object, the reading methods can be const and one read leaves nothing behind for the next.
struct ResponseReader::Context {
    // True for literal messages, where names are qualified and elements follow the schema's
    // sequence. False for encoded ones, where references are followed and accessors have no
    // namespace.
    bool document = true;
    // Values by their id, without the leading #. The pointers lead into the tree being read, which
    // therefore has to outlive this Context.
    QHash<QString, const XmlNode*> ids;
    // References followed so far in the whole answer, not along one path.
    int hrefs = 0;
    QDeadlineTimer deadline;
    // Counts each entry into readValue, so a value shared by three references counts three times.
    qint64 values = 0;
    qint64 maxValues = 0;
    /// Values being read, outermost first: references make the nesting of values deeper than
    /// that of the elements, and a reference to a value that holds it never ends.
    int depth = 0;
    int maxDepth = 0;
    // Used as a stack: the target entered last is at the back and leaves first.
    std::vector<const XmlNode*> referenced; ///< the referenced values among them
};

namespace {

// The reader recurses once per nested value: this bounds the stack it takes, whatever the
// limits say, far below what a thread's stack holds.
constexpr int kMaxValueDepth = 200;

// Leaves one level of value nesting on every way out of it.
class Nesting {
public:
    // A null target means that the value was read where it stands. Then only the depth changes,
    // and the null m_referenced keeps the destructor from popping an entry that was not pushed.
    Nesting(int& depth, std::vector<const XmlNode*>& referenced, const XmlNode* target)
        : m_depth(depth), m_referenced(target ? &referenced : nullptr) {
        ++m_depth;
        if (m_referenced)
            m_referenced->push_back(target);
    }
    ~Nesting() {
        --m_depth;
        if (m_referenced)
            m_referenced->pop_back();
    }
    // A copy would lower the depth and pop the stack a second time.
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;

private:
    int& m_depth;
    std::vector<const XmlNode*>* m_referenced;
};

} // namespace

ResponseReader::ResponseReader(const TInvokableClassRegistry& invokables,
                               const TRemotableTypeRegistry& types)
    : m_invokables(invokables), m_types(types) {}

// A message that cannot be parsed holds no recognisable fault, so the parse error becomes false.
// The caller is left to report the failure in its own terms.
bool ResponseReader::faultOf(const QByteArray& message, const XmlTree::Limits& limits,
                             SoapError* fault) {
    std::unique_ptr<XmlTree> tree;
    try {
        tree = XmlTree::parse(message, limits);
    } catch (const SoapError&) {
        return false;
    }
    return faultOf(*tree, fault);
}

// Envelope, Body and Fault must all be in the envelope namespace. The output is written only when
// a fault is found. Unlike read(), this accepts a Fault that is not the first child of Body.
bool ResponseReader::faultOf(const XmlTree& message, SoapError* fault) {
    const XmlNode* root = &message.root();
    if (root->ns() != SoapNames::envelope() || root->name() != QLatin1String("Envelope"))
        return false;
    const XmlNode* body = child(*root, SoapNames::envelope(), QStringLiteral("Body"));
    if (!body)
        return false;
    const XmlNode* f = child(*body, SoapNames::envelope(), QStringLiteral("Fault"));
    if (!f)
        return false;
    *fault = faultFrom(*f);
    return true;
}

// Without an href the node itself comes back, so readValue can compare addresses to learn whether
// a reference was followed. An href of #id1 is looked up as id1 among the values that read()
// collected beside the response element.
const XmlNode& ResponseReader::resolve(const XmlNode& node, Context& ctx) const {
    const QString href = node.attribute(QString(), QStringLiteral("href"));
    if (href.isNull())
        return node;
    // Multi-reference values of SOAP encoding: each reference costs, so a message cannot make
    // the reader walk one shared subtree without end.
    if (!href.startsWith(QLatin1Char('#')))
        throw malformed(node, QStringLiteral("reference \"%1\" is not local").arg(href));
    const XmlNode* target = ctx.ids.value(href.mid(1));
    if (!target)
        throw malformed(node, QStringLiteral("reference \"%1\" points nowhere").arg(href));
    // The counter runs over the whole answer: the reference after the 100000th is refused.
    if (++ctx.hrefs > 100000)
        throw malformed(node, QStringLiteral("too many references"));
    // A single hop is allowed, so references cannot form a loop among themselves. A loop that
    // passes through values is found in readValue.
    if (!target->attribute(QString(), QStringLiteral("href")).isNull())
        throw malformed(node, QStringLiteral("reference \"%1\" points to a reference").arg(href));
    return *target;
}

// Tells whether a type named in the message can stand for the declared one. Names in the two
// standard namespaces are compared with the built-in types, others with the registry.
bool ResponseReader::accepts(const TypeRef& declared, const QString& ns,
                             const QString& local) const {
    if (ns == SoapNames::xsd() || ns == SoapNames::encoding()) {
        if (isKind(declared, TypeKind::Array)) {
            // A byte array travels as text and so takes the base64 names; base64 without the
            // suffix exists in the encoding namespace alone. Other arrays are announced as the
            // encoding's Array, with the item type in a separate attribute.
            if (declared.type->form == ArrayForm::Base64)
                return local == QLatin1String("base64Binary") ||
                       (ns == SoapNames::encoding() && local == QLatin1String("base64"));
            return ns == SoapNames::encoding() && local == QLatin1String("Array");
        }
        if (isKind(declared, TypeKind::StringAlias))
            return xsdDerivesFrom(Scalar::String, local);
        // Classes and enumerations match no built-in name, so an enumeration sent with xsi:type
        // xs:string is refused.
        return declared.scalar != Scalar::Registered && xsdDerivesFrom(declared.scalar, local);
    }
    if (declared.scalar != Scalar::Registered)
        return false;
    // A registered type: the same XML type, or a class registered under it (an element class).
    for (const TRemotableTypeRegistry::Entry* e : m_types.findXml(ns, local))
        for (const TypeInfo* t = e->type; t; t = t->elementOf)
            if (t == declared.type || declared.type->elementOf == t)
                return true;
    return false;
}

void ResponseReader::checkType(const XmlNode& node, const TypeRef& declared) const {
    // An xsi:type is the sender's word for what the value is; a type that cannot be the
    // declared one means the answer is not the one the contract describes.
    if (declared.scalar == Scalar::AnyType || declared.scalar == Scalar::XmlDocument)
        return;
    // Without an xsi:type nothing is compared here, and the declared type alone decides how the
    // value is read.
    if (node.xsiTypeName() && !accepts(declared, *node.xsiTypeNs(), *node.xsiTypeName()))
        throw malformed(node, QStringLiteral("has xsi:type {%1}%2, which is no %3")
                                  .arg(*node.xsiTypeNs(), *node.xsiTypeName(),
                                       declared.scalar == Scalar::Registered
                                           ? QString::fromUtf8(declared.type->name)
                                           : QString::fromUtf8(scalarXsdName(declared.scalar))));
    if (node.arrayTypeName() && isKind(declared, TypeKind::Array) &&
        declared.type->form != ArrayForm::Base64) {
        // Both names stand for items of any type. They say nothing about the items, so the array
        // is let through and its items are checked one by one when readValue reaches them.
        const bool anyItems = (*node.arrayTypeNs() == SoapNames::xsd() &&
                               *node.arrayTypeName() == QLatin1String("anyType")) ||
                              (*node.arrayTypeNs() == SoapNames::encoding() &&
                               *node.arrayTypeName() == QLatin1String("ur-type"));
        if (!anyItems &&
            !accepts(declared.type->element, *node.arrayTypeNs(), *node.arrayTypeName()))
            throw malformed(node, QStringLiteral("declares items of {%1}%2, which %3 cannot hold")
                                      .arg(*node.arrayTypeNs(), *node.arrayTypeName(),
                                           QString::fromUtf8(declared.type->name)));
    }
}

// The centre of the recursion. Limits are checked before the reference is resolved, and nil before
// the type. The flags are those of the property, item or result being read; contentNs matters only
// for a class and itemName only for an array.
Value ResponseReader::readValue(const XmlNode& raw, const TypeRef& type, unsigned flags,
                                Context& ctx, const QString& contentNs,
                                const QString& itemName) const {
    // The mask lets the clock be read once in 4096 values, at 4096, 8192 and so on, which keeps
    // its cost out of the common path.
    if ((++ctx.values & 0xfff) == 0 && ctx.deadline.hasExpired())
        throw SoapError(SoapError::Kind::Timeout,
                        QStringLiteral("the answer could not be read within the time limit"));
    // A value shared through references is read once per reference: together they may not
    // come to more values than a bound that grows with the message.
    if (ctx.values > ctx.maxValues)
        throw malformed(raw, QStringLiteral("the answer's references come to more than %1 values")
                                 .arg(ctx.maxValues));
    // depth is the number of values already open around this one. With a maximum of 200 the
    // innermost value starts at depth 199.
    if (ctx.depth >= ctx.maxDepth)
        throw malformed(raw, QStringLiteral("values nest deeper than %1 levels").arg(ctx.maxDepth));
    // In a literal message href is an attribute like any other and is not followed.
    const XmlNode& node = ctx.document ? raw : resolve(raw, ctx);
    const bool viaReference = &node != &raw;
    // Searching the referenced targets is enough: an element cannot contain itself, so a loop has
    // to come back to some target. If a refers to b and b back to a, the second arrival at a is
    // found here.
    if (viaReference &&
        std::find(ctx.referenced.begin(), ctx.referenced.end(), &node) != ctx.referenced.end())
        throw malformed(raw, QStringLiteral("reference \"%1\" leads to a value that holds it")
                                 .arg(raw.attribute(QString(), QStringLiteral("href"))));
    // The object needs a name, because an unnamed temporary would be destroyed at the end of this
    // statement and the nested reads would go uncounted.
    const Nesting nesting(ctx.depth, ctx.referenced, viaReference ? &node : nullptr);
    if (isNil(node)) {
        if (node.firstChild() || node.hasNonSpaceText())
            throw malformed(node, QStringLiteral("is nil but has content"));
        // Encoded messages may leave an accessor of a string, object or array nil; a number,
        // boolean or enumeration only where the contract says, as in literal messages.
        const bool nillable = (flags & Nillable) || (!ctx.document && !isPlain(type));
        if (!nillable)
            throw malformed(node, QStringLiteral("is nil but not nillable"));
        // Nil takes the form the property can hold: a null QString, an invalid QVariant or a nil
        // Value. An empty string element gives a string that is empty but not null, so the two
        // stay distinct.
        if (type.scalar == Scalar::String || isKind(type, TypeKind::StringAlias))
            return Value::fromString(QString());
        if (type.scalar == Scalar::AnyType)
            return Value::fromVariant(QVariant());
        return Value::nil();
    }
    checkType(node, type);
    // Enumerations and string aliases are registered types as well, but they are written as text
    // and go to readScalar.
    if (isKind(type, TypeKind::Class))
        return readClass(node, type.type, ctx, contentNs);
    if (isKind(type, TypeKind::Array))
        return readArray(node, type.type, ctx, itemName);
    return readScalar(node, type, ctx);
}

Value ResponseReader::readScalar(const XmlNode& node, const TypeRef& type, Context& ctx) const {
    if (type.scalar == Scalar::XmlDocument) {
        // The property's element is a wrapper here, and its single child becomes the document. A
        // schema-level reference is handled differently in readClass, where the element itself is
        // the document.
        if (node.childCount() != 1 || node.hasNonSpaceText())
            throw malformed(node, QStringLiteral("must hold exactly one XML element"));
        return Value::fromDocument(documentOf(*node.firstChild()));
    }
    // This has to come before the check for child elements, which would refuse the items of a
    // list.
    if (type.scalar == Scalar::AnyType && node.xsiTypeName() &&
        *node.xsiTypeNs() == SoapNames::encoding() && *node.xsiTypeName() == QLatin1String("Array"))
        return readVariantArray(node, ctx);
    if (node.firstChild())
        throw malformed(node, QStringLiteral("holds elements where a %1 value belongs")
                                  .arg(isKind(type, TypeKind::Enumeration) ||
                                               isKind(type, TypeKind::StringAlias)
                                           ? QString::fromUtf8(type.type->name)
                                           : QString::fromUtf8(scalarName(type.scalar))));
    const QString& text = node.text();
    switch (type.scalar) {
    case Scalar::String:
        // An empty element is an empty string and not a null one, since null stands for nil.
        return Value::fromString(text.isNull() ? QStringLiteral("") : text);
    case Scalar::Int:
        return Value::fromInt(parseInteger(node, text, std::numeric_limits<qint32>::min(),
                                           std::numeric_limits<qint32>::max(), "int"));
    case Scalar::Short:
        return Value::fromInt(parseInteger(node, text, std::numeric_limits<qint16>::min(),
                                           std::numeric_limits<qint16>::max(), "short"));
    case Scalar::UnsignedByte:
        return Value::fromInt(parseInteger(node, text, 0, 255, "unsignedByte"));
    case Scalar::Long:
        return Value::fromInt(parseInteger(node, text, std::numeric_limits<qint64>::min(),
                                           std::numeric_limits<qint64>::max(), "long"));
    case Scalar::Double: {
        const QString t = xmlTrimmed(text);
        if (t == QLatin1String("INF"))
            return Value::fromDouble(std::numeric_limits<double>::infinity());
        if (t == QLatin1String("-INF"))
            return Value::fromDouble(-std::numeric_limits<double>::infinity());
        if (t == QLatin1String("NaN"))
            return Value::fromDouble(std::numeric_limits<double>::quiet_NaN());
        bool ok = isDoubleLexical(t);
        const double d = ok ? t.toDouble(&ok) : 0.0;
        if (!ok)
            throw malformed(node, QStringLiteral("\"%1\" is not an xs:double").arg(text));
        return Value::fromDouble(d);
    }
    case Scalar::Boolean: {
        const QString t = xmlTrimmed(text);
        if (t == QLatin1String("true") || t == QLatin1String("1"))
            return Value::fromBool(true);
        if (t == QLatin1String("false") || t == QLatin1String("0"))
            return Value::fromBool(false);
        throw malformed(node, QStringLiteral("\"%1\" is not an xs:boolean").arg(text));
    }
    // The text is handed over as it stands, without passing through a double, so no binary
    // rounding occurs here. The unique_ptr holds the object until the Value takes it.
    case Scalar::Decimal: {
        const QString t = xmlTrimmed(text);
        if (!TXSDecimal::isLexical(t))
            throw malformed(node, QStringLiteral("\"%1\" is not an xs:decimal").arg(text));
        auto d = std::make_unique<TXSDecimal>();
        d->setDecimalString(t);
        return Value::own(d.release());
    }
    case Scalar::DateTime: {
        auto d = std::make_unique<TXSDateTime>();
        // The converter knows nothing of the message, so its error is raised again with the
        // element's name and line.
        try {
            d->XSToNative(xmlTrimmed(text));
        } catch (const SoapError& e) {
            throw malformed(node, e.message());
        }
        return Value::own(d.release());
    }
    // The sender's xsi:type picks the type inside the variant. Without one, or with a name not
    // handled below such as decimal, the text is kept as a string.
    case Scalar::AnyType: {
        const bool xsdType = node.xsiTypeName() && (*node.xsiTypeNs() == SoapNames::xsd() ||
                                                    *node.xsiTypeNs() == SoapNames::encoding());
        const QString local = xsdType ? *node.xsiTypeName() : QString();
        // These names share one range, and the variant holds a 64-bit integer whichever of them
        // was sent.
        if (local == QLatin1String("int") || local == QLatin1String("short") ||
            local == QLatin1String("byte") || local == QLatin1String("long") ||
            local == QLatin1String("integer") || local == QLatin1String("unsignedByte"))
            return Value::fromVariant(
                QVariant(parseInteger(node, text, std::numeric_limits<qint64>::min(),
                                      std::numeric_limits<qint64>::max(), "long")));
        // Calling the method again with a declared Boolean reuses its parsing and messages. The
        // call bypasses readValue, so the value is not counted twice.
        if (local == QLatin1String("boolean"))
            return Value::fromVariant(
                QVariant(readScalar(node, TypeRef{Scalar::Boolean, nullptr}, ctx).toBool()));
        if (local == QLatin1String("double") || local == QLatin1String("float"))
            return Value::fromVariant(
                QVariant(readScalar(node, TypeRef{Scalar::Double, nullptr}, ctx).toDouble()));
        if (local == QLatin1String("base64Binary")) {
            // By default the decoder skips characters outside the alphabet; this option turns them
            // into an error.
            auto r = QByteArray::fromBase64Encoding(xmlTrimmed(text).toLatin1(),
                                                    QByteArray::AbortOnBase64DecodingErrors);
            if (!r)
                throw malformed(node, QStringLiteral("is not valid base64"));
            return Value::fromVariant(QVariant(*r));
        }
        if (local == QLatin1String("dateTime")) {
            TXSDateTime dt;
            try {
                dt.XSToNative(xmlTrimmed(text));
            } catch (const SoapError& e) {
                throw malformed(node, e.message());
            }
            return Value::fromVariant(QVariant(dt.AsDateTime()));
        }
        return Value::fromVariant(QVariant(text.isNull() ? QStringLiteral("") : text));
    }
    case Scalar::Registered:
        if (type.type->kind == TypeKind::StringAlias)
            return Value::fromString(text.isNull() ? QStringLiteral("") : text);
        if (type.type->kind == TypeKind::Enumeration) {
            const QString t = xmlTrimmed(text);
            // The position in texts is the value of the enumeration, which FromValue later casts
            // to the C++ type. The table must therefore list the texts in the order of an
            // enumeration that counts from 0.
            for (int i = 0; i < type.type->textCount; ++i)
                if (t == QString::fromUtf8(type.type->texts[i]))
                    return Value::fromEnum(i);
            throw malformed(node, QStringLiteral("\"%1\" is not a value of %2")
                                      .arg(text, QString::fromUtf8(type.type->name)));
        }
        break;
    default:
        break;
    }
    throw malformed(node, QStringLiteral("has a type the reader does not know"));
}

// Creates the object and fills it by calling the property setters while walking the child
// elements. A literal message is matched against the property table in order, an encoded one by
// name.
Value ResponseReader::readClass(const XmlNode& node, const TypeInfo* cls, Context& ctx,
                                const QString& contentNs) const {
    if (node.hasNonSpaceText())
        throw malformed(
            node,
            QStringLiteral("holds text where %1 has elements").arg(QString::fromUtf8(cls->name)));
    // Owned from the start: a failure further down frees the object and what it holds.
    Value holder = Value::own(cls->create());
    // The Value shows its object as const. This one was created on the line above and is still
    // being built, so it is written to directly.
    TRemotable& obj = *const_cast<TRemotable*>(holder.object());
    // Fields of an encoded struct are accessors named by their local name alone (SOAP 1.1
    // section 5), which is what the exported WSDL of an rpc/encoded port type says too.
    const QString ns = !ctx.document         ? QString()
                       : contentNs.isEmpty() ? m_types.require(cls).namespaceUri
                                             : contentNs;
    const int n = cls->propertyCount;
    // Index of the first property that may still come in a literal message. It moves past each
    // property read, which is what enforces the sequence.
    int cursor = 0;
    // Encoded structs tell their accessors apart by name alone, in any order, and may leave
    // out one whose value is the default (SOAP 1.1 section 5.4.1): the member keeps the value
    // a new object has. Literal ones follow the schema's sequence.
    std::vector<bool> seen(ctx.document ? 0 : size_t(n));
    for (const XmlNode* cp = node.firstChild(); cp;) {
        const XmlNode& c = *cp;
        int j = 0;
        if (ctx.document) {
            j = cursor;
            while (j < n && c.name() != QLatin1String(cls->properties[j].name))
                ++j;
            if (j == n) {
                // The element is refused either way; this search only chooses the message. An
                // element repeated after its property has been read also counts as out of order.
                for (int i = 0; i < cursor; ++i)
                    if (c.name() == QLatin1String(cls->properties[i].name))
                        throw malformed(c, QStringLiteral("is out of order in %1")
                                               .arg(QString::fromUtf8(cls->name)));
                throw malformed(
                    c, QStringLiteral("is not an element of %1").arg(QString::fromUtf8(cls->name)));
            }
            // Properties between the cursor and the match were left out, which only optional and
            // unbounded ones allow. With A, an optional B and C, the elements A and C move j from
            // 1 to 2 and B is skipped; a required B would be named in the error.
            for (int i = cursor; i < j; ++i)
                if (!(cls->properties[i].flags & (Optional | Unbounded)))
                    throw malformed(c, QStringLiteral("comes where %1 is required")
                                           .arg(QLatin1String(cls->properties[i].name)));
        } else {
            // The search starts at the first property for each element, since the order carries no
            // meaning here.
            while (j < n && c.name() != QLatin1String(cls->properties[j].name))
                ++j;
            if (j == n)
                throw malformed(
                    c, QStringLiteral("is not an element of %1").arg(QString::fromUtf8(cls->name)));
            if (seen[size_t(j)])
                throw malformed(
                    c, QStringLiteral("comes twice in %1").arg(QString::fromUtf8(cls->name)));
            seen[size_t(j)] = true;
        }
        const PropertyInfo& p = cls->properties[j];
        // Handled before the namespace check, because such an element may come from another
        // schema. It does not pass through readValue either, so neither nil nor xsi:type is looked
        // at.
        if ((p.flags & Reference) && p.type.scalar == Scalar::XmlDocument) {
            // A reference to a schema-level element: the element itself, whatever its
            // namespace, is the document.
            p.set(obj, Value::fromDocument(documentOf(c)));
            cursor = j + 1;
            cp = c.nextSibling();
            continue;
        }
        const QString expectedNs = (p.flags & Unqualified) ? QString() : ns;
        if (c.ns() != expectedNs)
            throw malformed(
                c,
                QStringLiteral("is in namespace \"%1\", expected \"%2\"").arg(c.ns(), expectedNs));
        QString items;
        // An item name may be registered for this class or for the type it is an element of, so
        // the chain is searched until one is found. If none is, readArray works out the name from
        // the array type.
        if (isKind(p.type, TypeKind::Array)) {
            for (const TypeInfo* t = cls; t && items.isEmpty(); t = t->elementOf)
                items = m_types.externalItemName(t, QString::fromUtf8(p.name));
        }
        Value v;
        // Such an array has no wrapper element: the property's element is simply repeated. c stays
        // on the first one while cp runs over the neighbours of the same name, so the setter is
        // called once with the whole list, and cp ends on the next element to read.
        if ((p.flags & Unbounded) && isKind(p.type, TypeKind::Array)) {
            v = Value::list();
            while (cp && cp->name() == c.name() && cp->ns() == c.ns()) {
                v.append(readValue(*cp, p.type.type->element, Nillable, ctx, {}, {}));
                cp = cp->nextSibling();
            }
        } else {
            v = readValue(c, p.type, p.flags, ctx, {}, items);
            cp = c.nextSibling();
        }
        p.set(obj, std::move(v));
        cursor = j + 1;
    }
    // Looks after the last match for required properties that never came. If A, B and C are
    // required and only A was sent, the cursor is 1 and B is reported.
    if (ctx.document)
        for (int i = cursor; i < n; ++i)
            if (!(cls->properties[i].flags & (Optional | Unbounded)))
                throw malformed(node, QStringLiteral("lacks the required element %1")
                                          .arg(QLatin1String(cls->properties[i].name)));
    return holder;
}

Value ResponseReader::readVariantArray(const XmlNode& node, Context& ctx) const {
    // What the writer sends for a list held in a variant: read back as the same list.
    if (node.hasNonSpaceText())
        throw malformed(node, QStringLiteral("holds text where array items belong"));
    QVariantList list;
    // Items are read as AnyType, so the xsi:type of each decides its form, and a nil item becomes
    // an invalid variant. Nested lists come back here by way of readValue, which keeps the depth
    // limit in force.
    for (const XmlNode& c : node.children())
        list.append(
            readValue(c, TypeRef{Scalar::AnyType, nullptr}, Nillable, ctx, {}, {}).toVariant());
    return Value::fromVariant(QVariant(list));
}

// Arrays come in three shapes: base64 text, encoded items known by position, and literal items
// that must bear the expected name and namespace.
Value ResponseReader::readArray(const XmlNode& node, const TypeInfo* array, Context& ctx,
                                const QString& itemName) const {
    if (array->form == ArrayForm::Base64) {
        if (node.firstChild())
            throw malformed(node, QStringLiteral("holds elements where base64 text belongs"));
        auto r = QByteArray::fromBase64Encoding(xmlTrimmed(node.text()).toLatin1(),
                                                QByteArray::AbortOnBase64DecodingErrors);
        if (!r)
            throw malformed(node, QStringLiteral("is not valid base64"));
        return Value::fromBytes(*r);
    }
    if (node.hasNonSpaceText())
        throw malformed(node, QStringLiteral("holds text where array items belong"));
    Value list = Value::list();
    // Items held as objects can be nil, because a list of pointers can hold a missing one. Other
    // items get no such flag, though readValue still allows a nil string in an encoded message.
    const bool objects = isKind(array->element, TypeKind::Class) ||
                         array->element.scalar == Scalar::Decimal ||
                         array->element.scalar == Scalar::DateTime;
    const unsigned itemFlags = objects ? unsigned(Nillable) : 0u;
    // Item names carry no meaning in an encoded array, so the children are accepted whatever they
    // are called, in the order they come.
    if (!ctx.document || array->form == ArrayForm::Encoded) {
        for (const XmlNode& c : node.children())
            list.append(readValue(c, array->element, itemFlags, ctx, {}, {}));
        return list;
    }
    // The most specific name wins: first the one registered for the property or result, then the
    // array type's own, then the XML name of a registered item type, and last the schema name of
    // the scalar.
    QString item = itemName;
    if (item.isEmpty())
        item = array->itemName ? QString::fromUtf8(array->itemName)
               : array->element.scalar == Scalar::Registered
                   ? m_types.require(array->element.type).xmlName
                   : QString::fromUtf8(scalarXsdName(array->element.scalar));
    // Items are in the namespace of the array type, which need not be that of the class holding
    // the array.
    const QString ns = m_types.require(array).namespaceUri;
    for (const XmlNode& c : node.children()) {
        if (c.name() != item || c.ns() != ns)
            throw malformed(c, QStringLiteral("is not an item of %1 (expected %2 in \"%3\")")
                                   .arg(QString::fromUtf8(array->name), item, ns));
        list.append(readValue(c, array->element, itemFlags, ctx, {}, {}));
    }
    return list;
}

SoapResponse ResponseReader::read(const QString& portType, const QString& operation,
                                  const QByteArray& message, const QByteArray& charset) const {
    // Checked before parsing, so that a call that does not fit the registration is reported as
    // Contract even when the message is unreadable too. The other overload repeats the checks
    // because it is also called directly.
    const TInvokableClassRegistry::Entry* entry = m_invokables.find(portType);
    if (!entry)
        throw SoapError(SoapError::Kind::Contract,
                        QStringLiteral("port type %1 is not registered").arg(portType));
    if (!entry->operation(operation))
        throw SoapError(SoapError::Kind::Contract,
                        QStringLiteral("%1 has no operation %2").arg(portType, operation));
    const std::unique_ptr<XmlTree> tree = XmlTree::parse(message, m_limits, charset);
    return read(portType, operation, *tree);
}

// Reads an answer that is already parsed. A fault in the answer leaves this method as an
// exception, so a returned SoapResponse is a regular answer.
SoapResponse ResponseReader::read(const QString& portType, const QString& operation,
                                  const XmlTree& message) const {
    const TInvokableClassRegistry::Entry* entry = m_invokables.find(portType);
    if (!entry)
        throw SoapError(SoapError::Kind::Contract,
                        QStringLiteral("port type %1 is not registered").arg(portType));
    const OperationDecl* op = entry->operation(operation);
    if (!op)
        throw SoapError(SoapError::Kind::Contract,
                        QStringLiteral("%1 has no operation %2").arg(portType, operation));
    const XmlNode* root = &message.root();
    if (root->name() != QLatin1String("Envelope") || root->ns() != SoapNames::envelope())
        throw malformed(*root, QStringLiteral("is not a SOAP 1.1 envelope"));
    const XmlNode* body = nullptr;
    // Testing that body is still null enforces the order: a Header after the Body, a second Body
    // or any other element ends in the error below.
    for (const XmlNode& c : root->children()) {
        if (c.ns() == SoapNames::envelope() && c.name() == QLatin1String("Header") && !body) {
            checkHeader(c);
            continue;
        }
        if (c.ns() == SoapNames::envelope() && c.name() == QLatin1String("Body") && !body) {
            body = &c;
            continue;
        }
        throw malformed(c, QStringLiteral("does not belong in a SOAP envelope"));
    }
    if (!body)
        throw malformed(*root, QStringLiteral("has no Body"));
    if (!body->firstChild())
        throw malformed(*body, QStringLiteral("is empty"));
    const XmlNode& first = *body->firstChild();
    // A fault takes the place of the response element, so it has to be recognised before the
    // wrapper's name is checked.
    if (first.ns() == SoapNames::envelope() && first.name() == QLatin1String("Fault"))
        throw faultFrom(first);

    Context ctx;
    ctx.document = entry->isDocument();
    ctx.deadline = m_limits.deadline;
    // References may share a value, but a message that makes the reader build far more
    // values than it has elements is one built to fill the memory.
    ctx.maxValues = qMin(m_limits.maxElements, 16 * message.elementCount() + 100000);
    // A configured depth of 0 is raised to 1, and one of 1000 is cut to 200.
    ctx.maxDepth = qBound(1, m_limits.maxDepth, kMaxValueDepth);
    // For an operation Echo the element must be EchoResponse. An encoded message may leave it
    // without a namespace; a literal one must use that of the port type.
    const QString wrapperName = operation + QStringLiteral("Response");
    if (first.name() != wrapperName ||
        (first.ns() != entry->namespaceUri && (ctx.document || !first.ns().isEmpty())))
        throw malformed(first, QStringLiteral("is not the response of %1 (expected %2 in \"%3\")")
                                   .arg(operation, wrapperName, entry->namespaceUri));
    if (ctx.document && first.nextSibling())
        throw malformed(*first.nextSibling(), QStringLiteral("follows the response element"));
    // The elements beside the response are the shared values of an encoded message. Each needs an
    // id of its own, as one without could not be reached and a repeated one would make references
    // ambiguous. Ids on deeper elements are not collected.
    for (const XmlNode* c = first.nextSibling(); c; c = c->nextSibling()) {
        const QString id = c->attribute(QString(), QStringLiteral("id"));
        if (id.isEmpty())
            throw malformed(*c, QStringLiteral("follows the response element"));
        if (ctx.ids.contains(id))
            throw malformed(*c, QStringLiteral("has the id \"%1\" of an earlier value").arg(id));
        ctx.ids.insert(id, c);
    }

    SoapResponse response;
    const QString returnName = entry->returnName(operation);
    const TInvokableClassRegistry::ParamInfo* resultInfo = entry->paramInfo(operation, returnName);
    const TInvokableClassRegistry::MethodInfo* method = entry->methodInfo(operation);
    // Details registered for the result itself win over those of the method. Both are optional, so
    // either pointer can be null here.
    unsigned resultFlags = resultInfo ? resultInfo->flags : (method ? method->flags : 0u);
    // Without registered details the layer's default applies: a result that may be absent
    // (in encoded messages also nil, unless it is a plain value).
    if (!resultInfo && !method)
        resultFlags |= Optional;
    bool haveResult = false;
    for (const XmlNode& c : first.children()) {
        const ParamDecl* param = nullptr;
        // Parameters passed by value belong to the request and are not looked for in the answer.
        for (int i = 0; i < op->paramCount; ++i)
            if (op->params[i].mode != ParamMode::Value &&
                c.name() == QLatin1String(op->params[i].name))
                param = &op->params[i];
        // Output parameters are picked out only in encoded answers. In a literal one the element
        // goes on to the result check below.
        if (param && !ctx.document) {
            if (response.outParams.count(c.name()))
                throw malformed(c, QStringLiteral("comes twice"));
            if (!c.ns().isEmpty())
                throw malformed(
                    c, QStringLiteral("is in namespace \"%1\", expected none").arg(c.ns()));
            response.outParams.emplace(c.name(), readValue(c, param->type, 0u, ctx, {}, {}));
            continue;
        }
        // In an encoded answer the first child that is no output parameter is the result, whatever
        // its name. In a literal one the name has to match. Once the result has been read, a
        // further candidate is refused, as is any candidate for an operation that returns nothing.
        const bool isResult = op->result.scalar != Scalar::None && !haveResult &&
                              (ctx.document ? c.name() == returnName : true);
        if (!isResult)
            throw malformed(c, QStringLiteral("is not part of the response of %1").arg(operation));
        const QString expectedNs =
            (resultFlags & Unqualified) || !ctx.document ? QString() : entry->namespaceUri;
        if (c.ns() != expectedNs)
            throw malformed(
                c,
                QStringLiteral("is in namespace \"%1\", expected \"%2\"").arg(c.ns(), expectedNs));
        // Without registered details the namespace and the item name are empty, and readClass and
        // readArray fall back on what the types themselves have registered.
        response.result = readValue(c, op->result, resultFlags, ctx,
                                    resultInfo ? resultInfo->namespaceUri : QString(),
                                    resultInfo ? resultInfo->arrayItemName : QString());
        haveResult = true;
    }
    // A result that is absent but optional is no error: response.result then keeps its initial
    // state.
    if (!haveResult && op->result.scalar != Scalar::None && !(resultFlags & Optional))
        throw malformed(first, QStringLiteral("lacks the result %1").arg(returnName));
    return response;
}

} // namespace platform::soap
