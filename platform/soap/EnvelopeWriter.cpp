/*
 * Turns one operation call with its argument values into the bytes of a SOAP request. request()
 * finds the port type and operation, checks the argument count and writes the body twice: into a
 * probe that gathers namespace prefixes, then into the real output, whose envelope declares them.
 * Document style goes through writeLiteral() and writeLiteralContent(), which call each other down
 * the object tree; the other style goes through writeEncoded(), which calls itself and labels
 * values with xsi:type. A required value that is not there travels up as a MissingValue, gathering
 * its path, until request() makes a SoapError of it. emptyArguments() builds sample arguments that
 * request() accepts by count.
 */
#include "EnvelopeWriter.h"

#include "SoapError.h"
#include "SoapNames.h"
#include "TRemotable.h"
#include "TXSDateTime.h"
#include "TXSDecimal.h"
#include "XmlOut.h"

#include <QDomDocument>
#include <QTextStream>

#include <cmath>

namespace platform::soap {

namespace {

// An empty namespace gives an unqualified name. Otherwise asking for the prefix also makes the
// namespace known to `out`, which is how the probe pass in request() learns what to declare.
QString qname(XmlOut& out, const QString& ns, const QString& local) {
    return ns.isEmpty() ? local : out.prefixFor(ns) + QLatin1Char(':') + local;
}

// Also false for built-in scalars and for a registered reference without a type, so callers may
// test any reference, and may follow `t.type` once this is true.
bool isKind(const TypeRef& t, TypeKind k) {
    return t.scalar == Scalar::Registered && t.type && t.type->kind == k;
}

// The type name has to fit the text variantText() makes of the same value. UInt goes to long
// because its upper half does not fit an xsd:int: 3000000000 is beyond 2147483647. Types not
// listed are sent as strings, and variantText() likewise falls back to toString() for them.
QString variantXsdType(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Bool:
        return QStringLiteral("boolean");
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::SChar:
        return QStringLiteral("int");
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
        return QStringLiteral("long");
    case QMetaType::Double:
    case QMetaType::Float:
        return QStringLiteral("double");
    case QMetaType::QByteArray:
        return QStringLiteral("base64Binary");
    case QMetaType::QDateTime:
        return QStringLiteral("dateTime");
    default:
        return QStringLiteral("string");
    }
}

// XML Schema spells the special values NaN, INF and -INF, while QString::number() would write
// "nan" and "inf", which a schema-checking receiver rejects.
QString doubleText(double d) {
    if (std::isnan(d))
        return QStringLiteral("NaN");
    if (std::isinf(d))
        return d > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // The fewest digits that read back as the same double: 0.1 goes out as "0.1", with neither
    // lost precision nor a tail of rounding digits.
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

QString variantText(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Double:
    case QMetaType::Float:
        return doubleText(v.toDouble());
    case QMetaType::QByteArray:
        return QString::fromLatin1(v.toByteArray().toBase64());
    // Goes through TXSDateTime so that a date-time in a variant is written by the same code as a
    // declared date-time field in scalarText().
    case QMetaType::QDateTime: {
        TXSDateTime dt;
        dt.setAsDateTime(v.toDateTime());
        return dt.NativeToXS();
    }
    default:
        return v.toString();
    }
}

} // namespace

// The style of the call in progress. request() sets it from the registry entry and chooses the
// writer by it; the literal writers hand it down unchanged.
struct EnvelopeWriter::Context {
    bool document = true;
};

EnvelopeWriter::EnvelopeWriter(const TInvokableClassRegistry& invokables,
                               const TRemotableTypeRegistry& types)
    : m_invokables(invokables), m_types(types) {}

// An entry without an encoding of its own uses utf-8. request() writes this name in the XML
// declaration and also chooses the byte conversion by it, so the two come from one source.
QString EnvelopeWriter::charset(const TInvokableClassRegistry::Entry& entry) {
    return entry.encoding.isEmpty() ? QStringLiteral("utf-8") : entry.encoding;
}

