#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace platform {

/// The module's application object: owner of the module-wide objects and of the hidden
/// application window, the handler for errors that escape an event handler, the form factory
/// and the deferred per-unit start and stop of the component library.
///
/// Lives for the whole process (it is never destroyed; shutdown() releases what it owns).
class Application : public QObject {
    Q_OBJECT
public:
    using ExceptionHandler = std::function<void(QObject* sender, const std::exception& e)>;

    static Application& instance();
    /// Destroys the instance (after shutdown()); the next instance() makes a fresh one. For a
    /// library about to be unloaded: nothing of its code may stay behind.
    static void destroyInstance();

    /// Creates the hidden application window once; it owns the module's forms and dialogs.
    void ensureMainWindow();
    /// The hidden application window, nullptr before ensureMainWindow().
    QWidget* mainWindow() const { return m_mainWindow; }

    void setExceptionHandler(ExceptionHandler handler);
    bool hasExceptionHandler() const { return static_cast<bool>(m_handler); }

    /// Routes a failure that left an event handler: a silent abort is dropped, anything else
    /// goes to the handler (or, without one, to a plain error message box). Never throws: a
    /// failing handler has its own message shown as a last resort.
    void handleException(QObject* sender, std::exception_ptr e) noexcept;

    /// Creates a form in two phases: constructs T(args...) (a child window of the application
    /// window when there is one), calls its buildLayout(), then its FormCreate chain (each
    /// override calls its base first, so the chain runs base-first over the complete layout).
    /// A failure in any phase destroys the half-made form and propagates.
    template <class T, class... Args> T* createForm(Args&&... args);

    /// Destroys a form now. A form that has a destroy chain runs it first (through its
    /// runFormDestroy(), which runs the chain once however the form is destroyed).
    template <class T> void destroyForm(T* form);

    /// Takes ownership of a module-wide object until shutdown().
    void adopt(QObject* moduleWide);
    /// Destroys the form once the current event has finished.
    void release(QWidget* form);
    /// Destroys the adopted objects still alive (in adoption order) and the application window.
    void shutdown();

    /// A component-library unit's deferred initialisation and finalisation.
    void registerUnit(std::function<void()> init, std::function<void()> fin);
    /// Runs the initialisations in registration order and marks the library started.
    void startUnits();
    /// When started: runs the finalisations in reverse order, clears the mark and the list.
    void stopUnits();
    bool unitsStarted() const { return m_unitsStarted; }

private:
    Application();
    QWidget* formParent() const { return m_mainWindow; }
    static void adoptParent(QWidget* form, QWidget* parent);

    struct Unit {
        std::function<void()> init;
        std::function<void()> fin;
    };
    QPointer<QWidget> m_mainWindow;
    ExceptionHandler m_handler;
    QList<QPointer<QObject>> m_owned;
    QList<Unit> m_units;
    bool m_unitsStarted = false;
};

/// A form for the length of one call: made by createForm(), optionally named by a module-wide
/// form pointer while it lives, and gone when the scope ends however it ends (return, abort or
/// error). `Destroy` ends it at once through destroyForm(); `Release` once the current event
/// has finished (for a form that may still be on the call stack of the event being handled).
template <class T> class ScopedForm {
public:
    enum class End { Destroy, Release };

    explicit ScopedForm(T* form, T** named = nullptr, End end = End::Destroy)
        : m_form(form), m_named(named), m_end(end) {
        if (m_named)
            *m_named = m_form;
    }
    ~ScopedForm() {
        // The module-wide pointer is cleared only while it still names this form.
        if (m_named && *m_named == m_form)
            *m_named = nullptr;
        if (m_end == End::Release)
            Application::instance().release(m_form);
        else
            Application::instance().destroyForm(m_form);
    }
    ScopedForm(const ScopedForm&) = delete;
    ScopedForm& operator=(const ScopedForm&) = delete;

    T* get() const { return m_form; }
    T* operator->() const { return m_form; }

private:
    T* m_form;
    T** m_named;
    End m_end;
};

template <class T, class... Args> T* Application::createForm(Args&&... args) {
    std::unique_ptr<T> form(new T(std::forward<Args>(args)...));
    if constexpr (std::is_base_of_v<QWidget, T>)
        adoptParent(form.get(), formParent());
    if constexpr (requires(T & f) { f.buildLayout(); })
        form->buildLayout();
    if constexpr (requires(T & f, QObject * s) { f.FormCreate(s); })
        form->FormCreate(form.get());
    else if constexpr (requires(T & f) { f.FormCreate(); })
        form->FormCreate();
    return form.release();
}

template <class T> void Application::destroyForm(T* form) {
    if (!form)
        return;
    std::unique_ptr<T> owned(form);
    if constexpr (requires(T & f) { f.runFormDestroy(); })
        form->runFormDestroy();
}

} // namespace platform
