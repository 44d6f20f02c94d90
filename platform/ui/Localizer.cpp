/*
 * Parses a translation file into one table of texts per section and answers lookups from the table
 * that the language index selects. Section names and tables are appended together, so one index
 * serves both lists. A lookup gives the caller's fallback until the localizer is switched on and
 * its index names a loaded section.
 */
#include "Localizer.h"

#include <QFile>
#include <QPointer>
#include <QStringDecoder>

namespace platform {

namespace {
// A QPointer turns null when the localizer is destroyed, so current() gives nullptr then and not a
// dangling pointer.
QPointer<Localizer>& currentLocalizer() {
    static QPointer<Localizer> l;
    return l;
}
} // namespace

Localizer::Localizer(QObject* parent) : QObject(parent) {}

bool Localizer::loadFromFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray raw = f.readAll();
    // Translation files come from Windows tools: UTF-8 when valid, else Windows-1252.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(raw);
    if (utf8.hasError())
        text = QString::fromLatin1(raw);
    m_languages.clear();
    m_texts.clear();
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            m_languages << line.mid(1, line.size() - 2).trimmed();
            m_texts.append(QHash<QString, QString>());
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // A position of 0 means an empty name and -1 means no equals sign; a pair above the first
        // section has no table to go into.
        if (eq <= 0 || m_texts.isEmpty())
            continue;
        // Only the name is trimmed here, so a space right after the equals sign stays in the text.
        // A name repeated within a section keeps its last text.
        m_texts.last().insert(line.left(eq).trimmed(), line.mid(eq + 1));
    }
    return true;
}

void Localizer::setLanguageIndex(int index) {
    m_index = index;
}

QString Localizer::text(const QString& name, const QString& fallback) const {
    if (!m_active || m_index < 0 || m_index >= m_texts.size())
        return fallback;
    return m_texts.at(m_index).value(name, fallback);
}

Localizer* Localizer::current() {
    return currentLocalizer();
}
void Localizer::setCurrent(Localizer* localizer) {
    currentLocalizer() = localizer;
}

} // namespace platform
