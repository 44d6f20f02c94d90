#pragma once

#include <QObject>
#include <QStringList>

namespace platform {

class ToolkitTranslator;

/// The module's language switch: three languages (1 Portuguese, 2 Spanish, 3 English). Changing
/// the active language tells every translation table attached to it. No range check is applied:
/// a language without texts simply leaves the captions as they are. The toolkit's own texts
/// (its dialogs' words, the key names in menus) follow the active language too.
class LanguageDispatcher : public QObject {
    Q_OBJECT
public:
    explicit LanguageDispatcher(QObject* parent = nullptr);
    ~LanguageDispatcher() override;

    enum Language { Portuguese = 1, Spanish = 2, English = 3 };

    /// "Portuguese", "Spanish", "English".
    const QStringList& langNames() const { return m_langNames; }
    int activeLanguage() const { return m_active; }
    void setActiveLanguage(int language);

    /// Language of the built-in texts (message-box titles and buttons): the active language of
    /// the dispatcher that changed last, 1 when there is none.
    static int uiLanguage();

signals:
    void languageChanged(int language);

private:
    QStringList m_langNames;
    int m_active = Portuguese;
    /// The toolkit's own texts follow the active language.
    ToolkitTranslator* m_toolkit;
};

} // namespace platform
