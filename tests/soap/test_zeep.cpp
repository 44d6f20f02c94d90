// Every document/literal operation's envelope, compared with what an independent client
// (zeep, from our exported WSDL, offline) builds for the same arguments.
#include "SoapTestSupport.h"

#include "platform/soap/EnvelopeWriter.h"
#include "platform/soap/TRemotable.h"
#include "platform/soap/TXSDateTime.h"
#include "platform/soap/TXSDecimal.h"
#include "platform/soap/WsdlWriter.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform::soap;

namespace {

// Fills values the same way on both sides: the Value for our writer, the JSON for zeep.
class ArgumentMaker {
public:
    // Keeps only a reference, so the registry must outlive the maker.
    explicit ArgumentMaker(const TRemotableTypeRegistry& types) : m_types(types) {}

    // Returns the Value and stores its JSON twin in json, calling itself for array items and class
    // members with depth + 1. Optional members are left out from depth 2 and arrays are empty from
    // depth 3. Recursive types end only through these two limits, so each cycle has to pass
    // through an optional member or an array.
    Value make(const TypeRef& t, int depth, QJsonValue& json) {
        switch (t.scalar) {
        case Scalar::String: {
            // The counter makes the strings of one maker distinct ("t1 ç<&>", then "t2 ç<&>"), so
            // swapped fields show up. The other characters exercise UTF-8 and XML escaping.
            const QString s = QStringLiteral("t%1 ç<&>").arg(++m_counter);
            json = s;
            return Value::fromString(s);
        }
        // One value serves all four types because 7 fits even the unsigned byte.
        case Scalar::Int:
        case Scalar::Short:
        case Scalar::Long:
        case Scalar::UnsignedByte:
            json = 7;
            return Value::fromInt(7);
        case Scalar::Double:
            json = 2.5;
            return Value::fromDouble(2.5);
        case Scalar::Boolean:
            json = true;
            return Value::fromBool(true);
        case Scalar::Decimal:
            // Passed as tagged text, since a JSON number would lose the trailing zero of -12.50.
            json = QJsonObject{{QStringLiteral("$decimal"), QStringLiteral("-12.50")}};
            return Value::own(new TXSDecimal(QStringLiteral("-12.50")));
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
        // Only Scalar::Registered gets this far, and it must come with a type, which is
        // dereferenced unchecked.
        const TypeInfo* type = t.type;
        switch (type->kind) {
        case TypeKind::Enumeration: {
            // Takes the second text where there is one, so the value differs from a zero index.
            const int i = type->textCount > 1 ? 1 : 0;
            json = QString::fromUtf8(type->texts[i]);
            return Value::fromEnum(i);
        }
        case TypeKind::StringAlias:
            // An alias adds no level of nesting, so depth stays the same.
            return make(TypeRef{Scalar::String, nullptr}, depth, json);
        case TypeKind::Array: {
            if (type->form == ArrayForm::Base64) {
                // The length is explicit because the first byte is zero and would end a C string.
                // The literal is split because A and B would otherwise be read as further hex
                // digits of \xfe.
                const QByteArray bytes("\x00\x01\xfe"
                                       "AB",
                                       5);
                json =
                    QJsonObject{{QStringLiteral("$base64"), QString::fromLatin1(bytes.toBase64())}};
                return Value::fromBytes(bytes);
            }
            QJsonArray items;
            Value list = Value::list();
            if (depth < 3) {
                QJsonValue item;
                list.append(make(type->element, depth + 1, item));
                items.append(item);
            }
            // The JSON key is the item's element name: the declared one, else the registered XML
            // name of the type, else the XSD name of the scalar.
            const QString itemName = type->itemName ? QString::fromUtf8(type->itemName)
                                     : type->element.scalar == Scalar::Registered
                                         ? m_types.require(type->element.type).xmlName
                                         : QString::fromUtf8(scalarXsdName(type->element.scalar));
            json = QJsonObject{{itemName, items}};
            // Set after the item has been made, so an array nested inside it cannot leave its own
            // items here: the outer array writes last.
            m_lastItems = items;
            return list;
        }
        case TypeKind::Class: {
            TRemotable* obj = type->create();
            Value holder = Value::own(obj);
            QJsonObject o;
            for (int i = 0; i < type->propertyCount; ++i) {
                const PropertyInfo& p = type->properties[i];
                // Skipped on both sides alike: the property is not set and the JSON object gets no
                // key.
                if ((p.flags & Optional) && depth >= 2)
                    continue;
                if (p.type.scalar == Scalar::AnyType || p.type.scalar == Scalar::XmlDocument)
                    continue;
                QJsonValue sub;
                Value v = make(p.type, depth + 1, sub);
                // An unbounded member takes the bare list in place of the object keyed by item
                // name. Its type must be an array other than Base64, or m_lastItems would still
                // hold an earlier array's items.
                if (p.flags & Unbounded)
                    sub = m_lastItems;
                p.set(*obj, std::move(v));
                o.insert(QString::fromUtf8(p.name), sub);
            }
            json = o;
            return holder;
        }
        }
        return Value::nil();
    }

private:
    const TRemotableTypeRegistry& m_types;
    int m_counter = 0;
    QJsonArray m_lastItems;
};

// Writes one WSDL per document/literal service and collects one case per operation, with the
// arguments and our envelope. A single Python run then compares all the cases.
TEST(ZeepOracle, DocumentLiteralEnvelopesMatchAnIndependentClient) {
    SoapRegistries r;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WsdlWriter wsdl(r.invokables, r.types);
    EnvelopeWriter writer(r.invokables, r.types);
    QJsonArray cases;
    for (const auto* e : r.invokables.entries()) {
        if (!e->isDocument())
            continue;
        const QString name = QString::fromUtf8(e->info->name);
        const QString path = dir.filePath(name + QStringLiteral(".wsdl"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(wsdl.write(name));
        f.close();
        for (int i = 0; i < e->info->operationCount; ++i) {
            const OperationDecl& op = e->info->operations[i];
            // A new maker for each operation restarts the counter, so a case does not depend on
            // the operations before it.
            ArgumentMaker maker(r.types);
            std::vector<Value> args;
            QJsonObject jsonArgs;
            for (int k = 0; k < op.paramCount; ++k) {
                QJsonValue j;
                // Our writer gets the arguments by position, in declaration order; the JSON names
                // them.
                args.push_back(maker.make(op.params[k].type, 0, j));
                jsonArgs.insert(QString::fromUtf8(op.params[k].name), j);
            }
            cases.append(QJsonObject{
                {QStringLiteral("name"),
                 QString(name + QLatin1Char('.') + QString::fromUtf8(op.name))},
                {QStringLiteral("wsdl"), path},
                {QStringLiteral("operation"), QString::fromUtf8(op.name)},
                {QStringLiteral("args"), jsonArgs},
                {QStringLiteral("envelope"),
                 QString::fromUtf8(writer.request(name, QString::fromUtf8(op.name), args))}});
        }
    }
    ASSERT_GE(cases.size(), 11) << "every document/literal operation takes part";
    const QString casesPath = dir.filePath(QStringLiteral("cases.json"));
    QFile f(casesPath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QJsonDocument(cases).toJson());
    // The file object is still alive when Python starts, so without this close the script could
    // find buffered data missing.
    f.close();

    QProcess python;
    python.setProcessChannelMode(QProcess::MergedChannels);
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(VELTA_ZEEP_ORACLE), casesPath});
    // Also false when Python cannot be started, not only after the two minutes.
    ASSERT_TRUE(python.waitForFinished(120000));
    const QString output = QString::fromUtf8(python.readAll());
    EXPECT_EQ(python.exitCode(), 0) << qPrintable(output);
    // Both numbers are the case count, as in "11 of 11 envelopes match", so a script that skips
    // cases and still exits with 0 fails here.
    EXPECT_TRUE(output.contains(QStringLiteral("%1 of %1 envelopes match").arg(cases.size())))
        << qPrintable(output);
}

} // namespace
