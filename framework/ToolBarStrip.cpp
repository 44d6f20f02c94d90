/*
 * Builds the white button strip at the top of a form and finds the glyphs for its buttons.
 * buildToolBarStrip lays out the panel and returns its parts; the form then fills the bar through
 * addSpeedButton and addToolDivider, in the order the items are to appear. The widgets get Qt
 * parents that own and delete them, so callers hold plain pointers. No state is kept here between
 * calls.
 */
#include "ToolBarStrip.h"

#include <QFileInfo>
#include <QFrame>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// Setting the colours alone would not show on a plain widget, since it does not paint its own
// background by default; autofill makes Qt fill it with the Window colour.
void styleToolBarStrip(QWidget* strip) {
    QPalette pal = strip->palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::Button, Qt::white);
    strip->setPalette(pal);
    strip->setAutoFillBackground(true);
}

// owner must not have a layout yet, because Qt refuses a second one on the same widget. The form
// adds its own content to the returned layout, below the strip.
ToolBarStripParts buildToolBarStrip(QWidget* owner) {
    ToolBarStripParts parts{};
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    parts.layout = layout;
    parts.panel = new QFrame(owner);
    parts.panel->setObjectName(QStringLiteral("Panel_ToolBar"));
    parts.panel->setFrameShape(QFrame::NoFrame);
    // The strip is as tall as its buttons need (glyph above caption) and never grows.
    parts.panel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    styleToolBarStrip(parts.panel);
    auto* strip = new QVBoxLayout(parts.panel);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(0);

    parts.top = new QFrame(parts.panel);
    parts.top->setObjectName(QStringLiteral("Panel_TopToolBar"));
    parts.top->setFrameShape(QFrame::NoFrame);
    parts.top->setFixedHeight(5);
    styleToolBarStrip(parts.top);

    parts.bar = new QToolBar(parts.panel);
    parts.bar->setObjectName(QStringLiteral("ToolBar1"));
    parts.bar->setMinimumHeight(30);
    parts.bar->setMovable(false);
    parts.bar->setFloatable(false);
    parts.bar->setIconSize(QSize(16, 16));
    styleToolBarStrip(parts.bar);

    parts.bevel = new QFrame(parts.panel);
    parts.bevel->setObjectName(QStringLiteral("Bevel_Panel"));
    parts.bevel->setFrameShape(QFrame::HLine);
    parts.bevel->setFrameShadow(QFrame::Sunken);
    parts.bevel->setFixedHeight(3);

    // The order of adding is the order from top to bottom. The stretch takes any spare height, so
    // the bevel stays on the panel's lower edge.
    strip->addWidget(parts.top);
    strip->addWidget(parts.bar);
    strip->addStretch();
    strip->addWidget(parts.bevel);
    layout->addWidget(parts.panel, 0, Qt::AlignTop);
    return parts;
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
    // Without a glyph the text-only style is used, so that no height is reserved for an icon that
    // is not there.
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
    // Inactive is the colour group of a window that is not in front; without this line the
    // captions could change colour whenever the user switches windows.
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

QIcon installedSymbolicIcon(const QString& name) {
    // Themes that now ship only symbolic action icons store their bitmaps as
    // "<name>-symbolic.symbolic.png", which the icon loader does not find by name; without a
    // desktop session the current theme is often bare "hicolor", so the installed default
    // themes are looked at too.
    QStringList themes{QIcon::themeName(), QIcon::fallbackThemeName(), QStringLiteral("Adwaita")};
    // Either theme name may be empty, which would give a path without a theme folder. A theme
    // named twice, such as Adwaita when it is also the current one, is searched once.
    themes.removeAll(QString());
    themes.removeDuplicates();
    QIcon icon;
    // The search ends at the first folder and theme that hold at least one bitmap, so an icon
    // never mixes two themes.
    for (const QString& base : QIcon::themeSearchPaths())
        for (const QString& theme : std::as_const(themes)) {
            for (int size : {16, 24, 32, 48, 64}) {
                // %3 stands twice and one arg(size) fills both: theme Adwaita, size 16 and name
                // edit-find end in Adwaita/16x16/actions/edit-find-symbolic.symbolic.png.
                const QString file = QStringLiteral("%1/%2/%3x%3/actions/%4-symbolic.symbolic.png")
                                         .arg(base, theme)
                                         .arg(size)
                                         .arg(name);
                if (QFileInfo::exists(file))
                    icon.addFile(file, QSize(size, size));
            }
            if (!icon.isNull())
                return icon;
        }
    return icon;
}

// owner must not be null, though it is read only in the last step, when no theme lookup has found
// an icon.
QIcon actionIcon(const QWidget* owner, const char* themeName, QStyle::StandardPixmap fallback) {
    const QString name = QString::fromLatin1(themeName);
    if (QIcon::hasThemeIcon(name))
        return QIcon::fromTheme(name);
    const QString symbolic = name + QStringLiteral("-symbolic");
    if (QIcon::hasThemeIcon(symbolic))
        return QIcon::fromTheme(symbolic);
    const QIcon installed = installedSymbolicIcon(name);
    if (!installed.isNull())
        return installed;
    return owner->style()->standardIcon(fallback);
}
