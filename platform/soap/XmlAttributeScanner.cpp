#include "XmlAttributeScanner.h"

namespace platform::soap {

bool XmlAttributeScanner::scan(const char* data, qsizetype size) {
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
            } else {
                m_state = State::Tag;
                m_count = 0;
            }
            break;
        case State::Tag:
            if (c == '"') {
                m_state = State::Double;
            } else if (c == '\'') {
                m_state = State::Single;
            } else if (c == '>') {
                m_state = State::Text;
            } else if (c == '=' && ++m_count > m_limit) {
                return false;
            }
            break;
        case State::Double:
            if (c == '"')
                m_state = State::Tag;
            break;
        case State::Single:
            if (c == '\'')
                m_state = State::Tag;
            break;
        case State::EndTag:
        case State::Declaration:
            if (c == '>')
                m_state = State::Text;
            break;
        case State::Bang:
            m_state = c == '-' ? State::BangDash : c == '[' ? State::CData : State::Declaration;
            break;
        case State::BangDash:
            m_state = State::Comment;
            break;
        case State::Comment:
            if (c == '>' && m_last == '-' && m_beforeLast == '-')
                m_state = State::Text;
            break;
        case State::CData:
            if (c == '>' && m_last == ']' && m_beforeLast == ']')
                m_state = State::Text;
            break;
        case State::Pi:
            if (c == '>' && m_last == '?')
                m_state = State::Text;
            break;
        }
        m_beforeLast = m_last;
        m_last = c;
    }
    return true;
}

} // namespace platform::soap
