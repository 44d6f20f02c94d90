#include "ZeepHarness.h"

#include "platform/soap/EnvelopeWriter.h"
#include "platform/soap/TRemotable.h"
#include "platform/soap/TXSDateTime.h"
#include "platform/soap/TXSDecimal.h"
#include "platform/soap/WsdlWriter.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

using namespace platform::soap;

namespace zeepharness {

namespace {

// Builds one argument twice, as a Value for our writer and as JSON for zeep. Nested classes
// are filled to a few levels (the contracts are recursive).
class ArgumentMaker {
public:
    ArgumentMaker(const TRemotableTypeRegistry& types, const Samples& samples)
        : m_types(types), m_samples(samples) {}

    Value make(const TypeRef& t, int depth, QJsonValue& json) {
        switch (t.scalar) {
        case Scalar::String: {
            const QString s = m_samples.stringPattern.arg(++m_counter);
            json = s;
            return Value::fromString(s);
        }
        case Scalar::Int:
        case Scalar::Long:
            return number(m_samples.intValue, json);
        case Scalar::Short:
            return number(m_samples.shortValue, json);
        case Scalar::UnsignedByte:
            return number(m_samples.unsignedByteValue, json);
        case Scalar::Double:
            json = 2.5;
            return Value::fromDouble(2.5);
        case Scalar::Boolean:
            json = true;
            return Value::fromBool(true);
        case Scalar::Decimal:
            json = QJsonObject{{QStringLiteral("$decimal"), m_samples.decimal}};
            return Value::own(new TXSDecimal(m_samples.decimal));
        case Scalar::DateTime: {
            json =
                QJsonObject{{QStringLiteral("$datetime"), QStringLiteral("2024-01-02T03:04:05")}};
            auto* d = new TXSDateTime;
            d->XSToNative(QStringLiteral("2024-01-02T03:04:05"));
            return Value::own(d);
        }
        case Scalar::Registered:
            break;
        default:
            json = QJsonValue();
            return Value::nil();
        }
        const TypeInfo* type = t.type;
        switch (type->kind) {
        case TypeKind::Enumeration:
            return enumeration(*type, json);
        case TypeKind::StringAlias:
            return make(TypeRef{Scalar::String, nullptr}, depth, json);
        case TypeKind::Array:
            return array(*type, depth, json);
        case TypeKind::Class:
            return object(*type, depth, json);
        }
        return Value::nil();
    }

private:
    static Value number(int n, QJsonValue& json) {
        json = n;
        return Value::fromInt(n);
    }

    Value enumeration(const TypeInfo& type, QJsonValue& json) const {
        int pick = type.textCount > 1 ? 1 : 0;
        if (m_samples.awkwardEnumTexts) {
            for (int i = 0; i < type.textCount; ++i) {
                const QString text = QString::fromUtf8(type.texts[i]);
                if (text.contains(QLatin1Char('_')) || text.toLatin1() != text.toUtf8())
                    pick = i;
            }
        }
        json = QString::fromUtf8(type.texts[pick]);
        return Value::fromEnum(pick);
    }

    Value array(const TypeInfo& type, int depth, QJsonValue& json) {
        if (type.form == ArrayForm::Base64) {
            json = QJsonObject{
                {QStringLiteral("$base64"), QString::fromLatin1(m_samples.bytes.toBase64())}};
            return Value::fromBytes(m_samples.bytes);
        }
        QJsonArray items;
        Value list = Value::list();
        if (depth < 3 && type.element.scalar != Scalar::AnyType) {
            for (int i = 0; i < m_samples.arrayItems; ++i) {
                QJsonValue item;
                list.append(make(type.element, depth + 1, item));
                items.append(item);
            }
        }
        const QString itemName = type.itemName ? QString::fromUtf8(type.itemName)
                                 : type.element.scalar == Scalar::Registered
                                     ? m_types.require(type.element.type).xmlName
                                     : QString::fromUtf8(scalarXsdName(type.element.scalar));
        json = QJsonObject{{itemName, items}};
        m_lastItems = items;
        return list;
    }

    Value object(const TypeInfo& type, int depth, QJsonValue& json) {
        TRemotable* obj = type.create();
        Value holder = Value::own(obj);
        QJsonObject o;
        for (int i = 0; i < type.propertyCount; ++i) {
            const PropertyInfo& p = type.properties[i];
            if ((p.flags & Optional) && depth >= 2)
                continue;
            if (p.type.scalar == Scalar::AnyType || p.type.scalar == Scalar::XmlDocument)
                continue;
            QJsonValue sub;
            Value v = make(p.type, depth + 1, sub);
            // A repeated element stands in its class without a wrapper: zeep takes the items.
            if (p.flags & Unbounded)
                sub = m_lastItems;
            p.set(*obj, std::move(v));
            o.insert(QString::fromUtf8(p.name), sub);
        }
        json = o;
        return holder;
    }

    const TRemotableTypeRegistry& m_types;
    const Samples& m_samples;
    int m_counter = 0;
    QJsonArray m_lastItems;
};

bool writeFile(const QString& path, const QByteArray& bytes, QString& error) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush())
        return true;
    error = QStringLiteral("cannot write %1: %2").arg(path, f.errorString());
    return false;
}

} // namespace

Outcome compareDocumentLiteral(const TInvokableClassRegistry& invokables,
                               const TRemotableTypeRegistry& types, const Samples& samples,
                               const QString& dir) {
    Outcome outcome;
    const WsdlWriter wsdl(invokables, types);
    const EnvelopeWriter writer(invokables, types);
    QJsonArray cases;
    for (const auto* e : invokables.entries()) {
        if (!e->isDocument())
            continue;
        const QString portType = QString::fromUtf8(e->info->name);
        const QString path = QDir(dir).filePath(portType + QStringLiteral(".wsdl"));
        if (!writeFile(path, wsdl.write(portType), outcome.output))
            return outcome;
        for (int i = 0; i < e->info->operationCount; ++i) {
            const OperationDecl& op = e->info->operations[i];
            ArgumentMaker maker(types, samples);
            std::vector<Value> args;
            QJsonObject json;
            for (int k = 0; k < op.paramCount; ++k) {
                QJsonValue j;
                args.push_back(maker.make(op.params[k].type, 0, j));
                json.insert(QString::fromUtf8(op.params[k].name), j);
            }
            const QString operation = QString::fromUtf8(op.name);
            cases.append(QJsonObject{
                {QStringLiteral("name"), QString(portType + QLatin1Char('.') + operation)},
                {QStringLiteral("wsdl"), path},
                {QStringLiteral("operation"), operation},
                {QStringLiteral("args"), json},
                {QStringLiteral("envelope"),
                 QString::fromUtf8(writer.request(portType, operation, args))}});
            ++outcome.operations;
        }
    }
    const QString casesPath = QDir(dir).filePath(QStringLiteral("cases.json"));
    if (!writeFile(casesPath, QJsonDocument(cases).toJson(QJsonDocument::Compact), outcome.output))
        return outcome;

    QProcess python;
    python.setProcessChannelMode(QProcess::MergedChannels);
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(VELTA_ZEEP_COMPARE), casesPath});
    if (!python.waitForFinished(600000)) {
        outcome.output = QStringLiteral("zeep_compare.py did not finish: ") + python.errorString();
        return outcome;
    }
    outcome.output = QString::fromUtf8(python.readAll());
    outcome.exitCode = python.exitStatus() == QProcess::NormalExit ? python.exitCode() : -1;
    return outcome;
}

} // namespace zeepharness
