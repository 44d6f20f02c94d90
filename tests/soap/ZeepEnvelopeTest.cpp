// Every document/literal operation of the route-tracking and transport-management port types:
// our request envelope against the one zeep (an independent client, offline) builds from our
// exported WSDL with the same arguments.
#include "TransportRegistries.h"

#include "tests/platform/soap/ZeepHarness.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(ZeepEnvelopes, EveryDocumentLiteralOperationMatchesAnIndependentClient) {
    TransportRegistries r;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Values where a writer most often slips: signs, the top of an unsigned byte, trailing
    // zeros of a decimal, an accent beside markup, bytes that look like XML.
    zeepharness::Samples samples;
    samples.stringPattern = QString::fromUtf8("s%1 \xc3\xa7\xc3\xa3<&>");
    samples.intValue = -42;
    samples.shortValue = -7;
    samples.unsignedByteValue = 200;
    samples.decimal = QStringLiteral("-1234567.0050");
    samples.bytes = QByteArray("\x00\x01\xfe\xff<?xml", 9);
    samples.arrayItems = 2;
    samples.awkwardEnumTexts = true;
    const zeepharness::Outcome o =
        zeepharness::compareDocumentLiteral(r.invokables, r.types, samples, dir.path());
    EXPECT_EQ(o.operations, 27 + 101 + 34 + 42 + 11)
        << "every document/literal operation takes part";
    EXPECT_EQ(o.exitCode, 0) << qPrintable(o.output.left(20000));
    EXPECT_TRUE(o.output.contains(QStringLiteral("%1 of %1 envelopes match").arg(o.operations)))
        << qPrintable(o.output.right(2000));
}

} // namespace
