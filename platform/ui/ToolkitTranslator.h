#pragma once

#include <QTranslator>

namespace platform {

/// The toolkit's own texts in the module's language: the words of its dialogs and buttons
/// (from the translations Qt ships, qtbase_*.qm) and the key names that menus show beside
/// their items, which those files leave in English. Installed in the application while it
/// lives; removed when destroyed.
class ToolkitTranslator : public QTranslator {
    Q_OBJECT
public:
    explicit ToolkitTranslator(QObject* parent = nullptr);
    ~ToolkitTranslator() override;

    /// 1 Portuguese, 2 Spanish, 3 English (the toolkit's own language); others as 1.
    /// False when the toolkit's translation file for the language cannot be read (the key
    /// names are translated all the same).
    bool setLanguage(int language);
    int language() const { return m_language; }
    /// The file name (without folder) of Qt's translation for a language; empty for English.
    static QString qtFileName(int language);

    QString translate(const char* context, const char* sourceText,
                      const char* disambiguation = nullptr, int n = -1) const override;
    bool isEmpty() const override { return false; }

private:
    QTranslator m_qt;
    int m_language = 0;
};

} // namespace platform