namespace {

// A sample object is a valid request: every required, not nillable field that would hold a
// date-time, decimal or object holds a zero one (recursively; a type that holds itself stops
// at a depth where no sample needs to go).
void fillRequired(TRemotable& obj, const TypeInfo* cls, int depth) {
    for (int i = 0; i < cls->propertyCount; ++i) {
        const PropertyInfo& p = cls->properties[i];
        // These fields can do without a sample value; an unbounded list that is empty, for one,
        // writes no element at all.
        if (p.flags & (Optional | Nillable | Unbounded))
            continue;
        Value current;
        p.get(obj, current);
        // What the object already holds after its creation is kept; just the gaps are filled.
        if (!current.isNil())
            continue;
        if (p.type.scalar == Scalar::Decimal) {
            p.set(obj, Value::own(new TXSDecimal(QStringLiteral("0"))));
        } else if (p.type.scalar == Scalar::DateTime) {
            p.set(obj, Value::own(new TXSDateTime));
        } else if (isKind(p.type, TypeKind::Class) && depth < 16) {
            // Depth 0 is the argument itself, so at most 16 levels of objects are made below it.
            // The object at depth 16 still gets its decimals and date-times, but its own object
            // fields stay nil, which ends the recursion for a type that holds itself.
            Value child = Value::own(p.type.type->create());
            // The child was created just above and is not yet part of `obj`, so writing through
            // the const pointer is fine here. It has to be filled before the move, after which
            // `child` no longer holds it.
            fillRequired(*const_cast<TRemotable*>(child.object()), p.type.type, depth + 1);
            p.set(obj, std::move(child));
        }
    }
}

} // namespace

// Gives one value for each declared parameter, output ones included, because request() compares
// the count with paramCount and finds each argument by its position.
std::vector<Value> EnvelopeWriter::emptyArguments(const OperationDecl& op) {
    std::vector<Value> args;
    for (int i = 0; i < op.paramCount; ++i) {
        const TypeRef& t = op.params[i].type;
        switch (t.scalar) {
        case Scalar::String:
            args.push_back(Value::fromString(QStringLiteral("")));
            break;
        case Scalar::Int:
        case Scalar::Short:
        case Scalar::UnsignedByte:
        case Scalar::Long:
            args.push_back(Value::fromInt(0));
            break;
        case Scalar::Double:
            args.push_back(Value::fromDouble(0));
            break;
        case Scalar::Boolean:
            args.push_back(Value::fromBool(false));
            break;
        // Zero and the first instant, like the zeros of the numbers: a nil would have no
        // valid form where the parameter is not nillable.
        case Scalar::Decimal:
            args.push_back(Value::own(new TXSDecimal(QStringLiteral("0"))));
            break;
        case Scalar::DateTime:
            args.push_back(Value::own(new TXSDateTime));
            break;
        case Scalar::Registered:
            // Number 0 stands for the first entry of the type's texts, which scalarText() looks
            // up.
            if (t.type->kind == TypeKind::Enumeration)
                args.push_back(Value::fromEnum(0));
            else if (t.type->kind == TypeKind::StringAlias)
                args.push_back(Value::fromString(QStringLiteral("")));
            else if (t.type->kind == TypeKind::Array)
                args.push_back(t.type->form == ArrayForm::Base64 ? Value::fromBytes({})
                                                                 : Value::list());
            else {
                args.push_back(Value::own(t.type->create()));
                fillRequired(*const_cast<TRemotable*>(args.back().object()), t.type, 0);
            }
            break;
        default:
            // Variants and XML documents come here. Neither is an object type for isObjectType(),
            // so writeLiteral() does not refuse them as nil.
            args.push_back(Value::nil());
        }
    }
    return args;
}

