/*
 * Places a form, or fixes its size, from the width and height it has at the call, so its final
 * size must be set beforehand.
 */
#include "FormPlacement.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void centreOnScreen(QWidget* form) {
    const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    form->move(area.center() - QPoint(form->width() / 2, form->height() / 2));
}

void keepSize(QWidget* form) {
    form->setFixedSize(form->size().expandedTo(form->minimumSizeHint()));
}
