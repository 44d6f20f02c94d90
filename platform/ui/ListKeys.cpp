#include "ListKeys.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>

namespace platform {

namespace {

/// Claims the keys of an open list before the shortcut map offers them to the window. The
/// list's own handling takes Enter at the override stage without claiming it, which let the
/// window's shortcut fire after the list had already taken the entry.
class OpenListKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ShortcutOverride)
            return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            // Claimed, yet passed on: the list itself takes Enter at this stage.
            event->accept();
            return false;
        default:
            return QObject::eventFilter(watched, event);
        }
    }
};

} // namespace

void keepListKeysInOpenList(QComboBox* box) {
    // The view has the keyboard only while the list is open; a closed box's keys are untouched.
    box->view()->installEventFilter(new OpenListKeys(box));
}

} // namespace platform