// The text of a value that fits in one text node. Classes and arrays have no such text and would
// give an empty string; both writers deal with them before they call this.
QString EnvelopeWriter::scalarText(const TypeRef& type, const Value& v) const {
    switch (type.scalar) {
    case Scalar::String:
        return v.toString();
    case Scalar::Int:
    case Scalar::Short:
    case Scalar::UnsignedByte:
    case Scalar::Long:
        return QString::number(v.toInt());
    case Scalar::Double:
        return doubleText(v.toDouble());
    case Scalar::Boolean:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case Scalar::Decimal: {
        // The cast gives null both for a value without an object and for an object of another
        // class, and the text is then empty. A nil does not get this far, as both writers handle
        // it earlier.
        const auto* d = dynamic_cast<const TXSDecimal*>(v.object());
        return d ? d->DecimalString() : QString();
    }
    case Scalar::DateTime: {
        const auto* d = dynamic_cast<const TXSDateTime*>(v.object());
        return d ? d->NativeToXS() : QString();
    }
    case Scalar::AnyType:
        return variantText(v.toVariant());
    case Scalar::Registered:
        if (type.type->kind == TypeKind::Enumeration) {
            const int i = v.toEnum();
            // Guards the index into `texts`: with three texts the numbers 0 to 2 pass, and 3 or -1
            // throws instead of reading outside the table.
            if (i < 0 || i >= type.type->textCount)
                throw SoapError(SoapError::Kind::Contract,
                                QStringLiteral("%1 has no value number %2")
                                    .arg(QString::fromUtf8(type.type->name))
                                    .arg(i));
            return QString::fromUtf8(type.type->texts[i]);
        }
        if (type.type->kind == TypeKind::StringAlias)
            return v.toString();
        break;
    default:
        break;
    }
    return {};
}

// The name for the items of an array property can be registered with the object's class or with a
// type reached from it over `elementOf`; the nearest one wins. An empty result makes
// writeLiteralContent() fall back to defaultItemName().
QString EnvelopeWriter::itemNameOf(const TypeInfo* cls, const PropertyInfo& p) const {
    const QString prop = QString::fromUtf8(p.name);
    for (const TypeInfo* c = cls; c; c = c->elementOf) {
        const QString name = m_types.externalItemName(c, prop);
        if (!name.isEmpty())
            return name;
    }
    return {};
}

namespace {

// Tried in order: the name the array type sets itself, the XML name of a registered element type,
// and last the XML Schema name of a scalar element.
QString defaultItemName(const TRemotableTypeRegistry& types, const TypeInfo* array) {
    if (array->itemName)
        return QString::fromUtf8(array->itemName);
    if (array->element.scalar == Scalar::Registered)
        return types.require(array->element.type).xmlName;
    return QString::fromUtf8(scalarXsdName(array->element.scalar));
}

// The types for which an empty element is not a valid value. writeLiteral() refuses a nil of them
// unless it is nillable, and array items of them are written as nillable for that reason.
bool isObjectType(const TypeRef& t) {
    return t.scalar == Scalar::Decimal || t.scalar == Scalar::DateTime ||
           isKind(t, TypeKind::Class);
}

// A date-time, decimal or data object that holds nothing where the schema wants a value: the
// element names on the way down, completed into the field's path as it travels up.
struct MissingValue {
    QStringList path; ///< the properties from the parameter down to the field
    QString field;    ///< the innermost class and property, "Viagem.EstimativaInicio"
};

} // namespace

