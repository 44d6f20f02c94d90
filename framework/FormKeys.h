#pragma once

class QChar;
class QKeyEvent;
class QWidget;

/// Enter as Tab, shared by the base forms: in a grid Enter moves to the next cell (the grid
/// still receives the key), in a multi-line editor it stays a new line; anywhere else it is
/// swallowed (key becomes null) and the form moves the focus to the next control. Returns true
/// when the form should move the focus on.
bool enterMovesToNextControl(QWidget* focused, QChar& key);

/// The character a key gives a form's key preview: '\r' for Return and Enter, else the first
/// character of its text. False for keys without one (arrows, function keys).
bool previewedChar(const QKeyEvent* key, QChar& typed);
