/*
 * Answers Qt's translation lookups in two steps: key names under the QShortcut context come from a
 * built-in table, and what the table does not settle goes to an inner translator holding Qt's own
 * qtbase file. setLanguage() loads that file, records the language that picks the table's column
 * and installs the object in the application.
 */
#include "ToolkitTranslator.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <cstring>

namespace platform {

namespace {

struct KeyName {
    const char* qt; ///< the name as the toolkit writes it
    const char* pt;
    const char* es;
};

// Names as the keys of the users' keyboards are labelled (ABNT2 and Spanish layouts).
constexpr KeyName kKeyNames[] = {
    {"Esc", "Esc", "Esc"},
    {"Return", "Enter", "Intro"},
    {"Enter", "Enter", "Intro"},
    {"Backspace", "Backspace", "Retroceso"},
    {"Del", "Del", "Supr"},
    {"Ins", "Ins", "Insert"},
    {"Home", "Home", "Inicio"},
    {"End", "End", "Fin"},
    {"PgUp", "PgUp", "RePág"},
    {"PgDown", "PgDn", "AvPág"},
    {"Shift", "Shift", "Mayús"},
    {"Space", "Espaço", "Espacio"},
    {"Left", "Esquerda", "Izquierda"},
    {"Right", "Direita", "Derecha"},
    {"Up", "Acima", "Arriba"},
    {"Down", "Abaixo", "Abajo"},
    {"Print", "Print Screen", "Impr Pant"},
    {"Pause", "Pause", "Pausa"},
};

} // namespace

ToolkitTranslator::ToolkitTranslator(QObject* parent) : QTranslator(parent) {}

ToolkitTranslator::~ToolkitTranslator() {
    QCoreApplication::removeTranslator(this);
}

QString ToolkitTranslator::qtFileName(int language) {
    switch (language) {
    case 2:
        return QStringLiteral("qtbase_es.qm");
    case 3:
        return QString();
    default:
        return QStringLiteral("qtbase_pt_BR.qm");
    }
}

bool ToolkitTranslator::setLanguage(int language) {
    if (language < 1 || language > 3)
        language = 1;
    // Taken out while language and file change, so that no lookup by the application meets the new
    // language with the old file.
    QCoreApplication::removeTranslator(this);
    m_language = language;
    const QString file = qtFileName(language);
    bool ok = true;
    if (file.isEmpty())
        (void)m_qt.load(QString()); // back to the toolkit's own words
    else
        ok = m_qt.load(file, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    // Installing (again) tells every widget that its texts changed.
    QCoreApplication::installTranslator(this);
    return ok;
}

QString ToolkitTranslator::translate(const char* context, const char* sourceText,
                                     const char* disambiguation, int n) const {
    if (m_language != 3 && context && sourceText && std::strcmp(context, "QShortcut") == 0) {
        // Names must match exactly, case included: "PgUp" gives "RePág" in language 2. A name not
        // in the table falls through to Qt's file.
        for (const KeyName& k : kKeyNames) {
            if (std::strcmp(k.qt, sourceText) == 0)
                return QString::fromUtf8(m_language == 2 ? k.es : k.pt);
        }
    }
    // With no file loaded, a null string tells Qt that nothing was found here, so it goes on to
    // other translators and at last to the source text.
    if (m_qt.isEmpty())
        return QString();
    return m_qt.translate(context, sourceText, disambiguation, n);
}

} // namespace platform
