#pragma once

#include <functional>

class QChar;
class QEvent;
class QObject;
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

/// A form's key preview sees each key press once: at its first delivery, to the form's focused
/// control (the form itself when nothing has the focus), not the copies passed up to parents.
/// The key press when `event` is that delivery, else nullptr.
QKeyEvent* previewedKeyPress(QWidget* form, QObject* watched, QEvent* event);

/// Hands the key's character to the form's key-press handler (behind the handler boundary).
/// True when the key is consumed: the handler cleared it, or it failed.
bool runKeyPreview(QObject* form, const QKeyEvent* key,
                   const std::function<void(QChar&)>& formKeyPress);
