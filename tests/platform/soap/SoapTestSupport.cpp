#include "SoapTestSupport.h"

#include "SoapTestUnit.h"
#include "soap/InvoiceCareServices1/InvoiceCareServices1.h"
#include "soap/U_AverbacaoSeguroATM/U_AverbacaoSeguroATM.h"
#include "soap/U_RoterizacaoVisilogWS/U_RoterizacaoVisilogWS.h"
#include "soap/WSIntegracaoSafeTrace/WSIntegracaoSafeTrace.h"
#include "soap/WS_CEP/WS_CEP.h"
#include "soap/WS_MDE/WS_MDE.h"
#include "soap/WS_PamCard/WS_PamCard.h"

#include <QStringList>
#include <QXmlStreamReader>

#include <algorithm>

SoapRegistries::SoapRegistries() {
    WS_CEP::RegisterUnit(invokables, types);
    WSIntegracaoSafeTrace::RegisterUnit(invokables, types);
    InvoiceCareServices1::RegisterUnit(invokables, types);
    WS_MDE::RegisterUnit(invokables, types);
    U_RoterizacaoVisilogWS::RegisterUnit(invokables, types);
    WS_PamCard::RegisterUnit(invokables, types);
    U_AverbacaoSeguroATM::RegisterUnit(invokables, types);
    SoapTestUnit::RegisterUnit(invokables, types);
}

namespace {

QString canonical(QXmlStreamReader& r, bool bodyOnly) {
    QStringList lines;
    int depth = 0;
    int base = bodyOnly ? -1 : 0; // depth of the first element shown
    QString text;
    const auto shown = [&] { return base >= 0 && depth >= base; };
    // Text stands at the indentation of the element that holds it.
    const auto indent = [&] { return QString((depth - base) * 2, QLatin1Char(' ')); };
    const auto flushText = [&] {
        if (shown() && !text.trimmed().isEmpty())
            lines.append(QString((depth - 1 - base) * 2, QLatin1Char(' ')) +
                         QStringLiteral("text: ") + text);
        text.clear();
    };
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            flushText();
            if (base < 0 && r.name() == QLatin1String("Body") &&
                r.namespaceUri() == QLatin1String("http://schemas.xmlsoap.org/soap/envelope/")) {
                base = depth + 1;
                ++depth;
                continue;
            }
            if (shown()) {
                QStringList attrs;
                for (const auto& a : r.attributes())
                    attrs.append(QStringLiteral("{%1}%2=%3")
                                     .arg(a.namespaceUri().toString(), a.name().toString(),
                                          a.value().toString()));
                std::sort(attrs.begin(), attrs.end());
                lines.append(indent() + QStringLiteral("{%1}%2 %3")
                                            .arg(r.namespaceUri().toString(), r.name().toString(),
                                                 attrs.join(QLatin1Char(' '))));
            }
            ++depth;
        } else if (r.isEndElement()) {
            flushText();
            --depth;
            if (bodyOnly && base >= 0 && depth == base)
                break; // the first element of the Body is complete
        } else if (r.isCharacters()) {
            text += r.text();
        }
    }
    if (r.hasError())
        return QStringLiteral("XML error: ") + r.errorString();
    return lines.join(QLatin1Char('\n'));
}

} // namespace

QString canonicalXml(const QByteArray& xml) {
    QXmlStreamReader r(xml);
    return canonical(r, false);
}

QString canonicalBody(const QByteArray& envelope) {
    QXmlStreamReader r(envelope);
    return canonical(r, true);
}

QStringList strings(std::initializer_list<const char*> items) {
    QStringList out;
    for (const char* s : items)
        out << QString::fromUtf8(s);
    return out;
}
