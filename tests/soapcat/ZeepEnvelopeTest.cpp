// Every document/literal operation of the route-tracking and transport-management port types:
// our request envelope against the one zeep (an independent client, offline) builds from our
// exported WSDL with the same arguments.
#include "TransportRegistries.h"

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

// Builds one argument twice, as a Value for our writer and as JSON for zeep. Nested classes
// are filled to a few levels (the contracts are recursive); enumerations take the text most
// likely to be mangled: one with an accent or underscore where the type has one.
class Arguments {
public:
    // The registry is held by reference and has to live longer than this object.
    explicit Arguments(const TRemotableTypeRegistry& types) : m_types(types) {}

    // Depth is 0 for an operation's argument and grows by one for each array item or class member.
    // Arrays get two items at depths 0 to 2 and none below; optional members are dropped from
    // depth 2. A recursive contract has to reach one of these limits, because a cycle of required
    // class members would never end.
    Value make(const TypeRef& t, int depth, QJsonValue& json) {
        switch (t.scalar) {
        case Scalar::String: {
            // The accented letters are spelled as UTF-8 bytes, so they do not depend on how the
            // compiler reads the source. The number tells the strings of one operation apart,
            // beginning with s1.
            const QString s = QString::fromUtf8("s%1 \xc3\xa7\xc3\xa3<&>").arg(++m_counter);
            json = s;
            return Value::fromString(s);
        }
        // Negative numbers here and for Short make a lost sign visible.
        case Scalar::Int:
        case Scalar::Long:
            json = -42;
            return Value::fromInt(-42);
        case Scalar::Short:
            json = -7;
            return Value::fromInt(-7);
        // 200 is above 127, so handling the byte as signed would change it.
        case Scalar::UnsignedByte:
            json = 200;
            return Value::fromInt(200);
        case Scalar::Double:
            json = 2.5;
            return Value::fromDouble(2.5);
        case Scalar::Boolean:
            json = true;
            return Value::fromBool(true);
        case Scalar::Decimal:
            // The text form keeps the last zero; as a JSON number, -1234567.0050 would become
            // -1234567.005.
            json = QJsonObject{{QStringLiteral("$decimal"), QStringLiteral("-1234567.0050")}};
            return Value::own(new TXSDecimal(QStringLiteral("-1234567.0050")));
        case Scalar::DateTime: {
            json =
                QJsonObject{{QStringLiteral("$datetime"), QStringLiteral("2024-01-02T03:04:05")}};
            auto* d = new TXSDateTime;
            d->XSToNative(QStringLiteral("2024-01-02T03:04:05"));
            return Value::own(d);
        }
        case Scalar::Registered:
            break;
        // Scalars without a case of their own become JSON null and a nil Value.
        default:
            json = QJsonValue();
            return Value::nil();
        }
        // Reached only for Scalar::Registered, for which t.type must not be null.
        const TypeInfo* type = t.type;
        switch (type->kind) {
        case TypeKind::Enumeration: {
            // Starts from the second text, or the first if it is the only one. The loop goes on
            // after a match, so the last matching text wins: among A, B_C, D and E_F it picks
            // index 3.
            int pick = type->textCount > 1 ? 1 : 0;
            for (int i = 0; i < type->textCount; ++i) {
                const QString text = QString::fromUtf8(type->texts[i]);
                // Latin-1 and UTF-8 bytes are the same only for plain ASCII. An ã takes one byte
                // in the first and two in the second, so the comparison finds accents.
                if (text.contains(QLatin1Char('_')) || text.toLatin1() != text.toUtf8())
                    pick = i;
            }
            json = QString::fromUtf8(type->texts[pick]);
            return Value::fromEnum(pick);
        }
        case TypeKind::StringAlias:
            return make(TypeRef{Scalar::String, nullptr}, depth, json);
        case TypeKind::Array: {
            if (type->form == ArrayForm::Base64) {
                // The length counts four binary bytes and the five characters of "<?xml"; without
                // it the leading zero byte would end the data at once.
                const QByteArray bytes("\x00\x01\xfe\xff<?xml", 9);
                json =
                    QJsonObject{{QStringLiteral("$base64"), QString::fromLatin1(bytes.toBase64())}};
                return Value::fromBytes(bytes);
            }
            QJsonArray items;
            Value list = Value::list();
            // Two items rather than one, so that repetition and order are compared as well. A list
            // of AnyType stays empty on both sides.
            if (depth < 3 && type->element.scalar != Scalar::AnyType) {
                for (int i = 0; i < 2; ++i) {
                    QJsonValue item;
                    list.append(make(type->element, depth + 1, item));
                    items.append(item);
                }
            }
            // Names the JSON key after the item element: the declared name first, then the
            // registered name of the type, then the scalar's XSD name.
            const QString item = type->itemName ? QString::fromUtf8(type->itemName)
                                 : type->element.scalar == Scalar::Registered
                                     ? m_types.require(type->element.type).xmlName
                                     : QString::fromUtf8(scalarXsdName(type->element.scalar));
            json = QJsonObject{{item, items}};
            return list;
        }
        case TypeKind::Class: {
            TRemotable* obj = type->create();
            // The properties are set through obj after holder has received it, so holder must keep
            // this very object and not a copy.
            Value holder = Value::own(obj);
            QJsonObject o;
            for (int i = 0; i < type->propertyCount; ++i) {
                const PropertyInfo& p = type->properties[i];
                if ((p.flags & Optional) && depth >= 2)
                    continue;
                // These members have no JSON form here, so they are neither set on the object nor
                // given a key.
                if (p.type.scalar == Scalar::AnyType || p.type.scalar == Scalar::XmlDocument)
                    continue;
                QJsonValue sub;
                Value v = make(p.type, depth + 1, sub);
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
};

// Each document/literal port type gets its WSDL file and each of its operations a case holding the
// arguments and our envelope. All cases go to one run of the Python script, whose exit code and
// summary line decide the result.
TEST(ZeepEnvelopes, EveryDocumentLiteralOperationMatchesAnIndependentClient) {
    TransportRegistries r;
    // The directory is deleted with this object, so it has to live until Python has finished
    // reading the files.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const WsdlWriter wsdl(r.invokables, r.types);
    const EnvelopeWriter writer(r.invokables, r.types);
    QJsonArray cases;
    int operations = 0;
    for (const auto* e : r.invokables.entries()) {
        if (!e->isDocument())
            continue;
        const QString portType = QString::fromUtf8(e->info->name);
        const QString path = dir.filePath(portType + QStringLiteral(".wsdl"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(wsdl.write(portType));
        file.close();
        for (int i = 0; i < e->info->operationCount; ++i) {
            const OperationDecl& op = e->info->operations[i];
            // Numbering restarts with each operation, which keeps its strings the same when other
            // operations are added.
            Arguments maker(r.types);
            std::vector<Value> args;
            QJsonObject json;
            for (int k = 0; k < op.paramCount; ++k) {
                QJsonValue j;
                // Arguments go to our writer in declared order but to the JSON by parameter name.
                args.push_back(maker.make(op.params[k].type, 0, j));
                json.insert(QString::fromUtf8(op.params[k].name), j);
            }
            cases.append(QJsonObject{
                {QStringLiteral("name"),
                 QString(portType + QLatin1Char('.') + QString::fromUtf8(op.name))},
                {QStringLiteral("wsdl"), path},
                {QStringLiteral("operation"), QString::fromUtf8(op.name)},
                {QStringLiteral("args"), json},
                {QStringLiteral("envelope"),
                 QString::fromUtf8(writer.request(portType, QString::fromUtf8(op.name), args))}});
            ++operations;
        }
    }
    // The sum is 215, and the check is exact: adding or removing an operation means changing it.
    // The comparison still runs after a mismatch, since this does not end the test.
    EXPECT_EQ(operations, 27 + 101 + 34 + 42 + 11) << "every document/literal operation takes part";
    const QString casesPath = dir.filePath(QStringLiteral("cases.json"));
    QFile file(casesPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(cases).toJson(QJsonDocument::Compact));
    // Needed before Python starts, because file stays in scope and could still hold unwritten
    // data.
    file.close();

    QProcess python;
    // Puts the script's error output into the same text, so a traceback appears in the failure
    // message.
    python.setProcessChannelMode(QProcess::MergedChannels);
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(VELTA_SOAPCAT_ZEEP), casesPath});
    // Allows ten minutes for all cases together; a Python that cannot be started fails here too.
    ASSERT_TRUE(python.waitForFinished(600000));
    const QString output = QString::fromUtf8(python.readAll());
    EXPECT_EQ(python.exitCode(), 0) << qPrintable(output.left(20000));
    // Expects "215 of 215 envelopes match" when the count above holds, so cases skipped by the
    // script are noticed even if it exits with 0. Only the last 2000 characters are printed on
    // failure, to keep the log short.
    EXPECT_TRUE(output.contains(QStringLiteral("%1 of %1 envelopes match").arg(cases.size())))
        << qPrintable(output.right(2000));
}

} // namespace
