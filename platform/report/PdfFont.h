#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <memory>
#include <vector>

class QFont;
class QRawFont;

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
    /// The same for a face Qt picked itself (a fallback for characters the first face lacks);
    /// `family` names it in errors.
    PdfFont(const QRawFont& raw, const QString& family, int objectNumber);
    ~PdfFont();
    PdfFont(const PdfFont&) = delete;
    PdfFont& operator=(const PdfFont&) = delete;

    /// The number of the font's object (the Type0 font that pages refer to).
    int objectNumber() const { return m_object; }
    /// Appends the show operator for `text` (a Tj, or a TJ when glyphs need moving).
    void appendShow(QByteArray& content, const QString& text);
    /// Appends the show operator for `text` when every character of it is one the face shows
    /// as itself, and says whether it did (nothing is appended otherwise).
    bool appendPlain(QByteArray& content, const QString& text);
    /// Whether the face has a glyph of its own for the character.
    bool covers(char32_t ucs4);
    /// Appends the face's empty box for each character of `text` (which no installed face
    /// has, so the preview shows the box too), marked with the text itself so that it is
    /// still extracted, searched and copied. The boxes take up `advance` (thousandths of
    /// the em), the room the layout measured for them, so that what follows stays in place.
    void appendMissing(QByteArray& content, const QString& text, double advance);
    /// Writes the subset and the font's objects; throws ReportError when subsetting fails.
    void write(PdfWriter& writer);

private:
    QByteArray shape(const QString& text);

    struct Face;
    std::unique_ptr<Face> d;
    int m_object = 0;
    QHash<QString, QByteArray> m_shown; ///< text -> its show operator
    std::vector<bool> m_used;           ///< by glyph id
    std::vector<QString> m_unicode;     ///< by glyph id: the text the glyph stands for
    QHash<char32_t, bool> m_covers;
};

} // namespace platform
