#pragma once

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QHash>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <functional>

namespace systemtest {

/// Acts on the module's windows as a person would, from inside their own modal loops: when a
/// top-level window shows, the action registered for its object name (or class name) runs once
/// its event loop is up. Error windows and message boxes without an action are recorded and
/// closed, so an unexpected one fails the test instead of hanging it.
class WindowScript : public QObject {
public:
    using Action = std::function<void(QWidget*)>;

    WindowScript() { qApp->installEventFilter(this); }
    ~WindowScript() override { qApp->removeEventFilter(this); }

    /// The action for windows with that object name or class name (replacing the one before).
    void on(const QString& name, Action action) { m_actions.insert(name, std::move(action)); }
    void off(const QString& name) { m_actions.remove(name); }

    /// The texts of the error windows and message boxes that nobody expected.
    QStringList unexpected;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(watched);
        if (!w->isWindow())
            return false;
        Action action = m_actions.value(w->objectName());
        if (!action)
            action = m_actions.value(QString::fromLatin1(w->metaObject()->className()));
        if (!action &&
            (w->objectName() == QLatin1String("F_Erro") || qobject_cast<QMessageBox*>(w)))
            action = [this](QWidget* window) { record(window); };
        if (!action)
            return false;
        QPointer<QWidget> guard(w);
        QTimer::singleShot(0, w, [guard, action] {
            if (guard && guard->isVisible()) {
                QApplication::setActiveWindow(guard);
                action(guard);
            }
        });
        return false;
    }

private:
    void record(QWidget* window) {
        QStringList texts;
        for (const QLabel* l : window->findChildren<QLabel*>())
            if (!l->text().isEmpty())
                texts << l->text();
        unexpected << window->objectName() + QStringLiteral(": ") + texts.join(QLatin1Char(' '));
        if (auto* d = qobject_cast<QDialog*>(window))
            d->reject();
        else
            window->close();
    }

    QHash<QString, Action> m_actions;
};

} // namespace systemtest
