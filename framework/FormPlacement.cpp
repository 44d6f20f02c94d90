#include "FormPlacement.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>

void centreOnScreen(QWidget* form) {
    const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The size it will open with: its layout may still have to grow it to what it holds.
    if (QLayout* l = form->layout())
        l->activate();
    const QRect area = screen->availableGeometry();
    form->move(area.center() - QPoint(form->width() / 2, form->height() / 2));
}

void keepSize(QWidget* form) {
    form->setFixedSize(form->size().expandedTo(form->minimumSizeHint()));
}
