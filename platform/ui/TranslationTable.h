#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

namespace platform {

class LanguageDispatcher;

/// One form's translations: for an object (found by name under the form, or the form itself)
/// and one of its properties, the text of each language. Attached to a dispatcher, it applies the
/// texts of the active language at once and again on every change.
class TranslationTable : public QObject {
    Q_OBJECT
public:
    /// root is the form whose objects are translated; the table is its child.
    explicit TranslationTable(QObject* root);

    /// texts[0] is language 1 (Portuguese), texts[1] language 2, texts[2] language 3; a missing
    /// or empty text leaves the property unchanged in that language.
    void add(const QString& objectName, const QByteArray& property, const QStringList& texts);

    void setDispatcher(LanguageDispatcher* dispatcher);
    LanguageDispatcher* dispatcher() const { return m_dispatcher; }

    /// Sets every property to its text in language (1-based).
    void apply(int language);

    /// The text of an entry in a language, empty when there is none.
    QString text(const QString& objectName, const QByteArray& property, int language) const;

private:
    struct Entry {
        QString objectName;
        QByteArray property;
        QStringList texts;
    };
    QObject* m_root;
    QList<Entry> m_entries;
    QPointer<LanguageDispatcher> m_dispatcher;
    QMetaObject::Connection m_connection;
};

} // namespace platform
