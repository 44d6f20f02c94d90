/*
 * Keeps texts per object name, property and language, and writes them into the form's objects as
 * Qt properties. setDispatcher() connects apply() to the language signal and runs it at once, so
 * entries added later wait for the next apply(). Objects are looked up by name on every run, not
 * stored.
 */
#include "TranslationTable.h"

#include "LanguageDispatcher.h"

#include <QVariant>

namespace platform {

TranslationTable::TranslationTable(QObject* root) : QObject(root), m_root(root) {}

void TranslationTable::add(const QString& objectName, const QByteArray& property,
                           const QStringList& texts) {
    m_entries.append(Entry{objectName, property, texts});
}

void TranslationTable::setDispatcher(LanguageDispatcher* dispatcher) {
    // Drop the old link first, or a replaced dispatcher would still change this form's texts.
    if (m_connection)
        disconnect(m_connection);
    m_dispatcher = dispatcher;
    if (!dispatcher)
        return;
    m_connection =
        connect(dispatcher, &LanguageDispatcher::languageChanged, this, &TranslationTable::apply);
    apply(dispatcher->activeLanguage());
}

void TranslationTable::apply(int language) {
    for (const Entry& e : std::as_const(m_entries)) {
        // Language 2 reads texts[1]; with two texts, language 3 is past the end and the property
        // stays as it is.
        if (language < 1 || language > e.texts.size() || e.texts.at(language - 1).isEmpty())
            continue;
        QObject* target = m_root->objectName() == e.objectName
                              ? m_root
                              : m_root->findChild<QObject*>(e.objectName);
        if (target)
            target->setProperty(e.property.constData(), e.texts.at(language - 1));
    }
}

QString TranslationTable::text(const QString& objectName, const QByteArray& property,
                               int language) const {
    for (const Entry& e : m_entries) {
        if (e.objectName == objectName && e.property == property)
            return language >= 1 && language <= e.texts.size() ? e.texts.at(language - 1)
                                                               : QString();
    }
    return {};
}

} // namespace platform
