#include "FormKeys.h"

#include <QAbstractItemModel>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextEdit>

bool enterMovesToNextControl(QWidget* focused, QChar& key) {
    if (key != QChar(u'\r'))
        return false;
    if (auto* grid = qobject_cast<QTableView*>(focused)) {
        QAbstractItemModel* model = grid->model();
        if (model && model->rowCount() > 0) {
            const QModelIndex current = grid->currentIndex();
            const int row = current.isValid() ? current.row() : 0;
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

bool previewedChar(const QKeyEvent* key, QChar& typed) {
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        typed = QChar(u'\r');
    else if (!key->text().isEmpty())
        typed = key->text().at(0);
    else
        return false;
    return true;
}
