#pragma once

#include <QHash>
#include <QObject>
#include <QStringList>

namespace platform {

/// Replaces the toolkit's built-in texts with those of a translation file: an INI file whose
/// sections are languages, in the order the file declares them, each holding name=text pairs.
/// Inactive and empty until a file is loaded and activated.
class Localizer : public QObject {
    Q_OBJECT
public:
    explicit Localizer(QObject* parent = nullptr);

    /// Reads the file; false when it cannot be read. Replaces what was loaded before.
    bool loadFromFile(const QString& path);
    /// Section names in file order.
    const QStringList& languages() const { return m_languages; }
    void setLanguageIndex(int index);
    int languageIndex() const { return m_index; }
    void setActive(bool on) { m_active = on; }
    bool active() const { return m_active; }

    /// The text of the active language for name, or fallback when inactive or absent.
    QString text(const QString& name, const QString& fallback) const;

    /// The localizer the module's built-in texts consult; nullptr when none is set.
    static Localizer* current();
    static void setCurrent(Localizer* localizer);

private:
    QStringList m_languages;
    QList<QHash<QString, QString>> m_texts;
    int m_index = 0;
    bool m_active = false;
};

} // namespace platform
