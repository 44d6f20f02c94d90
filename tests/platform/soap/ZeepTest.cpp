// Every document/literal operation's envelope of the test unit, compared with what an
// independent client (zeep, from our exported WSDL, offline) builds for the same arguments.
#include "SoapTestSupport.h"
#include "ZeepHarness.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(ZeepOracle, DocumentLiteralEnvelopesMatchAnIndependentClient) {
    SoapRegistries r;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    zeepharness::Samples samples;
    samples.stringPattern = QStringLiteral("t%1 ç<&>");
    samples.intValue = samples.shortValue = samples.unsignedByteValue = 7;
    samples.decimal = QStringLiteral("-12.50");
    samples.bytes = QByteArray("\x00\x01\xfe"
                               "AB",
                               5);
    samples.arrayItems = 1;
    const zeepharness::Outcome o =
        zeepharness::compareDocumentLiteral(r.invokables, r.types, samples, dir.path());
    ASSERT_GE(o.operations, 11) << "every document/literal operation takes part";
    EXPECT_EQ(o.exitCode, 0) << qPrintable(o.output);
    EXPECT_TRUE(o.output.contains(QStringLiteral("%1 of %1 envelopes match").arg(o.operations)))
        << qPrintable(o.output);
}

} // namespace
