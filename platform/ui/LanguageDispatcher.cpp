/*
 * Keeps an active language per dispatcher and one shared value for built-in texts; a change
 * reaches the toolkit translator before the signal's receivers.
 */
#include "LanguageDispatcher.h"

#include "ToolkitTranslator.h"

namespace platform {

namespace {
int g_uiLanguage = LanguageDispatcher::Portuguese;
} // namespace

LanguageDispatcher::LanguageDispatcher(QObject* parent)
    : QObject(parent), m_langNames{QStringLiteral("Portuguese"), QStringLiteral("Spanish"),
                                   QStringLiteral("English")},
      m_toolkit(new ToolkitTranslator(this)) {
    m_toolkit->setLanguage(m_active);
}

LanguageDispatcher::~LanguageDispatcher() = default;

void LanguageDispatcher::setActiveLanguage(int language) {
    // Stored ahead of the equality check, so choosing a dispatcher's current language again still
    // updates the shared value.
    g_uiLanguage = language;
    if (language == m_active)
        return;
    m_active = language;
    m_toolkit->setLanguage(language);
    emit languageChanged(language);
}

int LanguageDispatcher::uiLanguage() {
    return g_uiLanguage;
}

} // namespace platform
