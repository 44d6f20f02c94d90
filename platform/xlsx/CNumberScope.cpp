#include "CNumberScope.h"

namespace platform {

namespace {

// Built on first use and kept for the life of the process: newlocale is too costly per cell.
locale_t cLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return c;
}

} // namespace

CNumberScope::CNumberScope() {
    if (const locale_t c = cLocale())
        m_previous = uselocale(c);
}

CNumberScope::~CNumberScope() {
    if (m_previous)
        uselocale(m_previous);
}

} // namespace platform
