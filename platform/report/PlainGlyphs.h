#pragma once

#include <QtGlobal>
#include <array>
#include <memory>

struct hb_face_t;
struct hb_font_t;
struct hb_set_t;
class QRawFont;

namespace platform {

/// The characters a face shows as themselves whatever stands around them: a left-to-right
/// character of a script that needs no shaping, with a glyph of its own in the face's
/// character map that no substitution or positioning of the face (kerning aside, which the
/// layout leaves off) acts on. A text made only of such characters is shaped by the character
/// map alone: its glyphs are its characters' and its width is the sum of their advances.
class PlainGlyphs {
public:
    /// Of a face HarfBuzz already holds (referenced, not copied).
    explicit PlainGlyphs(hb_face_t* face);
    /// Of the face Qt draws with, read through its tables.
    explicit PlainGlyphs(const QRawFont& raw);
    ~PlainGlyphs();
    PlainGlyphs(const PlainGlyphs&) = delete;
    PlainGlyphs& operator=(const PlainGlyphs&) = delete;

    static constexpr qint32 kComplex = -2;

    /// The glyph of the UTF-16 unit when it shows as itself, else kComplex (a surrogate, a
    /// mark, a control or format character, another script, or a glyph some lookup acts on).
    qint32 glyph(char16_t unit) {
        const Page* page = m_pages[unit >> 8].get();
        const qint32 g = page ? (*page)[unit & 0xff] : kUnknown;
        return g != kUnknown ? g : classify(unit);
    }

private:
    static constexpr qint32 kUnknown = -1;
    void init(hb_face_t* face);
    qint32 classify(char16_t unit);

    std::unique_ptr<QRawFont> m_raw; ///< the face the tables come from, when read from Qt
    hb_face_t* m_face = nullptr;
    hb_font_t* m_font = nullptr;
    hb_set_t* m_acted = nullptr;
    unsigned m_glyphs = 0;
    /// By UTF-16 unit, in pages of 256 made as they are first asked for: the plain glyph,
    /// kComplex, or kUnknown until classified.
    using Page = std::array<qint32, 256>;
    std::array<std::unique_ptr<Page>, 256> m_pages;
};

} // namespace platform
