#pragma once

#include <QtGlobal>

namespace platform::soap {

/// Counts the attributes of each start tag in raw XML bytes, fed in pieces, in one linear pass.
/// It runs ahead of the XML reader, whose own checks of one element's attributes cost the
/// square of their number, so that an element with thousands of attributes is refused before
/// that cost is paid. Comments, CDATA sections, processing instructions and quoted values are
/// skipped; an ASCII-compatible encoding is assumed (the reader is fed UTF-8).
class XmlAttributeScanner {
public:
    void setLimit(int maxAttributes) { m_limit = maxAttributes; }
    /// False as soon as a start tag holds more attributes than the limit.
    bool scan(const char* data, qsizetype size);

private:
    enum class State {
        Text,
        Open,
        Tag,
        Single,
        Double,
        EndTag,
        Bang,
        BangDash,
        Comment,
        CData,
        Pi,
        Declaration
    };
    State m_state = State::Text;
    int m_limit = 100;
    int m_count = 0;
    char m_last = 0;
    char m_beforeLast = 0;
};

} // namespace platform::soap
