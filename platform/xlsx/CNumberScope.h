#pragma once

#include <clocale>
#include <locale.h>

namespace platform {

/// Puts the C locale in effect on the calling thread for its lifetime, so that the
/// spreadsheet library's printf-style number formatting writes "8.801", never "8,801", whatever
/// LC_ALL says (the users run pt_BR). Per thread (uselocale), so other threads keep theirs.
class CNumberScope {
public:
    CNumberScope();
    ~CNumberScope();
    CNumberScope(const CNumberScope&) = delete;
    CNumberScope& operator=(const CNumberScope&) = delete;

    /// False when the C locale object could not be created (out of memory): numbers written
    /// now could take the process locale, so the write must fail.
    bool active() const { return m_previous != locale_t(nullptr); }

private:
    locale_t m_previous = locale_t(nullptr);
};

} // namespace platform
