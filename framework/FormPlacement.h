#pragma once

class QWidget;

/// Puts a top-level form in the middle of the available area of the screen it opens on (the
/// screen under the mouse, else the primary one). Called as the form is first shown, before
/// the window manager maps it, so it opens there rather than where the manager would put it.
void centreOnScreen(QWidget* form);

/// A single (not sizeable) border: the form keeps the size it opens with, at least what its
/// contents need; the window manager then offers neither resizing nor maximising.
void keepSize(QWidget* form);
