#pragma once

#include <QString>

/// Whether a window can be shown: Qt aborts the process when its platform plug-in finds no
/// display, so the host asks first and says so in its own words.
class DisplayCheck {
public:
    /// Empty when the platform Qt will use has a display (or needs none, like "offscreen");
    /// otherwise why there is none, for the user.
    static QString missingDisplay();
    /// For work that shows no window (demo creation, batch reports): the offscreen platform,
    /// whatever the environment names, so that no display is needed or even looked for. Call
    /// before the application object is created.
    static void useOffscreen();
};
