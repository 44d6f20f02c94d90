#include "ToolBarStrip.h"

#include <QToolBar>
#include <QToolButton>

void styleToolBarStrip(QWidget* strip) {
    QPalette pal = strip->palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::Button, Qt::white);
    strip->setPalette(pal);
    strip->setAutoFillBackground(true);
}

QToolButton* addSpeedButton(QToolBar* bar, const QString& name, const QString& caption,
                            const QString& hint, bool showHint, const QIcon& glyph,
                            QAction* before) {
    auto* b = new QToolButton(bar);
    b->setObjectName(name);
    b->setText(caption);
    b->setProperty("hint", hint);
    if (showHint)
        b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus); // speed buttons never take the focus from the field
    b->setMinimumSize(65, 26);
    b->setToolButtonStyle(glyph.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextUnderIcon);
    if (!glyph.isNull())
        b->setIcon(glyph);
    QFont f = b->font();
    f.setBold(true);
    f.setPointSize(8);
    b->setFont(f);
    QPalette pal = b->palette();
    // Navy while usable; a disabled button keeps the style's grey caption, as its glyph does.
    pal.setColor(QPalette::Active, QPalette::ButtonText, QColor(0, 0, 128));
    pal.setColor(QPalette::Inactive, QPalette::ButtonText, QColor(0, 0, 128));
    pal.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(128, 128, 128));
    pal.setColor(QPalette::Button, Qt::white);
    b->setPalette(pal);
    if (before)
        bar->insertWidget(before, b);
    else
        bar->addWidget(b);
    return b;
}

QWidget* addToolDivider(QToolBar* bar, const QString& name, int width) {
    auto* d = new QWidget(bar);
    d->setObjectName(name);
    d->setFixedSize(width, 26);
    styleToolBarStrip(d);
    bar->addWidget(d);
    return d;
}
