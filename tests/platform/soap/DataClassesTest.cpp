// The data-class pattern: optional flags, what gets written, ownership and destruction order.
#include "SoapTestSupport.h"
#include "SoapTestUnit.h"

#include "platform/soap/EnvelopeWriter.h"
#include "platform/soap/TXSDecimal.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace platform::soap;
using SoapTestUnit::Child;
using SoapTestUnit::Holder;

namespace {

// Records its destruction and whether the owner's field still pointed at it by then.
QStringList g_log;

// A child that writes its name to g_log when it is destroyed, with " (still held)" added if its
// owner still refers to it. The tests clear the log before they use it.
class TrackedChild : public Child {
public:
    TrackedChild(QString name, const Holder* owner) : m_name(std::move(name)), m_owner(owner) {}
    ~TrackedChild() override {
        bool stillHeld = false;
        // The owner is read while its own destructor may be running, which works only while its
        // fields are still alive. A child without an owner skips the check.
        if (m_owner) {
            stillHeld = m_owner->First() == this || m_owner->Last() == this ||
                        m_owner->Items().contains(const_cast<TrackedChild*>(this));
        }
        g_log << m_name + (stillHeld ? QStringLiteral(" (still held)") : QString());
    }

private:
    QString m_name;
    const Holder* m_owner;
};

// Writes a whole request with the given object as its first argument and returns just the lines
// for that object's children, so tests can compare them as text.
QString pedidoBody(const Holder* pedido) {
    SoapRegistries r;
    std::vector<Value> args;
    // The object is lent and stays the caller's, which lets tests pass a Holder on the stack; the
    // decimal below is handed over to its Value.
    args.push_back(Value::borrow(pedido));
    args.push_back(Value::fromEnum(0));
    args.push_back(Value::own(new TXSDecimal(QStringLiteral("1"))));
    args.push_back(Value::fromString(QStringLiteral("c")));
    args.push_back(Value::fromInt(1));
    const QByteArray xml =
        EnvelopeWriter(r.invokables, r.types)
            .request(QStringLiteral("ITeste"), QStringLiteral("EnviarPedido"), args);
    // Only the lines of the pedido element's children.
    const QStringList lines = canonicalBody(xml).split(QLatin1Char('\n'));
    QStringList inside;
    bool in = false;
    for (const QString& l : lines) {
        // Lines indented by exactly two spaces in this namespace are the call's parameters. The
        // one for pedido turns collecting on and the next parameter turns it off; neither line is
        // itself kept.
        if (l.startsWith(QLatin1String("  {http://tempuri.org/}"))) {
            in = l.startsWith(QLatin1String("  {http://tempuri.org/}pedido"));
            continue;
        }
        // The indentation is removed so that the expected texts do not depend on how deep the
        // element lies.
        if (in)
            inside << QString(l).remove(QRegularExpression(QStringLiteral("^ +")));
    }
    return inside.join(QLatin1Char('\n'));
}

const QString kNs = QStringLiteral("{http://schemas.datacontract.org/2004/07/Teste.Pedidos}");

TEST(DataClasses, NewInstanceIsEmptyAndUnassigned) {
    Holder h;
    EXPECT_EQ(h.First(), nullptr);
    EXPECT_FALSE(h.First_Specified());
    EXPECT_EQ(h.Quantidade(), 0);
    EXPECT_FALSE(h.Flag_Specified());
    // A nillable number starts at 0 and not at nil, so it is written as a value until nil is set.
    EXPECT_EQ(h.Anulavel(), std::optional<qint32>(0));
    EXPECT_TRUE(h.Nome().isNull());
}

TEST(DataClasses, UnassignedOptionalsAreLeftOutRequiredAreWritten) {
    Holder h;
    // Only the required elements, with their initial values.
    EXPECT_EQ(pedidoBody(&h), kNs + QStringLiteral("Quantidade \ntext: 0\n") + kNs +
                                  QStringLiteral("Obrigatorio \n") + kNs +
                                  QStringLiteral("Anulavel \ntext: 0"));
}

TEST(DataClasses, AssignedEmptyZeroAndNilAreWritten) {
    Holder h;
    // Each setter call marks its field as assigned whatever the value is, so the empty text,
    // false, 0 and the null pointer are written although they equal or resemble the initial state.
    h.setNome(QStringLiteral(""));
    h.setFlag(false);
    h.setPeso(0);
    h.setFirst(nullptr);
    h.setAnulavel(std::nullopt);
    EXPECT_TRUE(h.Nome_Specified());
    EXPECT_TRUE(h.First_Specified());
    const QString body = pedidoBody(&h);
    const QString nil = QStringLiteral("{http://www.w3.org/2001/XMLSchema-instance}nil=true");
    EXPECT_TRUE(body.contains(kNs + QStringLiteral("First ") + nil)) << qPrintable(body);
    EXPECT_TRUE(body.contains(kNs + QStringLiteral("Flag \ntext: false"))) << qPrintable(body);
    EXPECT_TRUE(body.contains(kNs + QStringLiteral("Nome \n"))) << qPrintable(body);
    EXPECT_TRUE(body.contains(kNs + QStringLiteral("Peso \ntext: 0"))) << qPrintable(body);
    EXPECT_TRUE(body.contains(kNs + QStringLiteral("Anulavel ") + nil)) << qPrintable(body);
    // A null string in a nillable element is nil; an empty one is an empty element.
    h.setNome(QString());
    EXPECT_TRUE(pedidoBody(&h).contains(kNs + QStringLiteral("Nome ") + nil));
}

TEST(DataClasses, ElementsKeepTheRegisteredOrder) {
    Holder h;
    // The fields are set in another order than they are registered, and the required ones are not
    // set at all, so the expected list can only come from the registration.
    h.setLongo(5);
    h.setNome(QStringLiteral("n"));
    h.setValor(new TXSDecimal(QStringLiteral("-0.50")));
    QStringList names;
    for (const QString& l : pedidoBody(&h).split(QLatin1Char('\n')))
        if (l.startsWith(kNs))
            names << l.mid(kNs.size()).section(QLatin1Char(' '), 0, 0);
    EXPECT_EQ(names,
              (strings({"Valor", "Quantidade", "Nome", "Obrigatorio", "Anulavel", "Longo"})));
}

TEST(DataClasses, DestructionInDeclarationOrderItemByItem) {
    g_log.clear();
    auto* h = new Holder;
    // The children are assigned last, items, first, but are expected to go first, items, last: the
    // order of destruction does not depend on the order of assignment. The names come without "
    // (still held)", so the holder has to let go of each child before it deletes it.
    h->setLast(new TrackedChild(QStringLiteral("last"), h));
    h->setItems({new TrackedChild(QStringLiteral("item0"), h),
                 new TrackedChild(QStringLiteral("item1"), h)});
    h->setFirst(new TrackedChild(QStringLiteral("first"), h));
    delete h;
    EXPECT_EQ(g_log, (strings({"first", "item0", "item1", "last"})));
}

TEST(DataClasses, ReplacingThroughTheSetterLeavesTheEarlierObjectAlive) {
    g_log.clear();
    auto* h = new Holder;
    // No owner is given because this child outlives the holder, and its destructor would otherwise
    // read an object that is already gone.
    auto* earlier = new TrackedChild(QStringLiteral("earlier"), nullptr);
    h->setFirst(earlier);
    h->setFirst(new TrackedChild(QStringLiteral("later"), nullptr));
    delete h;
    EXPECT_EQ(g_log, (strings({"later"})));
    // The setter does not delete the object it replaces, so whoever replaces one has to delete it.
    delete earlier;
    EXPECT_EQ(g_log, (strings({"later", "earlier"})));
}

TEST(DataClasses, DecimalsKeepTheirExactText) {
    struct Case {
        const char* text;
        bool ok;
    };
    // The value with 20 decimals has more digits than a double can hold, so it comes back
    // unchanged only if the text itself is kept. An exponent, a decimal comma, spaces and a sign
    // without digits are all refused.
    const Case cases[] = {{"0", true},      {"-0.50", true}, {"+12.345678901234567890", true},
                          {".5", true},     {"5.", true},    {"1e5", false},
                          {"1,5", false},   {"", false},     {" 1", false},
                          {"1.2.3", false}, {"NaN", false},  {"-", false}};
    for (const Case& c : cases) {
        const QString t = QString::fromUtf8(c.text);
        EXPECT_EQ(TXSDecimal::isLexical(t), c.ok) << c.text;
        TXSDecimal d;
        if (c.ok) {
            d.setDecimalString(t);
            EXPECT_EQ(d.DecimalString(), t);
        } else {
            EXPECT_THROW(d.setDecimalString(t), std::exception) << c.text;
            EXPECT_EQ(d.DecimalString(), QStringLiteral("0")) << "unchanged after a refusal";
        }
    }
}

TEST(DataClasses, DateTimesRoundTrip) {
    const char* texts[] = {"2024-02-29T23:59:59", "2024-01-02T03:04:05.120Z",
                           "1999-12-31T00:00:00-03:00", "2024-01-02T03:04:05+05:30"};
    for (const char* t : texts) {
        TXSDateTime d;
        d.XSToNative(QString::fromUtf8(t));
        const QString back = d.NativeToXS();
        TXSDateTime again;
        again.XSToNative(back);
        // The moments are compared and not the texts, so the written form may differ from the one
        // read as long as it means the same.
        EXPECT_EQ(again.AsDateTime(), d.AsDateTime()) << t;
    }
    TXSDateTime d;
    d.XSToNative(QStringLiteral("2024-01-02T03:04:05.120Z"));
    EXPECT_EQ(d.NativeToXS(), QStringLiteral("2024-01-02T03:04:05.120Z"));
    // The refused texts are a 29 February in a year that is not a leap year, a space in place of
    // the "T", a missing time, plain rubbish, hour 25 and an offset beyond the 14 hours that XML
    // Schema allows.
    for (const char* bad : {"2023-02-29T00:00:00", "2024-01-02 03:04:05", "2024-01-02", "x",
                            "2024-01-02T25:00:00", "2024-01-02T03:04:05+15:00"}) {
        TXSDateTime x;
        EXPECT_THROW(x.XSToNative(QString::fromUtf8(bad)), std::exception) << bad;
    }
}

TEST(DataClasses, EnumerationTextsAreExact) {
    const TypeInfo& e = SoapTestUnit::Situacao_Info;
    ASSERT_EQ(e.textCount, 3);
    EXPECT_EQ(QString::fromUtf8(e.texts[1]), QStringLiteral("Em_Análise"));
    EXPECT_EQ(QString::fromUtf8(e.texts[2]), QStringLiteral("Poupança"));
    Holder h;
    // The enumerator is spelled without the cedilla, so the accented text in the envelope has to
    // come from the table of texts and not from the C++ name.
    h.setSituacao(SoapTestUnit::Situacao::Poupanca);
    EXPECT_TRUE(pedidoBody(&h).contains(QStringLiteral("text: Poupança")));
}

} // namespace
