#include "Application.h"

#include "ExceptionMessage.h"
#include "LanguageDispatcher.h"
#include "Prompts.h"
#include "SilentAbort.h"

#include <QApplication>
#include <stdexcept>

namespace platform {

namespace {

// The last resort when even the error handler fails: a plain box, and nothing may escape.
void showLastResort(const QString& text) noexcept {
    try {
        Prompts::error(text);
    } catch (...) {
        qWarning("An error occurred while reporting an error");
    }
}

/// The original error and why its readable text could not be had, in the module's language.
QString handlerFailure(const QString& original, const QString& failure) {
    static const char* const texts[] = {
        "%1\n\nNão foi possível obter a mensagem deste erro: %2",
        "%1\n\nNo fue posible obtener el mensaje de este error: %2",
        "%1\n\nThe message for this error could not be looked up: %2",
    };
    const int language = LanguageDispatcher::uiLanguage();
    const int index = language >= 1 && language <= 3 ? language - 1 : 0;
    if (original.isEmpty())
        return failure;
    return QString::fromUtf8(texts[index]).arg(original, failure);
}

} // namespace

namespace {
// Heap-held so that it never outlives QApplication at process exit; a plug-in that is unloaded
// destroys it explicitly (destroyInstance) because its code leaves with the library.
Application* g_instance = nullptr;
} // namespace

Application& Application::instance() {
    if (!g_instance)
        g_instance = new Application;
    return *g_instance;
}

void Application::destroyInstance() {
    if (!g_instance)
        return;
    g_instance->shutdown();
    delete std::exchange(g_instance, nullptr);
}

Application::Application() {
    setObjectName(QStringLiteral("Application"));
}

void Application::ensureMainWindow() {
    if (m_mainWindow)
        return;
    auto* w = new QWidget(nullptr, Qt::Window);
    w->setObjectName(QStringLiteral("ApplicationWindow"));
    w->setAttribute(Qt::WA_DontShowOnScreen);
    m_mainWindow = w;
}

void Application::setExceptionHandler(ExceptionHandler handler) {
    m_handler = std::move(handler);
}

void Application::handleException(QObject* sender, std::exception_ptr e) noexcept {
    if (!e)
        return;
    // What went wrong in the first place; a handler that fails must not make it get lost.
    QString original;
    try {
        try {
            std::rethrow_exception(e);
        } catch (const SilentAbort&) {
            return;
        } catch (const std::exception& ex) {
            original = exceptionMessage(ex);
            if (!m_handler) {
                showLastResort(original);
                return;
            }
            // Copy: the handler may replace itself while it runs.
            const ExceptionHandler handler = m_handler;
            handler(sender, ex);
        } catch (...) {
            const std::runtime_error unknown("Unknown error");
            original = exceptionMessage(unknown);
            if (!m_handler) {
                showLastResort(exceptionMessage(unknown));
                return;
            }
            const ExceptionHandler handler = m_handler;
            handler(sender, unknown);
        }
    } catch (const SilentAbort&) {
    } catch (const std::exception& inner) {
        showLastResort(handlerFailure(original, exceptionMessage(inner)));
    } catch (...) {
        showLastResort(handlerFailure(original, QStringLiteral("Unknown error")));
    }
}

void Application::adoptParent(QWidget* form, QWidget* parent) {
    if (parent && form->parentWidget() != parent)
        form->setParent(parent, form->windowFlags());
}

void Application::adopt(QObject* moduleWide) {
    if (moduleWide)
        m_owned.append(QPointer<QObject>(moduleWide));
}

void Application::release(QWidget* form) {
    if (form)
        form->deleteLater();
}

void Application::shutdown() {
    const QList<QPointer<QObject>> owned = std::exchange(m_owned, {});
    for (const QPointer<QObject>& o : owned)
        delete o.data();
    delete m_mainWindow.data();
}

void Application::registerUnit(std::function<void()> init, std::function<void()> fin) {
    m_units.append(Unit{std::move(init), std::move(fin)});
}

void Application::startUnits() {
    for (const Unit& u : std::as_const(m_units)) {
        if (u.init)
            u.init();
    }
    m_unitsStarted = true;
}

void Application::stopUnits() {
    if (m_unitsStarted) {
        for (auto it = m_units.crbegin(); it != m_units.crend(); ++it) {
            if (it->fin)
                it->fin();
        }
    }
    m_unitsStarted = false;
    m_units.clear();
}

} // namespace platform
