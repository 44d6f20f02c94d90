#pragma once

#include "SoapTypeInfo.h"

#include <QList>
#include <QMap>
#include <QString>

#include <memory>

namespace platform::soap {

/// The data-type registry: binds every data class, array, enumeration and string alias to its
/// namespace and XML name. Entries keep their registration order.
class TRemotableTypeRegistry {
public:
    struct Entry {
        const TypeInfo* type = nullptr;
        QString namespaceUri;
        QString name;                   ///< class or type name as registered
        QString xmlName;                ///< the XML name (the name when registered empty)
        bool classRegistration = false; ///< RegisterXSClass (else RegisterXSInfo)
        bool notScalar = true;
        QString inlineOption;
        /// RegisterExternalPropName calls: property -> option text, in call order.
        QList<QPair<QString, QString>> externalPropNames;
    };

    TRemotableTypeRegistry();
    ~TRemotableTypeRegistry();
    TRemotableTypeRegistry(const TRemotableTypeRegistry&) = delete;
    TRemotableTypeRegistry& operator=(const TRemotableTypeRegistry&) = delete;

    /// The registry of the process.
    static TRemotableTypeRegistry& instance();

    /// Binds a class (a data class or an element class). Registering the same class again
    /// replaces its binding and keeps its place.
    void RegisterXSClass(const TypeInfo& cls, const QString& namespaceUri, const QString& className,
                         const QString& xmlName = {}, bool notScalar = true,
                         const QString& inlineOption = {});
    /// Binds an array, enumeration or string alias.
    void RegisterXSInfo(const TypeInfo& type, const QString& namespaceUri, const QString& typeName,
                        const QString& xmlName = {});
    /// Records the item name of an array-valued property: option "[ArrayItemName=\"…\"]".
    /// Throws SoapError (Contract) for an unregistered class or an unknown property.
    void RegisterExternalPropName(const TypeInfo& cls, const QString& property,
                                  const QString& options);

    const QList<const Entry*> entries() const;
    /// Null when the type was never registered.
    const Entry* find(const TypeInfo* type) const;
    /// Like find(), but throws SoapError (Contract) naming the type.
    const Entry& require(const TypeInfo* type) const;
    /// Every entry bound to the namespace and XML name, in registration order.
    QList<const Entry*> findXml(const QString& namespaceUri, const QString& xmlName) const;
    /// The ArrayItemName registered for a property, empty when none.
    QString externalItemName(const TypeInfo* cls, const QString& property) const;
    void clear();

private:
    Entry& entryFor(const TypeInfo& type);

    std::vector<std::unique_ptr<Entry>> m_entries;
    QMap<const TypeInfo*, Entry*> m_byType;
};

} // namespace platform::soap
