#pragma once

#include "MessageBeep.h"

#include <QGuiApplication>

namespace platform {

/// Sets an override cursor for its lifetime; the destructor restores the previous one, also
/// when the guarded code throws.
template <Qt::CursorShape Shape> class CursorGuard {
public:
    CursorGuard() { QGuiApplication::setOverrideCursor(QCursor(Shape)); }
    ~CursorGuard() { QGuiApplication::restoreOverrideCursor(); }
    CursorGuard(const CursorGuard&) = delete;
    CursorGuard& operator=(const CursorGuard&) = delete;
};

/// Long database work in an event.
using SqlWaitCursor = CursorGuard<Qt::BusyCursor>;
/// Work that keeps the user waiting without the database (re-sorting a grid, building a page).
using HourglassCursor = CursorGuard<Qt::WaitCursor>;

} // namespace platform