// Writes a value as an element of its own, with three exceptions to one value, one element,
// handled first or by throwing. `elementNs` qualifies the element itself, `contentNs` the fields
// of an object inside it, and `itemName` names the items when the value is an array.
void EnvelopeWriter::writeLiteral(XmlOut& out, const Context& ctx, const QString& elementNs,
                                  const QString& name, const TypeRef& type, unsigned flags,
                                  const Value& value, const QString& contentNs,
                                  const QString& itemName) const {
    // An unbounded array has no element around it: the items a and b of a field Tag become two Tag
    // elements in a row, and an empty list writes nothing. The flag is cleared for the items so
    // that an item that is itself an array gets its own element instead of being spread out again.
    if ((flags & Unbounded) && isKind(type, TypeKind::Array)) {
        const TypeRef& element = type.type->element;
        for (const Value& item : value.items())
            writeLiteral(out, ctx, elementNs, name, element, flags & ~unsigned(Unbounded), item, {},
                         {});
        return;
    }
    if ((flags & Reference) && type.scalar == Scalar::XmlDocument) {
        // The property stands for a schema-level element: the document's root is that element.
        writeLiteralContent(out, ctx, type, value, contentNs, itemName);
        return;
    }
    out.start(qname(out, elementNs, name));
    const bool nillable = flags & Nillable;
    // A null string counts as nil where the field is nillable, while an empty one that is not null
    // stays an empty element, so the receiver can tell them apart. Without the nillable flag a
    // null string is written as empty text.
    const bool nil = value.isNil() ||
                     (type.scalar == Scalar::String && nillable && value.toString().isNull()) ||
                     (type.scalar == Scalar::AnyType && !value.toVariant().isValid());
    if (nil) {
        // An empty element is no date-time, decimal or object, and without the nillable flag
        // the schema has no nil: no form of the element is valid, so the request is refused
        // before it goes out. Strings and variants may stand empty.
        if (!nillable && isObjectType(type))
            throw MissingValue{};
        if (nillable)
            out.attribute(QStringLiteral("xsi:nil"), QStringLiteral("true"));
        out.end();
        return;
    }
    writeLiteralContent(out, ctx, type, value, contentNs, itemName);
    out.end();
}

// Writes just what stands inside an element that the caller has opened and will close. Attributes
// such as xsi:type therefore have to come before any text or child, while the start tag can still
// take them.
void EnvelopeWriter::writeLiteralContent(XmlOut& out, const Context& ctx, const TypeRef& type,
                                         const Value& value, const QString& contentNs,
                                         const QString& itemName) const {
    if (type.scalar == Scalar::XmlDocument) {
        // Saving the root element rather than the document keeps an XML declaration or doctype out
        // of the middle of the envelope. The indent of -1 adds no whitespace, and a null document
        // writes nothing.
        if (const auto& doc = value.document()) {
            QString markup;
            QTextStream ts(&markup);
            doc->documentElement().save(ts, -1);
            out.raw(markup);
        }
        return;
    }
    if (type.scalar == Scalar::AnyType) {
        const QVariant& v = value.toVariant();
        // A string goes without xsi:type; any other variant names its type, since the schema's
        // anyType does not tell the receiver how to read the text.
        if (v.typeId() != QMetaType::QString)
            out.attribute(QStringLiteral("xsi:type"),
                          out.prefixFor(SoapNames::xsd()) + QLatin1Char(':') + variantXsdType(v));
        out.text(variantText(v));
        return;
    }
    if (isKind(type, TypeKind::Class)) {
        // The object's own class decides which fields are written, not the declared type, so an
        // object of a derived class brings its own property list.
        const TRemotable* obj = value.object();
        const TypeInfo* cls = obj ? obj->soapType() : nullptr;
        if (!cls)
            throw SoapError(SoapError::Kind::Contract,
                            QStringLiteral("a value of %1 is not a data object")
                                .arg(QString::fromUtf8(type.type->name)));
        // A namespace given for the parameter replaces the class's registered one for this
        // object's fields alone. Nested objects are written with an empty `contentNs` and so use
        // the namespace of their own class.
        const QString ns = contentNs.isEmpty() ? m_types.require(cls).namespaceUri : contentNs;
        for (int i = 0; i < cls->propertyCount; ++i) {
            const PropertyInfo& p = cls->properties[i];
            // A property without a `stored` function is written in any case. When the function
            // says no, the element is left out altogether, which is different from xsi:nil and
            // also comes before a nil could be refused.
            if (p.stored && !p.stored(*obj))
                continue;
            Value v;
            p.get(*obj, v);
            const QString childNs = (p.flags & Unqualified) ? QString() : ns;
            QString items;
            if (isKind(p.type, TypeKind::Array))
                items = itemNameOf(cls, p);
            try {
                writeLiteral(out, ctx, childNs, QString::fromUtf8(p.name), p.type, p.flags, v, {},
                             items);
            } catch (MissingValue& missing) {
                // Set once, by the innermost object; outer levels add to the path alone. If
                // EstimativaInicio is nil in a Viagem held by the property viagem, the inner catch
                // sets the field to "Viagem.EstimativaInicio" and the path to EstimativaInicio,
                // and the next one makes the path viagem, EstimativaInicio. The exception is
                // caught by reference, so the bare rethrow carries these changes on.
                if (missing.field.isEmpty())
                    missing.field =
                        m_types.require(cls).xmlName + QLatin1Char('.') + QString::fromUtf8(p.name);
                missing.path.prepend(QString::fromUtf8(p.name));
                throw;
            }
        }
        return;
    }
    if (isKind(type, TypeKind::Array)) {
        const TypeInfo* array = type.type;
        if (array->form == ArrayForm::Base64) {
            out.text(QString::fromLatin1(value.toBytes().toBase64()));
            return;
        }
        // The items take the namespace of the array type, which may differ from that of the
        // property holding the array.
        const QString arrayNs = m_types.require(array).namespaceUri;
        const QString item = itemName.isEmpty() ? defaultItemName(m_types, array) : itemName;
        // A nil object among the items becomes an element with xsi:nil and keeps its place in the
        // list, where flags of 0 would refuse the whole request.
        const unsigned itemFlags = isObjectType(array->element) ? unsigned(Nillable) : 0u;
        for (const Value& v : value.items())
            writeLiteral(out, ctx, arrayNs, item, array->element, itemFlags, v, {}, {});
        return;
    }
    out.text(scalarText(type, value));
}

