#pragma once

// The independent-client check shared by the SOAP test suites: every document/literal
// operation of a set of registries is written by our envelope writer and, from our exported
// WSDL, by zeep (python3-zeep, offline) with the same arguments; the two must agree element for
// element. Each suite keeps its own sample values, chosen for what it covers.
#include "platform/soap/TInvokableClassRegistry.h"
#include "platform/soap/TRemotableTypeRegistry.h"

#include <QByteArray>
#include <QString>

namespace zeepharness {

/// The values every argument of a kind is filled with.
struct Samples {
    QString stringPattern; ///< "%1" becomes a running number, so strings differ
    int intValue = 0;      ///< int and long
    int shortValue = 0;
    int unsignedByteValue = 0;
    QString decimal; ///< xs:decimal text
    QByteArray bytes;
    int arrayItems = 1; ///< items in each array, to a few levels
    /// Enumerations take the text most likely to be mangled (an underscore or accent) rather
    /// than the second one.
    bool awkwardEnumTexts = false;
};

/// What the comparison found: the number of operations compared, the script's exit status and
/// its output ("N of N envelopes match" when all agree).
struct Outcome {
    int operations = 0;
    int exitCode = -1;
    QString output;
};

/// Writes the WSDLs and the cases into `dir` and runs the comparison. A failure to start or
/// finish the script shows as exitCode -1 with the reason in output.
Outcome compareDocumentLiteral(const platform::soap::TInvokableClassRegistry& invokables,
                               const platform::soap::TRemotableTypeRegistry& types,
                               const Samples& samples, const QString& dir);

} // namespace zeepharness
