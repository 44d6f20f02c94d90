/*
 * Turns a widget's focus and key events into OnEnter, OnExit and OnKeyDown calls. The m_inside
 * flag, set on focus-in and cleared by leaving, lets a focus-out run OnExit only after an enter.
 * Focus events still reach the widget; only a key press can be swallowed.
 */
#include "FieldEvents.h"

#include "HandlerBoundary.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QWidget>

namespace platform {

FieldEvents::FieldEvents(QWidget* widget) : QObject(widget), m_widget(widget) {
    setObjectName(QStringLiteral("FieldEvents"));
    widget->installEventFilter(this);
}

FieldEvents& FieldEvents::of(QWidget* widget) {
    if (FieldEvents* existing = find(widget))
        return *existing;
    return *new FieldEvents(widget);
}

FieldEvents* FieldEvents::find(QWidget* widget) {
    return widget ? widget->findChild<FieldEvents*>(QString(), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

bool FieldEvents::doLeave() {
    if (OnExit)
        OnExit(m_widget);
    // Skipped when OnExit throws, so the widget still counts as entered and a later focus-out can
    // exit it.
    m_inside = false;
    return true;
}

bool FieldEvents::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_widget)
        return false;
    switch (event->type()) {
    case QEvent::FocusIn:
        if (!m_inside) {
            m_inside = true;
            if (OnEnter)
                runHandler(m_widget, [this] { OnEnter(m_widget); });
        }
        break;
    case QEvent::FocusOut: {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) {
            // A hidden window ends the visit without OnExit, so the next focus-in runs OnEnter
            // again.
            if (!m_widget->window()->isVisible())
                m_inside = false;
            break;
        }
        // Not entered (a focus change undone on the way) or already left through leaveNow().
        if (!m_inside || !leavePending())
            break;
        // Cleared before OnExit runs: a further focus-out caused by the handler itself then stops
        // at the check above.
        m_inside = false;
        if (OnExit)
            runHandler(m_widget, [this] { OnExit(m_widget); });
        break;
    }
    case QEvent::KeyPress: {
        if (!OnKeyDown)
            break;
        auto* ke = static_cast<QKeyEvent*>(event);
        int key = ke->key();
        bool completed = false;
        runHandler(m_widget, [&] {
            OnKeyDown(m_widget, key, ke->modifiers());
            completed = true;
        });
        // A handler that threw leaves completed false, which swallows the key as 0 does; other
        // values pass the original event on unchanged.
        return !completed || key == 0;
    }
    default:
        break;
    }
    return false;
}

} // namespace platform