// The qualified type name for xsi:type and for arrayType. Base64 arrays and string aliases go
// under the plain XML Schema type that their text has; other registered types use their registered
// name, and a type that is not registered is left to require().
QString EnvelopeWriter::encodedTypeName(XmlOut& out, const TypeRef& type) const {
    if (type.scalar == Scalar::Registered) {
        if (type.type->kind == TypeKind::Array && type.type->form == ArrayForm::Base64)
            return out.prefixFor(SoapNames::xsd()) + QStringLiteral(":base64Binary");
        if (type.type->kind == TypeKind::StringAlias)
            return out.prefixFor(SoapNames::xsd()) + QStringLiteral(":string");
        const auto& e = m_types.require(type.type);
        return out.prefixFor(e.namespaceUri) + QLatin1Char(':') + e.xmlName;
    }
    return out.prefixFor(SoapNames::xsd()) + QLatin1Char(':') +
           QString::fromUtf8(scalarXsdName(type.scalar));
}

// Writes the value under its bare, unqualified name. No schema flags are consulted here: a nil of
// any type is written as xsi:nil, so this style raises no MissingValue.
void EnvelopeWriter::writeEncoded(XmlOut& out, const QString& name, const TypeRef& type,
                                  const Value& value) const {
    out.start(name);
    const QString xsiType = QStringLiteral("xsi:type");
    if (type.scalar == Scalar::AnyType) {
        const QVariant& v = value.toVariant();
        if (!v.isValid() || value.isNil()) {
            out.attribute(QStringLiteral("xsi:nil"), QStringLiteral("true"));
        } else if (v.typeId() == QMetaType::QVariantList) {
            // A list in a variant becomes a SOAP array of anyType, and each item states its own
            // type through the recursion. Three items give the array type "xsd:anyType[3]"; lists
            // within lists work the same way.
            const QVariantList list = v.toList();
            out.attribute(xsiType, out.prefixFor(SoapNames::encoding()) + QStringLiteral(":Array"));
            out.attribute(out.prefixFor(SoapNames::encoding()) + QStringLiteral(":arrayType"),
                          out.prefixFor(SoapNames::xsd()) +
                              QStringLiteral(":anyType[%1]").arg(list.size()));
            for (const QVariant& item : list)
                writeEncoded(out, QStringLiteral("item"), TypeRef{Scalar::AnyType, nullptr},
                             Value::fromVariant(item));
        } else {
            out.attribute(xsiType,
                          out.prefixFor(SoapNames::xsd()) + QLatin1Char(':') + variantXsdType(v));
            out.text(variantText(v));
        }
        out.end();
        return;
    }
    if (value.isNil()) {
        out.attribute(QStringLiteral("xsi:nil"), QStringLiteral("true"));
        out.end();
        return;
    }
    if (isKind(type, TypeKind::Array) && type.type->form != ArrayForm::Base64) {
        const TypeInfo* array = type.type;
        out.attribute(xsiType, out.prefixFor(SoapNames::encoding()) + QStringLiteral(":Array"));
        // The element type and the item count together, as in "xsd:string[2]" for two strings. The
        // count is taken from the same list that the loop below writes, so the two agree.
        out.attribute(out.prefixFor(SoapNames::encoding()) + QStringLiteral(":arrayType"),
                      encodedTypeName(out, array->element) +
                          QStringLiteral("[%1]").arg(value.items().size()));
        for (const Value& item : value.items())
            writeEncoded(out, QStringLiteral("item"), array->element, item);
        out.end();
        return;
    }
    out.attribute(xsiType, encodedTypeName(out, type));
    if (isKind(type, TypeKind::Class)) {
        const TRemotable* obj = value.object();
        const TypeInfo* cls = obj ? obj->soapType() : nullptr;
        if (!cls)
            throw SoapError(SoapError::Kind::Contract,
                            QStringLiteral("a value of %1 is not a data object")
                                .arg(QString::fromUtf8(type.type->name)));
        for (int i = 0; i < cls->propertyCount; ++i) {
            const PropertyInfo& p = cls->properties[i];
            if (p.stored && !p.stored(*obj))
                continue;
            Value v;
            p.get(*obj, v);
            writeEncoded(out, QString::fromUtf8(p.name), p.type, v);
        }
    } else if (isKind(type, TypeKind::Array)) {
        // Base64 arrays alone reach this branch; arrays written item by item have returned above.
        out.text(QString::fromLatin1(value.toBytes().toBase64()));
    } else {
        out.text(scalarText(type, value));
    }
    out.end();
}

