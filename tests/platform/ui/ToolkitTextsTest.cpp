// The toolkit's own texts follow the module's language: its dialogs' words from the
// translations Qt ships, and the key names beside menu items.
#include "tests/support/UiTestSupport.h"

#include "platform/ui/LanguageDispatcher.h"
#include "platform/ui/ToolkitTranslator.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QKeySequence>
#include <QLibraryInfo>
#include <QMenu>
#include <QStyleOptionMenuItem>
#include <gtest/gtest.h>

namespace {

struct LanguageCase {
    const char* name;
    int language;
    const char* yes;    ///< a message box button, from Qt's file
    const char* cancel; ///< the file dialog's button, from Qt's file
    const char* enter;  ///< the Return key as a menu shows it
    const char* ctrlEnd;
};

// Yes, Cancel and the modifier names are Qt's own words in each language (qtbase_pt_BR,
// qtbase_es: "Control" in Spanish; English is the toolkit's source); the other key names are
// those printed on the users' keyboards.
const LanguageCase kLanguages[] = {
    {"Portuguese", 1, "&Sim", "Cancelar", "Enter", "Ctrl+End"},
    {"Spanish", 2, "&Sí", "Cancelar", "Intro", "Control+Fin"},
    {"English", 3, "&Yes", "Cancel", "Return", "Ctrl+End"},
};

class ToolkitTextsTest : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(ToolkitTextsTest, TheDispatchersLanguageGivesTheToolkitsTexts) {
    const LanguageCase& c = GetParam();
    platform::LanguageDispatcher dispatcher;
    // Through another language first: the switch itself must bring the texts.
    dispatcher.setActiveLanguage(c.language == 2 ? 3 : 2);
    dispatcher.setActiveLanguage(c.language);
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), QString::fromUtf8(c.yes));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString::fromUtf8(c.cancel));
    EXPECT_EQ(QKeySequence(Qt::Key_Return).toString(QKeySequence::NativeText),
              QString::fromUtf8(c.enter));
    EXPECT_EQ(QKeySequence(Qt::CTRL | Qt::Key_End).toString(QKeySequence::NativeText),
              QString::fromUtf8(c.ctrlEnd));
}

INSTANTIATE_TEST_SUITE_P(Languages, ToolkitTextsTest, ::testing::ValuesIn(kLanguages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ToolkitTextsTest, ThePortugueseAndSpanishFilesAreInstalled) {
    for (int language : {1, 2}) {
        const QString file = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QLatin1Char('/') +
                             platform::ToolkitTranslator::qtFileName(language);
        EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
    }
}

TEST(ToolkitTextsTest, AMenuShowsTheKeyInTheModulesLanguage) {
    platform::LanguageDispatcher dispatcher;
    dispatcher.setActiveLanguage(1);
    struct ProbeMenu : QMenu {
        using QMenu::initStyleOption;
    } menu;
    QAction* fechar = menu.addAction(QStringLiteral("Fechar"));
    fechar->setShortcut(QKeySequence(Qt::Key_Return));
    QStyleOptionMenuItem option;
    option.initFrom(&menu);
    // What the menu draws: the caption, a tab, the key.
    menu.initStyleOption(&option, fechar);
    EXPECT_EQ(option.text, QStringLiteral("Fechar\tEnter"));
}

TEST(ToolkitTextsTest, ReleasingTheDispatcherGivesTheToolkitItsOwnWordsBack) {
    {
        platform::LanguageDispatcher dispatcher;
        dispatcher.setActiveLanguage(1);
        ASSERT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Sim"));
    }
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Yes"));
}

} // namespace
