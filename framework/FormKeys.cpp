/*
 * Lets a form look at a key before its focused control acts on it, and turns Enter into a move
 * onward. previewedKeyPress() picks the delivery to use; runKeyPreview() gets its character from
 * previewedChar() and passes it by reference to the form's handler, where a null character
 * afterwards means the key is used up. enterMovesToNextControl() follows the same null convention.
 */
#include "FormKeys.h"

#include "platform/ui/HandlerBoundary.h"

#include <QAbstractItemModel>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextEdit>
#include <QWidget>

bool enterMovesToNextControl(QWidget* focused, QChar& key) {
    if (key != QChar(u'\r'))
        return false;
    if (auto* grid = qobject_cast<QTableView*>(focused)) {
        QAbstractItemModel* model = grid->model();
        if (model && model->rowCount() > 0) {
            const QModelIndex current = grid->currentIndex();
            const int row = current.isValid() ? current.row() : 0;
            // The move stays in the row: with 4 columns, column 2 goes to 3 and column 3 back to
            // 0. Without a current cell it selects row 0, column 0.
            const int column = current.isValid() && current.column() < model->columnCount() - 1
                                   ? current.column() + 1
                                   : 0;
            grid->setCurrentIndex(model->index(row, column));
        }
        return false;
    }
    if (qobject_cast<QPlainTextEdit*>(focused) || qobject_cast<QTextEdit*>(focused))
        return false; // a new line
    key = QChar();
    return true;
}

QKeyEvent* previewedKeyPress(QWidget* form, QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return nullptr;
    auto* target = static_cast<QWidget*>(watched);
    if (target->window() != form)
        return nullptr;
    QWidget* focused = form->focusWidget();
    if (target != (focused ? focused : form))
        return nullptr;
    return static_cast<QKeyEvent*>(event);
}

bool runKeyPreview(QObject* form, const QKeyEvent* key,
                   const std::function<void(QChar&)>& formKeyPress) {
    QChar typed;
    if (!previewedChar(key, typed))
        return false;
    // Set only once formKeyPress() has returned, so a handler that breaks off counts as having
    // consumed the key.
    bool completed = false;
    platform::runHandler(form, [&] {
        formKeyPress(typed);
        completed = true;
    });
    return !completed || typed.isNull();
}

bool previewedChar(const QKeyEvent* key, QChar& typed) {
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        typed = QChar(u'\r');
    else if (!key->text().isEmpty())
        typed = key->text().at(0);
    else
        return false;
    return true;
}
