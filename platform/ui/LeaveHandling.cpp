/*
 * Runs a control's leave handling ahead of the focus change: leaveNow() records the outcome, the
 * focus-out consults it, and leaveDone() re-arms the control.
 */
#include "LeaveHandling.h"

#include "FieldEvents.h"
#include "SilentAbort.h"

#include <QWidget>

namespace platform {

bool LeaveHandling::leaveNow() {
    bool let = false;
    try {
        let = doLeave();
    } catch (const SilentAbort&) {
        let = false;
    }
    m_leftOnPurpose = let;
    return let;
}

LeaveHandling* leaveHandlingOf(QWidget* widget) {
    if (!widget)
        return nullptr;
    if (auto* own = dynamic_cast<LeaveHandling*>(widget))
        return own;
    return FieldEvents::find(widget);
}

bool leaveFocusedControl(QWidget* window) {
    QWidget* focused = window ? window->focusWidget() : nullptr;
    if (!focused)
        return true;
    LeaveHandling* handling = leaveHandlingOf(focused);
    if (handling && !handling->leaveNow())
        return false;
    // The mark from leaveNow() must still be set here, or the focus-out would find the handling
    // due again.
    focused->clearFocus();
    if (handling)
        handling->leaveDone();
    return true;
}

} // namespace platform
