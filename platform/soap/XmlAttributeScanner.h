#pragma once

#include <QtGlobal>

#include <limits>

namespace platform::soap {

/// Follows the markup of raw XML bytes, fed in pieces, in one linear pass, and counts the
/// attributes and the bytes of each start tag. It runs ahead of the XML reader, whose own
/// checks of one element's attributes cost the square of their number and which reads one
/// token whole before it can look at the clock, so that an element with thousands of
/// attributes or a start tag of megabytes is refused before that cost is paid.
///
/// It keeps XML's own rules for where markup starts and ends (comments end only at the first
/// "-->" after "<!--", CDATA sections at the first "]]>", processing instructions at the first
/// "?>", quoted attribute values at their closing quote), so that on every well-formed prefix
/// of a message it is where the reader is. Declarations ("<!DOCTYPE", "<!ELEMENT", ...) are
/// refused: a SOAP message carries none. An ASCII-compatible encoding is assumed (the reader
/// is fed UTF-8).
class XmlAttributeScanner {
public:
    enum class Result { Ok, TooManyAttributes, StartTagTooLong, Declaration };

    void setLimit(int maxAttributes) { m_limit = maxAttributes; }
    /// Bytes of one start tag, from its "<" to its ">".
    void setMaxStartTag(qint64 bytes) { m_maxTag = bytes; }
    /// Ok until a start tag crosses a limit or a declaration starts; then that reason, and
    /// the scanner stays there.
    Result scan(const char* data, qsizetype size);

    /// True between the "<!" or "<?" of a comment, CDATA section or processing instruction
    /// and its end. The reader reads such a token again from its start whenever more bytes
    /// arrive, so the bytes are held until it is complete.
    bool insideMarkup() const {
        return m_state == State::Bang || m_state == State::CommentDash ||
               m_state == State::Comment || m_state == State::CDataOpen ||
               m_state == State::CData || m_state == State::Pi;
    }

    /// What was seen so far: start tags, and attributes (namespace declarations included) in
    /// all of them.
    qint64 startTags() const { return m_startTags; }
    qint64 attributes() const { return m_attributes; }

private:
    enum class State {
        Text,
        Open,        ///< after "<"
        Tag,         ///< inside a start tag
        Single,      ///< in a value quoted with '
        Double,      ///< in a value quoted with "
        EndTag,      ///< inside "</...>"
        Bang,        ///< after "<!"
        CommentDash, ///< after "<!-"
        Comment,
        CDataOpen, ///< inside "<![CDATA["
        CData,
        Pi,
    };
    State m_state = State::Text;
    Result m_result = Result::Ok;
    int m_limit = 100;
    qint64 m_maxTag = std::numeric_limits<qint64>::max();
    int m_count = 0;
    qint64 m_tagBytes = 0;
    int m_run = 0; ///< "-" or "]" just seen in a comment or CDATA; "?" in a PI; matched "CDATA["
    qint64 m_startTags = 0;
    qint64 m_attributes = 0;
};

} // namespace platform::soap
