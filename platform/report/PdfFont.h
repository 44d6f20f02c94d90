#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <memory>
#include <vector>

class QFont;

namespace platform {

class PdfWriter;

/// One face embedded in a PDF file as a CID-keyed TrueType font (Identity-H): texts are shaped
/// by HarfBuzz on the very tables of the face Qt draws with, with the same features Qt uses
/// (kerning off, as the layout measures), so glyphs and advances are the preview's. At the end
/// the face is written as the subset of the glyphs used, with their widths and a ToUnicode map
/// so that the text can be searched and copied.
class PdfFont {
public:
    /// Throws ReportError when the face cannot be read or is not a TrueType face.
    PdfFont(const QFont& font, int objectNumber);
    ~PdfFont();
    PdfFont(const PdfFont&) = delete;
    PdfFont& operator=(const PdfFont&) = delete;

    /// The number of the font's object (the Type0 font that pages refer to).
    int objectNumber() const { return m_object; }
    /// Appends the show operator for `text` (a Tj, or a TJ when glyphs need moving).
    void appendShow(QByteArray& content, const QString& text);
    /// Writes the subset and the font's objects; throws ReportError when subsetting fails.
    void write(PdfWriter& writer);

private:
    QByteArray shape(const QString& text);
    /// The glyph of a character that needs no shaping, or a negative number.
    qint32 plainGlyph(char16_t unit);

    struct Face;
    std::unique_ptr<Face> d;
    int m_object = 0;
    QHash<QString, QByteArray> m_shown; ///< text -> its show operator
    std::vector<bool> m_used;           ///< by glyph id
    std::vector<QString> m_unicode;     ///< by glyph id: the text the glyph stands for
};

} // namespace platform