// `args` holds one value per declared parameter in declared order, with a place for output
// parameters too: two inputs and one output take three values. An unknown port type or operation,
// a wrong count or a required value that is nil throws a SoapError of kind Contract, and no bytes
// are returned.
QByteArray EnvelopeWriter::request(const QString& portType, const QString& operation,
                                   const std::vector<Value>& args, bool indent) const {
    const TInvokableClassRegistry::Entry* entry = m_invokables.find(portType);
    if (!entry)
        throw SoapError(SoapError::Kind::Contract,
                        QStringLiteral("port type %1 is not registered").arg(portType));
    const OperationDecl* op = entry->operation(operation);
    if (!op)
        throw SoapError(SoapError::Kind::Contract,
                        QStringLiteral("%1 has no operation %2").arg(portType, operation));
    if (int(args.size()) != op->paramCount)
        throw SoapError(SoapError::Kind::Contract,
                        QStringLiteral("%1.%2 takes %3 arguments, %4 given")
                            .arg(portType, operation)
                            .arg(op->paramCount)
                            .arg(args.size()));
    const QString cs = charset(*entry);
    // Either spelling, in any case, selects Latin-1 bytes; every other name gives UTF-8 bytes.
    // Both XmlOut objects are told, because characters outside Latin-1 then have to be written as
    // references.
    const bool latin1 = cs.compare(QLatin1String("ISO-8859-1"), Qt::CaseInsensitive) == 0 ||
                        cs.compare(QLatin1String("latin1"), Qt::CaseInsensitive) == 0;
    Context ctx;
    ctx.document = entry->isDocument();
    // Has to run on each output before anything is written to it. Names such as
    // "SOAP-ENV:Envelope" and "xsi:nil" are spelled out in the code, so these prefixes must stay
    // fixed.
    const auto presetFixed = [](XmlOut& out) {
        out.preset(SoapNames::envelope(), QStringLiteral("SOAP-ENV"));
        out.preset(SoapNames::xsd(), QStringLiteral("xsd"));
        out.preset(SoapNames::xsi(), QStringLiteral("xsi"));
        out.preset(SoapNames::encoding(), QStringLiteral("SOAP-ENC"));
    };
    // Runs once for the probe and once for the real output, so it must ask for the same namespaces
    // both times and must not change the arguments.
    const auto writeBody = [&](XmlOut& out) {
        out.start(qname(out, entry->namespaceUri, operation));
        for (int i = 0; i < op->paramCount; ++i) {
            const ParamDecl& p = op->params[i];
            // An output parameter is not sent, but it still takes up its index, so the later
            // arguments stay matched to their parameters.
            if (p.mode == ParamMode::Out)
                continue;
            const QString pname = QString::fromUtf8(p.name);
            if (ctx.document) {
                // A parameter without registered details counts as qualified and not nillable, so
                // a nil object there is refused.
                const TInvokableClassRegistry::ParamInfo* info = entry->paramInfo(operation, pname);
                const unsigned flags = info ? info->flags : 0u;
                const QString ns = (flags & Unqualified) ? QString() : entry->namespaceUri;
                try {
                    writeLiteral(out, ctx, ns, pname, p.type, flags, args[size_t(i)],
                                 info ? info->namespaceUri : QString(),
                                 info ? info->arrayItemName : QString());
                } catch (MissingValue& missing) {
                    // Completes the path from the outside. A parameter dados gives
                    // "dados.viagem.EstimativaInicio (Viagem.EstimativaInicio)". The part in
                    // brackets is dropped when the parameter itself is nil, as no field was set,
                    // and when it would repeat the path, as for a parameter named Viagem of class
                    // Viagem.
                    missing.path.prepend(pname);
                    const QString path = missing.path.join(QLatin1Char('.'));
                    throw SoapError(
                        SoapError::Kind::Contract,
                        QStringLiteral("%1.%2: %3%4 is required and not nillable but holds no "
                                       "value, which no valid request can say")
                            .arg(portType, operation, path,
                                 missing.field.isEmpty() || missing.field == path
                                     ? QString()
                                     : QStringLiteral(" (%1)").arg(missing.field)));
                }
            } else {
                writeEncoded(out, pname, p.type, args[size_t(i)]);
            }
        }
        out.end();
    };
    // A first pass finds the namespaces the body uses, so all are declared on the envelope.
    XmlOut probe(latin1, false);
    presetFixed(probe);
    // The text of this pass is thrown away. A value that cannot be written throws here already,
    // before the real output is begun.
    writeBody(probe);

    XmlOut out(latin1, indent);
    presetFixed(out);
    // Gives the second pass the very prefixes the probe chose, so the names in the body match the
    // declarations written on the envelope.
    for (const auto& [prefix, uri] : probe.declared())
        out.preset(uri, prefix);
    out.start(QStringLiteral("SOAP-ENV:Envelope"));
    out.attribute(QStringLiteral("xmlns:SOAP-ENV"), SoapNames::envelope());
    out.attribute(QStringLiteral("xmlns:xsd"), SoapNames::xsd());
    out.attribute(QStringLiteral("xmlns:xsi"), SoapNames::xsi());
    // The encoding namespace is used by writeEncoded() and the encodingStyle attribute, neither of
    // which occurs in document style.
    if (!ctx.document)
        out.attribute(QStringLiteral("xmlns:SOAP-ENC"), SoapNames::encoding());
    // These attributes must be written before the Body element starts, while the envelope's start
    // tag is still open.
    for (const auto& [prefix, uri] : probe.declared())
        out.attribute(QStringLiteral("xmlns:") + prefix, uri);
    out.start(QStringLiteral("SOAP-ENV:Body"));
    if (!ctx.document)
        out.attribute(QStringLiteral("SOAP-ENV:encodingStyle"), SoapNames::encoding());
    writeBody(out);
    out.end();
    out.end();
    // The declaration is put in front as plain text, outside XmlOut, and names the charset as the
    // entry spells it.
    QString xml =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\n").arg(cs) + out.result();
    if (indent)
        xml += QLatin1Char('\n');
    // Everything beyond U+00FF is a character reference already.
    return latin1 ? xml.toLatin1() : xml.toUtf8();
}

} // namespace platform::soap
