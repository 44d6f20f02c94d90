#include "ResponseReader.h"

#include "SoapError.h"
#include "SoapNames.h"
#include "TRemotable.h"
#include "TXSDateTime.h"
#include "TXSDecimal.h"

#include <QDomDocument>

#include <limits>

namespace platform::soap {

namespace {

SoapError malformed(const XmlNode& node, const QString& why) {
    return SoapError(
        SoapError::Kind::Malformed,
        QStringLiteral("element %1 (line %2): %3").arg(node.name).arg(node.line).arg(why));
}

bool isKind(const TypeRef& t, TypeKind k) {
    return t.scalar == Scalar::Registered && t.type && t.type->kind == k;
}

bool isNil(const XmlNode& node) {
    const QString nil = node.attribute(SoapNames::xsi(), QStringLiteral("nil"));
    return nil == QLatin1String("true") || nil == QLatin1String("1");
}

const XmlNode* child(const XmlNode& parent, const QString& ns, const QString& name) {
    for (const auto& c : parent.children)
        if (c->name == name && c->ns == ns)
            return c.get();
    return nullptr;
}

SoapError faultFrom(const XmlNode& fault) {
    QString code, string, detail;
    for (const auto& c : fault.children) {
        if (c->name == QLatin1String("faultcode"))
            code = c->text.trimmed();
        else if (c->name == QLatin1String("faultstring"))
            string = c->text;
        else if (c->name == QLatin1String("detail")) {
            for (const auto& d : c->children)
                detail += d->toXml();
            if (c->children.empty())
                detail = c->text.trimmed();
        }
    }
    return SoapError::fault(code, string, detail);
}

qint64 parseInteger(const XmlNode& node, const QString& text, qint64 min, qint64 max,
                    const char* type) {
    // Integers collapse their white space; a sign and digits are all XML Schema allows.
    const QString t = text.trimmed();
    bool ok = !t.isEmpty();
    for (qsizetype i = 0; ok && i < t.size(); ++i)
        ok = t[i].isDigit() && t[i].unicode() < 128
                 ? true
                 : (i == 0 && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')) &&
                    t.size() > 1);
    const qint64 v = ok ? t.toLongLong(&ok) : 0;
    if (!ok || v < min || v > max)
        throw malformed(node,
                        QStringLiteral("\"%1\" is not an xs:%2").arg(text, QLatin1String(type)));
    return v;
}

} // namespace

struct ResponseReader::Context {
    bool document = true;
    QMap<QString, const XmlNode*> ids;
    int hrefs = 0;
};

ResponseReader::ResponseReader(const TInvokableClassRegistry& invokables,
                               const TRemotableTypeRegistry& types)
    : m_invokables(invokables), m_types(types) {}

bool ResponseReader::faultOf(const QByteArray& message, const XmlTree::Limits& limits,
                             SoapError* fault) {
    std::unique_ptr<XmlNode> root;
    try {
        root = XmlTree::parse(message, limits);
    } catch (const SoapError&) {
        return false;
    }
    if (root->ns != SoapNames::envelope() || root->name != QLatin1String("Envelope"))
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
    if (++ctx.hrefs > 10000)
        throw malformed(node, QStringLiteral("too many references"));
    if (!target->attribute(QString(), QStringLiteral("href")).isNull())
        throw malformed(node, QStringLiteral("reference \"%1\" points to a reference").arg(href));
    return *target;
}

Value ResponseReader::readValue(const XmlNode& raw, const TypeRef& type, unsigned flags,
                                Context& ctx, const QString& contentNs,
                                const QString& itemName) const {
    const XmlNode& node = ctx.document ? raw : resolve(raw, ctx);
    if (isNil(node)) {
        // Encoded messages may leave any accessor nil; literal ones only where the schema says.
        if (!(flags & Nillable) && ctx.document)
            throw malformed(node, QStringLiteral("is nil but not nillable"));
        if (type.scalar == Scalar::String || isKind(type, TypeKind::StringAlias))
            return Value::fromString(QString());
        if (type.scalar == Scalar::AnyType)
            return Value::fromVariant(QVariant());
        return Value::nil();
    }
    if (isKind(type, TypeKind::Class))
        return readClass(node, type.type, ctx, contentNs);
    if (isKind(type, TypeKind::Array))
        return readArray(node, type.type, ctx, itemName);
    return readScalar(node, type, ctx);
}

Value ResponseReader::readScalar(const XmlNode& node, const TypeRef& type, Context& ctx) const {
    if (type.scalar == Scalar::XmlDocument) {
        if (node.children.size() != 1 || node.hasNonSpaceText)
            throw malformed(node, QStringLiteral("must hold exactly one XML element"));
        auto doc = std::make_shared<QDomDocument>();
        if (!doc->setContent(node.children.front()->toXml(), true))
            throw malformed(node, QStringLiteral("holds an XML document that cannot be read"));
        return Value::fromDocument(std::move(doc));
    }
    if (!node.children.empty())
        throw malformed(node, QStringLiteral("holds elements where a %1 value belongs")
                                  .arg(isKind(type, TypeKind::Enumeration) ||
                                               isKind(type, TypeKind::StringAlias)
                                           ? QString::fromUtf8(type.type->name)
                                           : QString::fromUtf8(scalarName(type.scalar))));
    const QString& text = node.text;
    switch (type.scalar) {
    case Scalar::String:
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
        const QString t = text.trimmed();
        if (t == QLatin1String("INF"))
            return Value::fromDouble(std::numeric_limits<double>::infinity());
        if (t == QLatin1String("-INF"))
            return Value::fromDouble(-std::numeric_limits<double>::infinity());
        if (t == QLatin1String("NaN"))
            return Value::fromDouble(std::numeric_limits<double>::quiet_NaN());
        bool ok = false;
        const double d = t.toDouble(&ok);
        // toDouble also reads "inf" and "nan" spellings that XML Schema does not know.
        if (!ok || t.contains(QLatin1String("n"), Qt::CaseInsensitive))
            throw malformed(node, QStringLiteral("\"%1\" is not an xs:double").arg(text));
        return Value::fromDouble(d);
    }
    case Scalar::Boolean: {
        const QString t = text.trimmed();
        if (t == QLatin1String("true") || t == QLatin1String("1"))
            return Value::fromBool(true);
        if (t == QLatin1String("false") || t == QLatin1String("0"))
            return Value::fromBool(false);
        throw malformed(node, QStringLiteral("\"%1\" is not an xs:boolean").arg(text));
    }
    case Scalar::Decimal: {
        const QString t = text.trimmed();
        if (!TXSDecimal::isLexical(t))
            throw malformed(node, QStringLiteral("\"%1\" is not an xs:decimal").arg(text));
        auto d = std::make_unique<TXSDecimal>();
        d->setDecimalString(t);
        return Value::own(d.release());
    }
    case Scalar::DateTime: {
        auto d = std::make_unique<TXSDateTime>();
        try {
            d->XSToNative(text.trimmed());
        } catch (const SoapError& e) {
            throw malformed(node, e.message());
        }
        return Value::own(d.release());
    }
    case Scalar::AnyType: {
        const QString xsiType = node.attribute(SoapNames::xsi(), QStringLiteral("type"));
        const QString local = xsiType.mid(xsiType.indexOf(QLatin1Char(':')) + 1);
        if (local == QLatin1String("int") || local == QLatin1String("short") ||
            local == QLatin1String("byte") || local == QLatin1String("long") ||
            local == QLatin1String("integer") || local == QLatin1String("unsignedByte"))
            return Value::fromVariant(
                QVariant(parseInteger(node, text, std::numeric_limits<qint64>::min(),
                                      std::numeric_limits<qint64>::max(), "long")));
        if (local == QLatin1String("boolean"))
            return Value::fromVariant(
                QVariant(readScalar(node, TypeRef{Scalar::Boolean, nullptr}, ctx).toBool()));
        if (local == QLatin1String("double") || local == QLatin1String("float"))
            return Value::fromVariant(
                QVariant(readScalar(node, TypeRef{Scalar::Double, nullptr}, ctx).toDouble()));
        if (local == QLatin1String("base64Binary")) {
            auto r = QByteArray::fromBase64Encoding(text.trimmed().toLatin1(),
                                                    QByteArray::AbortOnBase64DecodingErrors);
            if (!r)
                throw malformed(node, QStringLiteral("is not valid base64"));
            return Value::fromVariant(QVariant(*r));
        }
        if (local == QLatin1String("dateTime")) {
            TXSDateTime dt;
            try {
                dt.XSToNative(text.trimmed());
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
            const QString t = text.trimmed();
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

Value ResponseReader::readClass(const XmlNode& node, const TypeInfo* cls, Context& ctx,
                                const QString& contentNs) const {
    if (node.hasNonSpaceText)
        throw malformed(
            node,
            QStringLiteral("holds text where %1 has elements").arg(QString::fromUtf8(cls->name)));
    // Owned from the start: a failure further down frees the object and what it holds.
    Value holder = Value::own(cls->create());
    TRemotable& obj = *const_cast<TRemotable*>(holder.object());
    const QString ns = contentNs.isEmpty() ? m_types.require(cls).namespaceUri : contentNs;
    const int n = cls->propertyCount;
    std::vector<bool> seen(size_t(n), false);
    int cursor = 0;
    const auto& kids = node.children;
    for (size_t k = 0; k < kids.size();) {
        const XmlNode& c = *kids[k];
        int j = cursor;
        while (j < n && c.name != QLatin1String(cls->properties[j].name))
            ++j;
        if (j == n) {
            for (int i = 0; i < cursor; ++i)
                if (c.name == QLatin1String(cls->properties[i].name))
                    throw malformed(
                        c,
                        QStringLiteral("is out of order in %1").arg(QString::fromUtf8(cls->name)));
            throw malformed(
                c, QStringLiteral("is not an element of %1").arg(QString::fromUtf8(cls->name)));
        }
        for (int i = cursor; i < j; ++i)
            if (!(cls->properties[i].flags & (Optional | Unbounded)))
                throw malformed(c, QStringLiteral("comes where %1 is required")
                                       .arg(QLatin1String(cls->properties[i].name)));
        const PropertyInfo& p = cls->properties[j];
        if ((p.flags & Reference) && p.type.scalar == Scalar::XmlDocument) {
            // A reference to a schema-level element: the element itself, whatever its
            // namespace, is the document.
            auto doc = std::make_shared<QDomDocument>();
            if (!doc->setContent(c.toXml(), true))
                throw malformed(c, QStringLiteral("holds an XML document that cannot be read"));
            p.set(obj, Value::fromDocument(std::move(doc)));
            seen[size_t(j)] = true;
            cursor = j + 1;
            ++k;
            continue;
        }
        const QString expectedNs = (p.flags & Unqualified) ? QString() : ns;
        if (ctx.document && c.ns != expectedNs)
            throw malformed(
                c, QStringLiteral("is in namespace \"%1\", expected \"%2\"").arg(c.ns, expectedNs));
        QString items;
        if (isKind(p.type, TypeKind::Array)) {
            for (const TypeInfo* t = cls; t && items.isEmpty(); t = t->elementOf)
                items = m_types.externalItemName(t, QString::fromUtf8(p.name));
        }
        Value v;
        if ((p.flags & Unbounded) && isKind(p.type, TypeKind::Array)) {
            v = Value::list();
            while (k < kids.size() && kids[k]->name == c.name) {
                v.append(readValue(*kids[k], p.type.type->element, Nillable, ctx, {}, {}));
                ++k;
            }
        } else {
            v = readValue(c, p.type, p.flags, ctx, {}, items);
            ++k;
        }
        p.set(obj, std::move(v));
        seen[size_t(j)] = true;
        cursor = j + 1;
    }
    for (int i = cursor; i < n; ++i)
        if (!(cls->properties[i].flags & (Optional | Unbounded)))
            throw malformed(node, QStringLiteral("lacks the required element %1")
                                      .arg(QLatin1String(cls->properties[i].name)));
    return holder;
}

Value ResponseReader::readArray(const XmlNode& node, const TypeInfo* array, Context& ctx,
                                const QString& itemName) const {
    if (array->form == ArrayForm::Base64) {
        if (!node.children.empty())
            throw malformed(node, QStringLiteral("holds elements where base64 text belongs"));
        auto r = QByteArray::fromBase64Encoding(node.text.trimmed().toLatin1(),
                                                QByteArray::AbortOnBase64DecodingErrors);
        if (!r)
            throw malformed(node, QStringLiteral("is not valid base64"));
        return Value::fromBytes(*r);
    }
    if (node.hasNonSpaceText)
        throw malformed(node, QStringLiteral("holds text where array items belong"));
    Value list = Value::list();
    const bool objects = isKind(array->element, TypeKind::Class) ||
                         array->element.scalar == Scalar::Decimal ||
                         array->element.scalar == Scalar::DateTime;
    const unsigned itemFlags = objects ? unsigned(Nillable) : 0u;
    if (!ctx.document || array->form == ArrayForm::Encoded) {
        for (const auto& c : node.children)
            list.append(readValue(*c, array->element, itemFlags | Nillable, ctx, {}, {}));
        return list;
    }
    QString item = itemName;
    if (item.isEmpty())
        item = array->itemName ? QString::fromUtf8(array->itemName)
               : array->element.scalar == Scalar::Registered
                   ? m_types.require(array->element.type).xmlName
                   : QString::fromUtf8(scalarXsdName(array->element.scalar));
    const QString ns = m_types.require(array).namespaceUri;
    for (const auto& c : node.children) {
        if (c->name != item || c->ns != ns)
            throw malformed(*c, QStringLiteral("is not an item of %1 (expected %2 in \"%3\")")
                                    .arg(QString::fromUtf8(array->name), item, ns));
        list.append(readValue(*c, array->element, itemFlags, ctx, {}, {}));
    }
    return list;
}

SoapResponse ResponseReader::read(const QString& portType, const QString& operation,
                                  const QByteArray& message) const {
    const TInvokableClassRegistry::Entry* entry = m_invokables.find(portType);
    if (!entry)
        throw SoapError(SoapError::Kind::Contract,
                        QStringLiteral("port type %1 is not registered").arg(portType));
    const OperationDecl* op = entry->operation(operation);
    if (!op)
        throw SoapError(SoapError::Kind::Contract,
                        QStringLiteral("%1 has no operation %2").arg(portType, operation));
    const std::unique_ptr<XmlNode> root = XmlTree::parse(message, m_limits);
    if (root->name != QLatin1String("Envelope") || root->ns != SoapNames::envelope())
        throw malformed(*root, QStringLiteral("is not a SOAP 1.1 envelope"));
    const XmlNode* body = nullptr;
    for (const auto& c : root->children) {
        if (c->ns == SoapNames::envelope() && c->name == QLatin1String("Header") && !body)
            continue;
        if (c->ns == SoapNames::envelope() && c->name == QLatin1String("Body") && !body) {
            body = c.get();
            continue;
        }
        throw malformed(*c, QStringLiteral("does not belong in a SOAP envelope"));
    }
    if (!body)
        throw malformed(*root, QStringLiteral("has no Body"));
    if (body->children.empty())
        throw malformed(*body, QStringLiteral("is empty"));
    const XmlNode& first = *body->children.front();
    if (first.ns == SoapNames::envelope() && first.name == QLatin1String("Fault"))
        throw faultFrom(first);

    Context ctx;
    ctx.document = entry->isDocument();
    const QString wrapperName = operation + QStringLiteral("Response");
    if (first.name != wrapperName ||
        (first.ns != entry->namespaceUri && (ctx.document || !first.ns.isEmpty())))
        throw malformed(first, QStringLiteral("is not the response of %1 (expected %2 in \"%3\")")
                                   .arg(operation, wrapperName, entry->namespaceUri));
    if (ctx.document && body->children.size() > 1)
        throw malformed(*body->children[1], QStringLiteral("follows the response element"));
    for (size_t i = 1; i < body->children.size(); ++i) {
        const XmlNode& c = *body->children[i];
        const QString id = c.attribute(QString(), QStringLiteral("id"));
        if (id.isEmpty())
            throw malformed(c, QStringLiteral("follows the response element"));
        ctx.ids.insert(id, &c);
    }

    SoapResponse response;
    const QString returnName = entry->returnName(operation);
    const TInvokableClassRegistry::ParamInfo* resultInfo = entry->paramInfo(operation, returnName);
    const TInvokableClassRegistry::MethodInfo* method = entry->methodInfo(operation);
    unsigned resultFlags = resultInfo ? resultInfo->flags : (method ? method->flags : 0u);
    // Without registered details the layer's default applies: a result that may be absent
    // (nil in encoded messages).
    if (!resultInfo && !method)
        resultFlags |= Optional;
    if (!ctx.document)
        resultFlags |= Nillable;
    bool haveResult = false;
    for (const auto& cp : first.children) {
        const XmlNode& c = *cp;
        const ParamDecl* param = nullptr;
        for (int i = 0; i < op->paramCount; ++i)
            if (op->params[i].mode != ParamMode::Value &&
                c.name == QLatin1String(op->params[i].name))
                param = &op->params[i];
        if (param && !ctx.document) {
            if (response.outParams.count(c.name))
                throw malformed(c, QStringLiteral("comes twice"));
            response.outParams.emplace(c.name, readValue(c, param->type, Nillable, ctx, {}, {}));
            continue;
        }
        const bool isResult = op->result.scalar != Scalar::None && !haveResult &&
                              (ctx.document ? c.name == returnName : true);
        if (!isResult)
            throw malformed(c, QStringLiteral("is not part of the response of %1").arg(operation));
        const QString expectedNs = (resultFlags & Unqualified) ? QString() : entry->namespaceUri;
        if (ctx.document && c.ns != expectedNs)
            throw malformed(
                c, QStringLiteral("is in namespace \"%1\", expected \"%2\"").arg(c.ns, expectedNs));
        response.result = readValue(c, op->result, resultFlags, ctx,
                                    resultInfo ? resultInfo->namespaceUri : QString(),
                                    resultInfo ? resultInfo->arrayItemName : QString());
        haveResult = true;
    }
    if (!haveResult && op->result.scalar != Scalar::None && !(resultFlags & Optional))
        throw malformed(first, QStringLiteral("lacks the result %1").arg(returnName));
    return response;
}

} // namespace platform::soap
