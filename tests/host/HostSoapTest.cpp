// velta-host soap: the module's SOAP contracts listed, exported and shown without a display.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs the host's soap command as a child process and checks its three uses: the tab-separated
// list, the WSDL export and the printed envelope. runSoap keeps stdout and stderr apart, because
// the results are read from the first and the reasons for a failure from the second. The tests
// look for chosen port types and fragments instead of comparing the whole output, so other
// contracts can be added without changing them.
struct SoapRun {
    int exitCode;
    QString out;
    QString err;
};

SoapRun runSoap(const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM")); // the command must not need one
    env.remove(QStringLiteral("DISPLAY"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VELTA_HOST_PATH), QStringList{QStringLiteral("soap")} + args);
    p.waitForFinished(120000);
    // An exit code means nothing after a crash, so a crash becomes -1, which no test expects.
    return {p.exitStatus() == QProcess::CrashExit ? -1 : p.exitCode(),
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

TEST(HostSoap, ListsThePortTypesTheModuleRegistersAtLoad) {
    const SoapRun r = runSoap({QStringLiteral("--list")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList portTypes;
    for (const QString& l : lines) {
        // Seven tabs make eight columns; the port type is the second, which section() counts as
        // index 1.
        EXPECT_EQ(l.count(QLatin1Char('\t')), 7) << l.toStdString();
        portTypes << l.section(QLatin1Char('\t'), 1, 1);
    }
    // The small services keep their relative order among all port types.
    QStringList small;
    // Walks the list in the order printed and keeps just the seven names, so port types in between
    // do not matter. A name that is missing, repeated or out of place makes the comparison below
    // fail.
    for (const QString& p : portTypes)
        if (QStringList{QStringLiteral("ISDMCep"), QStringLiteral("LeitorCarnesWS"),
                        QStringLiteral("InvoiceCareServicesSoap"), QStringLiteral("ISDM"),
                        QStringLiteral("VisiLog_Rotas_PRO_WSSoap"),
                        QStringLiteral("WSTransacional"), QStringLiteral("ATMWebSvrPortType")}
                .contains(p))
            small << p;
    EXPECT_EQ(small,
              (QStringList{QStringLiteral("ISDMCep"), QStringLiteral("LeitorCarnesWS"),
                           QStringLiteral("InvoiceCareServicesSoap"), QStringLiteral("ISDM"),
                           QStringLiteral("VisiLog_Rotas_PRO_WSSoap"),
                           QStringLiteral("WSTransacional"), QStringLiteral("ATMWebSvrPortType")}));
    // Compares a whole line, not a part of one: a change in any of its eight columns fails here.
    EXPECT_TRUE(lines.contains(QStringLiteral("WS_PamCard\tWSTransacional\t1\t2\t0\t0\t1\t0")));
}

TEST(HostSoap, WritesWsdlAndShowsEnvelopes) {
    QTemporaryDir dir;
    SoapRun r = runSoap({QStringLiteral("--wsdl"), dir.path()});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Each exported file is named after its port type, not after the service that the list prints
    // in the first column.
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("ATMWebSvrPortType.wsdl"))));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("WSTransacional.wsdl"))));
    r = runSoap({QStringLiteral("--envelope"), QStringLiteral("ATMWebSvrPortType"),
                 QStringLiteral("averbaCTe")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The declaration must be the very first output, so nothing else may be printed to stdout
    // before the envelope.
    EXPECT_TRUE(r.out.startsWith(QLatin1String("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>")));
    EXPECT_TRUE(r.out.contains(QLatin1String("<xmlCTe xsi:type=\"xsd:string\"/>")));
    // An envelope needs a port type and an operation; with the operation left out, the command has
    // to answer with its usage and exit 2.
    r = runSoap({QStringLiteral("--envelope"), QStringLiteral("ATMWebSvrPortType")});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains(QLatin1String("usage")));
}

} // namespace
