// The soap command of the host program over the module's registrations.
#include "SoapTestSupport.h"

#include "platform/soap/SoapCli.h"
#include "soap/SoapUnits.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform::soap;

namespace {

// Registers the module's units before each test and takes them off again afterwards, since the
// registries are shared by the whole process. run() captures both output streams and returns the
// exit code.
class Cli : public ::testing::Test {
protected:
    void SetUp() override { soapunits::initialization(); }
    void TearDown() override { soapunits::finalization(); }
    int run(const QStringList& args) {
        // Each run starts with empty texts, so a test that calls run() several times checks the
        // output of the latest call only.
        out.clear();
        err.clear();
        QTextStream o(&out), e(&err);
        SoapCli cli(TInvokableClassRegistry::instance(), TRemotableTypeRegistry::instance());
        return cli.run(args, o, e);
    }
    QString out, err;
};

TEST_F(Cli, ListsPortTypesInRegistrationOrderWithTheirUnitsCounts) {
    ASSERT_EQ(run({QStringLiteral("--list")}), 0);
    const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The process registries may hold more (other tests register units twice at most once);
    // the module's own lines come in unit order.
    const QStringList expected = strings({
        "WS_CEP\tISDMCep\t9\t1\t0\t0\t1\t0",
        "WSIntegracaoSafeTrace\tLeitorCarnesWS\t1\t0\t0\t0\t0\t0",
        "InvoiceCareServices1\tInvoiceCareServicesSoap\t2\t0\t0\t0\t0\t2",
        "WS_MDE\tISDM\t9\t1\t0\t0\t1\t0",
        "U_RoterizacaoVisilogWS\tVisiLog_Rotas_PRO_WSSoap\t3\t0\t0\t0\t0\t0",
        "WS_PamCard\tWSTransacional\t1\t2\t0\t0\t1\t0",
        "U_AverbacaoSeguroATM\tATMWebSvrPortType\t7\t0\t0\t0\t0\t0",
    });
    // The first pass takes any line starting with "WS_PamCard", whatever its counts, so a second
    // or different line for that unit makes the number of lines wrong. The second pass takes exact
    // matches only and checks their order.
    QStringList ours;
    for (const QString& l : lines)
        if (expected.contains(l) || l.startsWith(QLatin1String("WS_PamCard")))
            ours << l;
    EXPECT_EQ(ours.size(), expected.size()) << qPrintable(out);
    QStringList inOrder;
    for (const QString& l : lines)
        if (expected.contains(l))
            inOrder << l;
    EXPECT_EQ(inOrder, expected) << qPrintable(out);
}

TEST_F(Cli, WritesOneWsdlPerPortType) {
    QTemporaryDir dir;
    // The "out" folder does not exist yet, so the command has to create it.
    ASSERT_EQ(run({QStringLiteral("--wsdl"), dir.path() + QStringLiteral("/out")}), 0)
        << qPrintable(err);
    const QStringList files = QDir(dir.path() + QStringLiteral("/out"))
                                  .entryList({QStringLiteral("*.wsdl")}, QDir::Files, QDir::Name);
    EXPECT_TRUE(files.contains(QStringLiteral("ISDMCep.wsdl")));
    EXPECT_TRUE(files.contains(QStringLiteral("ATMWebSvrPortType.wsdl")));
    // The number is compared with the registry itself, as other tests may have added port types to
    // it.
    EXPECT_EQ(files.size(), TInvokableClassRegistry::instance().entries().size());
}

TEST_F(Cli, PrintsTheEnvelopeOfAnEmptyCall) {
    ASSERT_EQ(run({QStringLiteral("--envelope"), QStringLiteral("InvoiceCareServicesSoap"),
                   QStringLiteral("ObterListagemNFe")}),
              0);
    EXPECT_TRUE(out.contains(QLatin1String("<NS1:ObterListagemNFe>"))) << qPrintable(out);
    // No argument values are given, so the element carries its initial value, 0.
    EXPECT_TRUE(out.contains(QLatin1String("<NS1:tipoNfe>0</NS1:tipoNfe>"))) << qPrintable(out);
    // The exit codes differ by cause: 1 for a port type that is not registered and 2 for an option
    // the command does not know.
    EXPECT_EQ(run({QStringLiteral("--envelope"), QStringLiteral("Nada"), QStringLiteral("x")}), 1);
    EXPECT_TRUE(err.contains(QLatin1String("no port type Nada")));
    EXPECT_EQ(run({QStringLiteral("--bogus")}), 2);
}

} // namespace
