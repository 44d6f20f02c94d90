/*
 * Fills two registries with five service units, then lets tests look up types, create instances
 * and turn operation arguments into envelope bytes, with free functions that pick such bytes apart
 * as a DOM. The constructor does the registering, and the methods after it are const and only
 * read. create() goes through type(), so an unknown name fails alike in both, while request()
 * gives the registries to a new writer on each call. bodyOperation() parses with namespaces on,
 * which child() and isNil() rely on because they match by namespace URI.
 */
#include "TransportRegistries.h"

#include "platform/soap/EnvelopeWriter.h"
#include "platform/soap/TRemotable.h"
#include "soap/WSCTe/WSCTe.h"
#include "soap/WSCargas/WSCargas.h"
#include "soap/WSIntegracaoRavex/WSIntegracaoRavex.h"
#include "soap/WSMDFe/WSMDFe.h"
#include "soap/WSNFe/WSNFe.h"

#include <QDomDocument>

#include <gtest/gtest.h>

using namespace platform::soap;

TransportRegistries::TransportRegistries() {
    WSIntegracaoRavex::RegisterUnit(invokables, types);
    WSCargas::RegisterUnit(invokables, types);
    WSNFe::RegisterUnit(invokables, types);
    WSCTe::RegisterUnit(invokables, types);
    WSMDFe::RegisterUnit(invokables, types);
}

const TRemotableTypeRegistry::Entry& TransportRegistries::type(const char* unit,
                                                               const QString& name) const {
    for (const auto* e : types.entries()) {
        // Both unit and name must match, since the units share one registry and a name alone may
        // not tell their types apart.
        if (qstrcmp(e->type->unit, unit) == 0 && e->name == name)
            return *e;
    }
    // ADD_FAILURE records the missing name but lets the test run on; the throw is what stops it,
    // as there is no entry to refer to.
    ADD_FAILURE() << unit << " declares no type " << name.toStdString();
    throw std::runtime_error("unknown type");
}

Value TransportRegistries::create(const char* unit, const QString& name) const {
    const auto& e = type(unit, name);
    if (!e.type->create) {
        ADD_FAILURE() << name.toStdString() << " is not a class";
        throw std::runtime_error("not a class");
    }
    return Value::own(e.type->create());
}

QByteArray TransportRegistries::request(const QString& portType, const QString& operation,
                                        const std::vector<Value>& args) const {
    return EnvelopeWriter(invokables, types).request(portType, operation, args);
}

QDomElement bodyOperation(const QByteArray& envelope) {
    QDomDocument doc;
    // The true switches on namespace processing. Without it localName() is empty and the Body
    // would not be found.
    if (!doc.setContent(envelope, true))
        return {};
    const QDomElement body =
        child(doc.documentElement(), QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/"),
              QStringLiteral("Body"));
    // A missing Body needs no check, because the first child of a null element is null too.
    return body.firstChildElement();
}

QList<QDomElement> childElements(const QDomElement& parent) {
    QList<QDomElement> out;
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        out.append(e);
    return out;
}

QDomElement child(const QDomElement& parent, const QString& ns, const QString& name) {
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.namespaceURI() == ns && e.localName() == name)
            return e;
    }
    return {};
}

bool isNil(const QDomElement& e) {
    return e.attributeNS(QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"),
                         QStringLiteral("nil")) == QLatin1String("true");
}

QString dataContract(const char* name) {
    return QStringLiteral("http://schemas.datacontract.org/2004/07/") + QString::fromUtf8(name);
}
