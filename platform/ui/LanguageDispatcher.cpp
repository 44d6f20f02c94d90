#include "LanguageDispatcher.h"

namespace platform {

namespace {
int g_uiLanguage = LanguageDispatcher::Portuguese;
} // namespace

LanguageDispatcher::LanguageDispatcher(QObject* parent)
    : QObject(parent), m_langNames{QStringLiteral("Portuguese"), QStringLiteral("Spanish"),
                                   QStringLiteral("English")} {}

LanguageDispatcher::~LanguageDispatcher() = default;

void LanguageDispatcher::setActiveLanguage(int language) {
    g_uiLanguage = language;
    if (language == m_active)
        return;
    m_active = language;
    emit languageChanged(language);
}

int LanguageDispatcher::uiLanguage() {
    return g_uiLanguage;
}

} // namespace platform
