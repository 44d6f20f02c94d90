#pragma once

#include "LeaveHandling.h"

#include <QObject>
#include <functional>

class QWidget;

namespace platform {

/// The enter, exit and key-down events of a plain input widget (edit, combo, date edit), as
/// the module's forms handle them. Attached as a child and event filter of the widget.
///
/// Enter and exit follow the focus between controls of one window: activating another window
/// (or a popup) neither exits nor re-enters. The handlers run behind the handler boundary; a
/// silent abort in OnExit, when run through leaveNow(), keeps the focus where it is.
/// Controls with their own enter/exit handling (TNumEdit) do not take a FieldEvents.
class FieldEvents : public QObject, public LeaveHandling {
    Q_OBJECT
public:
    using NotifyEvent = std::function<void(QObject* sender)>;
    /// Set key to 0 to swallow the key.
    using KeyEvent = std::function<void(QObject* sender, int& key, Qt::KeyboardModifiers shift)>;

    /// The widget's events, created on first use.
    static FieldEvents& of(QWidget* widget);
    /// The widget's events, nullptr when none were attached.
    static FieldEvents* find(QWidget* widget);

    NotifyEvent OnEnter;
    NotifyEvent OnExit;
    KeyEvent OnKeyDown;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool doLeave() override;

private:
    explicit FieldEvents(QWidget* widget);
    QWidget* m_widget;
    bool m_inside = false;
};

} // namespace platform
