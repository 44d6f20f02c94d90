/*
 * Binds type descriptions to XML names and looks them up in both directions. m_entries owns the
 * entries and keeps registration order, while m_byType points into it for lookup by description
 * address, so the two must change together. RegisterXSClass and RegisterXSInfo create or update an
 * entry through entryFor(); RegisterExternalPropName adds to an existing one, so the class has to
 * be registered first.
 */
#include "TRemotableTypeRegistry.h"

#include "RegistrationOptions.h"
#include "SoapError.h"

namespace platform::soap {

TRemotableTypeRegistry::TRemotableTypeRegistry() = default;
TRemotableTypeRegistry::~TRemotableTypeRegistry() = default;

TRemotableTypeRegistry& TRemotableTypeRegistry::instance() {
    static TRemotableTypeRegistry registry;
    return registry;
}

TRemotableTypeRegistry::Entry& TRemotableTypeRegistry::entryFor(const TypeInfo& type) {
    if (Entry* e = m_byType.value(&type))
        return *e;
    // The map keeps a raw pointer to the entry, which stays valid because growing the vector moves
    // the unique_ptr and not the Entry.
    m_entries.push_back(std::make_unique<Entry>());
    Entry* e = m_entries.back().get();
    e->type = &type;
    m_byType.insert(&type, e);
    return *e;
}

void TRemotableTypeRegistry::RegisterXSClass(const TypeInfo& cls, const QString& namespaceUri,
                                             const QString& className, const QString& xmlName,
                                             bool notScalar, const QString& inlineOption) {
    // The kind is checked before entryFor(), so a refused call leaves no half-filled entry behind.
    if (cls.kind != TypeKind::Class)
        throw SoapError(
            SoapError::Kind::Contract,
            QStringLiteral("RegisterXSClass: %1 is not a class").arg(QString::fromUtf8(cls.name)));
    Entry& e = entryFor(cls);
    e.namespaceUri = namespaceUri;
    e.name = className;
    e.xmlName = xmlName.isEmpty() ? className : xmlName;
    e.classRegistration = true;
    e.notScalar = notScalar;
    e.inlineOption = inlineOption;
}

void TRemotableTypeRegistry::RegisterXSInfo(const TypeInfo& type, const QString& namespaceUri,
                                            const QString& typeName, const QString& xmlName) {
    if (type.kind == TypeKind::Class)
        throw SoapError(
            SoapError::Kind::Contract,
            QStringLiteral("RegisterXSInfo: %1 is a class").arg(QString::fromUtf8(type.name)));
    // Updating an existing entry keeps its place in the order; notScalar and inlineOption are not
    // touched here.
    Entry& e = entryFor(type);
    e.namespaceUri = namespaceUri;
    e.name = typeName;
    e.xmlName = xmlName.isEmpty() ? typeName : xmlName;
    e.classRegistration = false;
}

void TRemotableTypeRegistry::RegisterExternalPropName(const TypeInfo& cls, const QString& property,
                                                      const QString& options) {
    // Looks the class up without entryFor(), which would silently create an entry lacking a
    // namespace and name.
    Entry* e = m_byType.value(&cls);
    if (!e)
        throw SoapError(SoapError::Kind::Contract,
                        QStringLiteral("RegisterExternalPropName: class %1 is not registered")
                            .arg(QString::fromUtf8(cls.name)));
    bool known = false;
    for (int i = 0; i < cls.propertyCount; ++i)
        known = known || property == QLatin1String(cls.properties[i].name);
    if (!known)
        throw SoapError(SoapError::Kind::Contract,
                        QStringLiteral("RegisterExternalPropName: %1 has no property %2")
                            .arg(QString::fromUtf8(cls.name), property));
    // Parsed only to reject malformed text before it is stored; externalItemName() parses the
    // stored text when asked.
    RegistrationOptions::parse(options);
    for (auto& p : e->externalPropNames)
        if (p.first == property) {
            // A repeated call for a property replaces its option text, so each property appears
            // once.
            p.second = options;
            return;
        }
    e->externalPropNames.append({property, options});
}

const QList<const TRemotableTypeRegistry::Entry*> TRemotableTypeRegistry::entries() const {
    QList<const Entry*> out;
    out.reserve(qsizetype(m_entries.size()));
    for (const auto& e : m_entries)
        out.append(e.get());
    return out;
}

const TRemotableTypeRegistry::Entry* TRemotableTypeRegistry::find(const TypeInfo* type) const {
    // A null type gives null, since entryFor() inserts only addresses of real objects.
    return m_byType.value(type);
}

const TRemotableTypeRegistry::Entry& TRemotableTypeRegistry::require(const TypeInfo* type) const {
    const Entry* e = find(type);
    if (!e)
        throw SoapError(SoapError::Kind::Contract,
                        QStringLiteral("type %1 is not registered")
                            .arg(type ? QString::fromUtf8(type->name) : QStringLiteral("(null)")));
    return *e;
}

QList<const TRemotableTypeRegistry::Entry*>
TRemotableTypeRegistry::findXml(const QString& namespaceUri, const QString& xmlName) const {
    // Several types may share a namespace and XML name, for example a complex type and an element
    // class, so the matches come back as a list.
    QList<const Entry*> out;
    for (const auto& e : m_entries)
        if (e->namespaceUri == namespaceUri && e->xmlName == xmlName)
            out.append(e.get());
    return out;
}

QString TRemotableTypeRegistry::externalItemName(const TypeInfo* cls,
                                                 const QString& property) const {
    const Entry* e = find(cls);
    if (!e)
        return {};
    for (const auto& p : e->externalPropNames)
        if (p.first == property)
            return RegistrationOptions::parse(p.second).value(QStringLiteral("ArrayItemName"));
    return {};
}

void TRemotableTypeRegistry::clear() {
    // The index is emptied before the entries it points to are destroyed.
    m_byType.clear();
    m_entries.clear();
}

} // namespace platform::soap
