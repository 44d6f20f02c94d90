// Reading SOAP answers of 1, 4 and 16 MB in three shapes, beside a bare QXmlStreamReader pass
// over the same bytes: peak memory (resident set of a process that runs one case alone) and
// time, and their ratios.
//   bench_soap_response [--sizes 1,4,16]
// Shapes, all answers of the postal-code lookup (rpc/encoded):
//   items     - a valid answer: postal-code structs whose fields are empty elements;
//   longns    - the same items with every element in one 4,000-character namespace;
//   attrs     - one element carrying attributes until the size is reached.
#include "platform/soap/ResponseReader.h"
#include "platform/soap/SoapError.h"
#include "platform/soap/TInvokableClassRegistry.h"
#include "platform/soap/TRemotableTypeRegistry.h"
#include "soap/WS_CEP/WS_CEP.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QStringList>
#include <QXmlStreamReader>

#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform::soap;

namespace {

QByteArray answer(const QByteArray& shape, qint64 bytes) {
    const QByteArray head =
        "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\"";
    QByteArray xml;
    xml.reserve(bytes + 8192);
    if (shape == "attrs") {
        xml = head + "><SOAP-ENV:Body><NS1:ConsultaCepResponse xmlns:NS1=\"urn:U_SDM-ISDMCep\">"
                     "<return";
        for (int i = 0; xml.size() < bytes; ++i)
            xml += " a" + QByteArray::number(i) + "=\"\"";
        return xml + "/></NS1:ConsultaCepResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>";
    }
    const bool longNs = shape == "longns";
    const QByteArray p = longNs ? "L:" : "";
    xml = head;
    if (longNs)
        xml += " xmlns:L=\"urn:" + QByteArray(4000, 'n') + "\"";
    xml += "><SOAP-ENV:Body><NS1:ConsultaCepResponse xmlns:NS1=\"urn:U_SDM-ISDMCep\"><return>";
    const QByteArray item = "<" + p + "item><" + p + "cod_munic/><" + p + "cep/><" + p +
                            "endereco/><" + p + "uf/><" + p + "nome_munic/><" + p + "bairro/></" +
                            p + "item>";
    while (xml.size() < bytes)
        xml += item;
    return xml + "</return></NS1:ConsultaCepResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

struct Outcome {
    double seconds = 0;
    char what[120] = {};
};

Outcome runBare(const QByteArray& xml) {
    Outcome o;
    QElapsedTimer t;
    t.start();
    QXmlStreamReader r(xml);
    qint64 elements = 0;
    while (!r.atEnd())
        if (r.readNext() == QXmlStreamReader::StartElement)
            ++elements;
    o.seconds = t.nsecsElapsed() / 1e9;
    std::snprintf(o.what, sizeof o.what, "%lld elements%s", elements,
                  r.hasError() ? ", error" : "");
    return o;
}

Outcome runReader(const QByteArray& xml) {
    TInvokableClassRegistry invokables;
    TRemotableTypeRegistry types;
    WS_CEP::RegisterUnit(invokables, types);
    Outcome o;
    QElapsedTimer t;
    t.start();
    ResponseReader reader(invokables, types);
    XmlTree::Limits limits;
    limits.maxBytes = 64 * 1024 * 1024;
    reader.setLimits(limits);
    try {
        SoapResponse resp =
            reader.read(QStringLiteral("ISDMCep"), QStringLiteral("ConsultaCep"), xml);
        std::snprintf(o.what, sizeof o.what, "read %zu items", resp.result.items().size());
    } catch (const SoapError& e) {
        std::snprintf(o.what, sizeof o.what, "refused: %.90s", qPrintable(e.message()));
    }
    o.seconds = t.nsecsElapsed() / 1e9;
    return o;
}

struct Measured {
    Outcome outcome;
    double peakMb = 0;
};

// One case in a child process of its own, so that its peak is its own.
Measured measure(const QByteArray& shape, qint64 bytes, bool bare) {
    int fds[2];
    if (pipe(fds) != 0)
        std::abort();
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const QByteArray xml = answer(shape, bytes);
        const Outcome o = bare ? runBare(xml) : runReader(xml);
        if (write(fds[1], &o, sizeof o) != sizeof o)
            _exit(2);
        _exit(0);
    }
    close(fds[1]);
    Measured m;
    if (read(fds[0], &m.outcome, sizeof m.outcome) != sizeof m.outcome)
        std::snprintf(m.outcome.what, sizeof m.outcome.what, "the case died");
    close(fds[0]);
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    m.peakMb = usage.ru_maxrss / 1024.0;
    return m;
}

} // namespace

int main(int argc, char** argv) {
    QList<int> sizes{1, 4, 16};
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--sizes") == 0) {
            sizes.clear();
            for (const QByteArray& s : QByteArray(argv[i + 1]).split(','))
                sizes.append(s.toInt());
        }
    std::printf("| shape | MB | reader: peak MB, s | bare QXmlStreamReader: peak MB, s | "
                "ratio memory | ratio time | reader's outcome |\n|---|---|---|---|---|---|---|\n");
    for (const QByteArray shape : {QByteArray("items"), QByteArray("longns"), QByteArray("attrs")})
        for (const int mb : sizes) {
            const qint64 bytes = qint64(mb) * 1024 * 1024;
            const Measured ours = measure(shape, bytes, false);
            // The bare reader's own handling of one element's attributes is quadratic: past
            // 1 MB of attributes it runs for minutes, so that side stops there.
            const bool bareFeasible = shape != "attrs" || mb <= 1;
            const Measured bare = bareFeasible ? measure(shape, bytes, true) : Measured{};
            if (bareFeasible)
                std::printf("| %s | %d | %.1f, %.3f | %.1f, %.3f | %.2f | %.2f | %s |\n",
                            shape.constData(), mb, ours.peakMb, ours.outcome.seconds, bare.peakMb,
                            bare.outcome.seconds, ours.peakMb / bare.peakMb,
                            ours.outcome.seconds / bare.outcome.seconds, ours.outcome.what);
            else
                std::printf("| %s | %d | %.1f, %.3f | not run | | | %s |\n", shape.constData(), mb,
                            ours.peakMb, ours.outcome.seconds, ours.outcome.what);
            std::fflush(stdout);
        }
    return 0;
}
