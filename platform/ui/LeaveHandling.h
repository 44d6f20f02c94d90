#pragma once

class QWidget;

namespace platform {

/// A control whose leave handling (range check, exit validation, name lookup) the form can run
/// on purpose before an action, and learn whether it let the focus go.
///
/// The control runs the same handling from its focus-out; after leaveNow() that focus-out
/// does not run it a second time.
class LeaveHandling {
public:
    virtual ~LeaveHandling() = default;

    /// Runs the leave handling now, as moving the focus away would. False when the control
    /// keeps the focus (a failed check, or a silent abort in its exit handler); any other
    /// failure propagates to the caller.
    bool leaveNow();
    /// Ends a leaveNow(): the next focus-out runs the handling again.
    void leaveDone() { m_leftOnPurpose = false; }

protected:
    /// The control's leave handling; false when it keeps the focus. May throw.
    virtual bool doLeave() = 0;
    /// For the focus-out: true when the handling is due, false while a leaveNow() is in force.
    bool leavePending() const { return !m_leftOnPurpose; }

private:
    bool m_leftOnPurpose = false;
};

/// Takes the focus away from the control that has it inside window, running that control's
/// leave handling first. False (the focus stays) when the handling refused or aborted; any
/// other failure propagates. True when nothing had the focus.
bool leaveFocusedControl(QWidget* window);

/// The leave handling of a widget: the widget itself, or its attached FieldEvents; nullptr
/// when it has none.
LeaveHandling* leaveHandlingOf(QWidget* widget);

} // namespace platform
