#pragma once

#include "data/DataModule_Library.h"
#include "platform/db/Database.h"
#include "platform/db/FormatSettings.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageBeep.h"
#include "platform/ui/Prompts.h"
#include "tests/support/TestDatabase.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTest>
#include <memory>

namespace frameworktest {

/// Puts the process-wide UI state the way every test expects it and back afterwards:
/// scripted prompts, a silent counted beep, comma decimal and full-stop thousands separators,
/// no error handler.
class ScopedUiState {
public:
    ScopedUiState() {
        platform::Prompts::reset();
        platform::Prompts::setScript(
            [](const platform::Prompts::Request&) { return platform::Prompts::Answer{}; });
        platform::setMessageBeepHook([] {});
        platform::resetMessageBeepCount();
        auto& fmt = platform::FormatSettings::instance();
        fmt.setDecimalSeparator(QLatin1Char(','));
        fmt.setThousandSeparator(QLatin1Char('.'));
        fmt.setShortDateFormat(QStringLiteral("dd/MM/yyyy"));
    }
    ~ScopedUiState() {
        flushDeferredDeletes();
        platform::Prompts::reset();
        platform::Application::instance().setExceptionHandler({});
        platform::setMessageBeepHook({});
        platform::FormatSettings::instance().resetToSystem();
    }
    ScopedUiState(const ScopedUiState&) = delete;
    ScopedUiState& operator=(const ScopedUiState&) = delete;

    static void flushDeferredDeletes() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

/// Shows a window and makes it the active one at once (no waiting for the window system).
inline void showActive(QWidget* w) {
    w->show();
    QApplication::setActiveWindow(w);
}

/// Types keys one by one: printable characters as themselves; 8 Backspace, 13 Enter,
/// 27 Escape, 1..26 Ctrl+A..Ctrl+Z.
inline void typeKeys(QWidget* w, const QString& keys) {
    for (QChar c : keys) {
        const char16_t u = c.unicode();
        if (u == 8)
            QTest::keyClick(w, Qt::Key_Backspace);
        else if (u == 13)
            QTest::keyClick(w, Qt::Key_Return);
        else if (u == 27)
            QTest::keyClick(w, Qt::Key_Escape);
        else if (u >= 1 && u <= 26)
            QTest::keyClick(w, Qt::Key(Qt::Key_A + (u - 1)), Qt::ControlModifier);
        else
            QTest::keyClick(w, char(u));
    }
}

/// A fresh host database (with schema) and the module's logical database "Data_Base"
/// attached to its connection, as DBSync leaves it.
class DataBaseOnTestConnection {
public:
    explicit DataBaseOnTestConnection(hostdb::Backend backend)
        : m_test(std::make_unique<testsupport::TestDatabase>(backend)),
          m_db(std::make_unique<platform::Database>(TDataModule_Library::DatabaseName())) {
        m_db->attach(m_test->db().driver());
    }
    ~DataBaseOnTestConnection() {
        m_db.reset();
        m_test.reset();
    }
    testsupport::TestDatabase& test() { return *m_test; }
    QSqlDatabase connection() { return m_test->db(); }
    platform::Database& database() { return *m_db; }

private:
    std::unique_ptr<testsupport::TestDatabase> m_test;
    std::unique_ptr<platform::Database> m_db;
};

} // namespace frameworktest
