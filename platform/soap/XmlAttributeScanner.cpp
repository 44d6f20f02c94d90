/*
 * Walks raw bytes through a state machine, one switch step per byte, and stops with a reason at
 * the first tag over a limit or the first declaration. State, counters and result live in members,
 * so a tag or comment cut between two calls goes on where it stopped. A start tag's counters begin
 * afresh at the byte after its "<" and grow until its ">", while quotes switch to states in which
 * "=" and ">" mean nothing.
 */
#include "XmlAttributeScanner.h"

namespace platform::soap {

XmlAttributeScanner::Result XmlAttributeScanner::scan(const char* data, qsizetype size) {
    static constexpr char kCData[] = "CDATA[";
    // A refusal sticks. The scan stopped in the middle of a piece, so the state no longer matches
    // the input that follows.
    if (m_result != Result::Ok)
        return m_result;
    for (qsizetype i = 0; i < size; ++i) {
        const char c = data[i];
        switch (m_state) {
        case State::Text:
            if (c == '<')
                m_state = State::Open;
            break;
        case State::Open:
            if (c == '/') {
                m_state = State::EndTag;
            } else if (c == '!') {
                m_state = State::Bang;
            } else if (c == '?') {
                m_state = State::Pi;
                m_run = 0;
            } else {
                m_state = State::Tag;
                m_count = 0;
                // The "<" and this character are two bytes already: <a b='1'> starts at 2 and
                // gains 7 more, its full 9 bytes.
                m_tagBytes = 2;
                ++m_startTags;
                if (c == '>')
                    m_state = State::Text; // "<>" is no tag; the reader refuses it
            }
            break;
        case State::Tag:
        case State::Single:
        case State::Double:
            if (++m_tagBytes > m_maxTag)
                return m_result = Result::StartTagTooLong;
            if (m_state == State::Single) {
                if (c == '\'')
                    m_state = State::Tag;
            } else if (m_state == State::Double) {
                if (c == '"')
                    m_state = State::Tag;
            } else if (c == '"') {
                m_state = State::Double;
            } else if (c == '\'') {
                m_state = State::Single;
            } else if (c == '>') {
                m_state = State::Text;
            } else if (c == '=') {
                // One "=" outside quotes stands for one attribute, so a="x=y" counts once. Exactly
                // m_limit attributes still pass.
                ++m_attributes;
                if (++m_count > m_limit)
                    return m_result = Result::TooManyAttributes;
            }
            break;
        case State::EndTag:
            if (c == '>')
                m_state = State::Text;
            break;
        case State::Bang:
            if (c == '-') {
                m_state = State::CommentDash;
            } else if (c == '[') {
                m_state = State::CDataOpen;
                m_run = 0;
            } else {
                return m_result = Result::Declaration;
            }
            break;
        case State::CommentDash:
            // "<!-" and anything but a second "-" is no comment; the reader refuses it.
            m_state = c == '-' ? State::Comment : State::Text;
            m_run = 0;
            break;
        case State::Comment:
            // Only "-->" ends a comment: "<!--->" leaves it open.
            if (c == '-') {
                ++m_run;
            } else {
                if (c == '>' && m_run >= 2)
                    m_state = State::Text;
                m_run = 0;
            }
            break;
        case State::CDataOpen:
            if (c != kCData[m_run])
                return m_result = Result::Declaration; // "<![INCLUDE[" and the like
            // m_run is the index of the next letter to match. sizeof counts the terminating zero
            // too, hence 7 - 1 = 6 letters.
            if (++m_run == int(sizeof(kCData) - 1)) {
                m_state = State::CData;
                m_run = 0;
            }
            break;
        case State::CData:
            if (c == ']') {
                ++m_run;
            } else {
                // Two or more, not exactly two, so that "]]]>" closes the section as well.
                if (c == '>' && m_run >= 2)
                    m_state = State::Text;
                m_run = 0;
            }
            break;
        case State::Pi:
            // m_run tells whether the previous byte was "?". The opening "?" does not count, so
            // "<?>" stays open.
            if (c == '>' && m_run)
                m_state = State::Text;
            m_run = c == '?';
            break;
        }
    }
    return Result::Ok;
}

} // namespace platform::soap
