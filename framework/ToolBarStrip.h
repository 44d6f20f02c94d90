#pragma once

#include <tuple>

#include <QIcon>
#include <QString>
#include <QStyle>

class QAction;
class QBoxLayout;
class QFrame;
class QToolBar;
class QVBoxLayout;
class QToolButton;
class QWidget;

/// The look of the framework's tool-bar strip, shared by the base forms and the print form:
/// a white strip with flat 65 x 26 buttons, bold navy captions under a glyph.

/// Paints widget (a panel or the tool bar) white, without frame.
void styleToolBarStrip(QWidget* strip);

/// The strip's parts, from top to bottom: a 5-pixel band, the tool bar and a sunken bevel, in
/// a panel as tall as its buttons need.
struct ToolBarStripParts {
    QFrame* panel;       ///< "Panel_ToolBar"
    QFrame* top;         ///< "Panel_TopToolBar"
    QToolBar* bar;       ///< "ToolBar1": buttons are added to it afterwards
    QFrame* bevel;       ///< "Bevel_Panel"
    QVBoxLayout* layout; ///< the owner's top-to-bottom layout, the strip first

    /// For assigning the forms' members at once: panel, top, bar, bevel.
    std::tuple<QFrame*, QFrame*, QToolBar*, QFrame*> members() const {
        return {panel, top, bar, bevel};
    }
};

/// Gives owner its top-to-bottom layout (no margins, no spacing) with the strip at the top.
ToolBarStripParts buildToolBarStrip(QWidget* owner);

/// A flat speed button in the strip's look, added at the end of bar (or before the action
/// `before`). The hint is kept as the "hint" property and shown as tooltip only when showHint
/// is set. To hide it, hide its action in the bar (QToolBar ignores the widget's own state).
QToolButton* addSpeedButton(QToolBar* bar, const QString& name, const QString& caption,
                            const QString& hint, bool showHint, const QIcon& glyph = QIcon(),
                            QAction* before = nullptr);

/// A glyph that shows what a button does: the desktop theme's icon of that name (freedesktop
/// naming: "document-print", "document-save", "edit-find", ...; its symbolic variant when the
/// theme has only that; the bitmaps of an installed theme's symbolic icon when the loader
/// cannot find it by name), else the style's standard pixmap.
QIcon actionIcon(const QWidget* owner, const char* themeName, QStyle::StandardPixmap fallback);
/// The bitmaps ("<name>-symbolic.symbolic.png") of an installed theme's symbolic icon: the
/// current theme, its fallback, then Adwaita; a null icon when none has it.
QIcon installedSymbolicIcon(const QString& name);

/// A divider of the given width, added at the end of bar.
QWidget* addToolDivider(QToolBar* bar, const QString& name, int width);
