/*
 * Turns the font face Qt draws with into an embedded PDF font and writes text as PDF show
 * operators. The constructor rebuilds the face's file from its tables and opens it in HarfBuzz.
 * The append methods then put glyph ids into page content as four hex digits each, marking the
 * glyphs used and noting the characters they stand for. write() subsets the face to the marked
 * glyphs and emits widths and a character map for them, so it has to run after the last text was
 * appended. Glyph ids stay the same throughout, which is why content can be produced before the
 * subset exists.
 */
#include "PdfFont.h"

#include "PdfWriter.h"
#include "PlainGlyphs.h"
#include "ReportError.h"

#include <QFont>
#include <QRawFont>
#include <algorithm>
#include <climits>
#include <cmath>
#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>

namespace platform {

namespace {

// The tables a TrueType face may carry that matter for shaping, measuring or embedding.
constexpr const char* kTables[] = {"OS/2", "cmap", "cvt ", "fpgm", "gasp", "glyf", "head",
                                   "hhea", "hmtx", "kern", "loca", "maxp", "name", "post",
                                   "prep", "GDEF", "GPOS", "GSUB", "vhea", "vmtx"};

// Packs a four-character tag with its first character in the highest byte, as sfnt files and
// HarfBuzz do: "glyf" gives 0x676C7966. Shorter names need their padding space, as in "cvt ".
quint32 tagOf(const char* t) {
    return quint32(quint8(t[0])) << 24 | quint32(quint8(t[1])) << 16 | quint32(quint8(t[2])) << 8 |
           quint32(quint8(t[3]));
}

// High byte first, since sfnt files are big-endian on every platform.
void put16(QByteArray& b, quint16 v) {
    b.append(char(v >> 8));
    b.append(char(v & 0xff));
}

void put32(QByteArray& b, quint32 v) {
    put16(b, quint16(v >> 16));
    put16(b, quint16(v & 0xffff));
}

// Signed big-endian read: the bytes FF 38 give -200. Reading past the end gives 0, so a missing or
// short table yields zero metrics instead of an error. The offset must not be negative.
int read16(const QByteArray& t, int at) {
    if (at + 2 > t.size())
        return 0;
    return qint16(quint16(quint8(t[at]) << 8 | quint8(t[at + 1])));
}

/// The face Qt draws `font` with, as one sfnt file rebuilt from its tables: HarfBuzz shapes
/// and subsets it, and it is the face of the preview whatever file fontconfig picked.
QByteArray sfntOf(const QRawFont& raw, QHash<QByteArray, QByteArray>& tables) {
    QList<QByteArray> tags;
    for (const char* tag : kTables) {
        const QByteArray t = raw.fontTable(tag);
        if (!t.isEmpty()) {
            tables.insert(QByteArray(tag), t);
            tags << QByteArray(tag);
        }
    }
    // The table directory has to be in ascending tag order, because readers may search it by
    // halves. Capitals sort before small letters, so "OS/2" comes ahead of "cmap".
    std::sort(tags.begin(), tags.end());
    QByteArray out;
    const quint16 n = quint16(tags.size());
    // The header carries figures for that binary search, based on the largest power of two not
    // above the table count. For 13 tables that is 8 with log2 3, so the fields are 128, 3 and 13
    // * 16 - 128 = 80.
    quint16 pow2 = 1;
    quint16 log2 = 0;
    while (pow2 * 2 <= n) {
        pow2 *= 2;
        ++log2;
    }
    // The version number that marks a font with TrueType outlines.
    put32(out, 0x00010000);
    put16(out, n);
    put16(out, quint16(pow2 * 16));
    put16(out, log2);
    put16(out, quint16(n * 16 - pow2 * 16));
    // Table data begins after the 12 byte header and one 16 byte entry for each table: at 220 for
    // 13 tables.
    quint32 offset = 12 + 16 * quint32(n);
    for (const QByteArray& tag : tags) {
        const QByteArray& t = tables[tag];
        // A table's checksum is the sum of its big-endian 32-bit words, wrapping on overflow, with
        // the last word filled up with zero bytes.
        quint32 sum = 0;
        for (qsizetype i = 0; i < t.size(); i += 4) {
            quint32 word = 0;
            for (int k = 0; k < 4; ++k)
                word = word << 8 | (i + k < t.size() ? quint8(t[i + k]) : 0);
            sum += word;
        }
        put32(out, tagOf(tag.constData()));
        put32(out, sum);
        put32(out, offset);
        put32(out, quint32(t.size()));
        // Tables start on 4 byte boundaries. One of 10 bytes is entered with length 10 but moves
        // the next offset on by 12.
        offset += (quint32(t.size()) + 3) & ~3u;
    }
    // Must follow the directory's order and padding exactly, or the offsets written above point to
    // the wrong data. The header and directory are a multiple of 4 long, so padding by the total
    // size matches.
    for (const QByteArray& tag : tags) {
        out.append(tables[tag]);
        while (out.size() % 4)
            out.append('\0');
    }
    return out;
}

// Exactly four digits, as the Identity-H encoding reads two bytes for each glyph: 300 becomes
// 012C. Bits above the sixteenth are dropped.
void appendHex4(QByteArray& out, unsigned v) {
    static const char kHex[] = "0123456789ABCDEF";
    const char c[4] = {kHex[(v >> 12) & 15], kHex[(v >> 8) & 15], kHex[(v >> 4) & 15],
                       kHex[v & 15]};
    out.append(c, 4);
}

} // namespace

// Owns the HarfBuzz objects and the bytes they read. The metrics are in font units and are scaled
// to thousandths of the em when written. HarfBuzz's destroy functions accept null, so a
// constructor that throws halfway still cleans up properly.
struct PdfFont::Face {
    QByteArray sfnt;
    hb_blob_t* blob = nullptr;
    hb_face_t* face = nullptr;
    hb_font_t* font = nullptr;
    hb_buffer_t* buffer = nullptr;
    unsigned upem = 1000;
    unsigned glyphs = 0;
    QByteArray postscriptName;
    int bbox[4] = {0, 0, 0, 0};
    double italicAngle = 0;
    int ascent = 0;
    int descent = 0;
    int capHeight = 0;
    /// The characters the face shows as themselves: a text made of them needs no shaping.
    std::unique_ptr<PlainGlyphs> plain;
    ~Face() {
        // Released ahead of the face it was built from.
        plain.reset();
        hb_buffer_destroy(buffer);
        hb_font_destroy(font);
        hb_face_destroy(face);
        hb_blob_destroy(blob);
    }
};

PdfFont::PdfFont(const QFont& font, int objectNumber)
    : PdfFont(QRawFont::fromFont(font), font.family(), objectNumber) {}

PdfFont::PdfFont(const QRawFont& raw, const QString& family, int objectNumber)
    : d(std::make_unique<Face>()), m_object(objectNumber) {
    QHash<QByteArray, QByteArray> tables;
    if (raw.isValid())
        d->sfnt = sfntOf(raw, tables);
    // Only glyf outlines can go into the FontFile2 stream that write() produces, so a face with
    // CFF outlines is refused. An invalid raw font leaves the table map empty and ends here too.
    if (!tables.contains("glyf") || !tables.contains("head") || !tables.contains("hmtx"))
        throw ReportError(
            QStringLiteral("A fonte \"%1\" não pode ser embutida no PDF (não é TrueType).")
                .arg(family));
    // The blob refers to the bytes of d->sfnt without copying them, so that array must stay
    // unchanged for as long as the blob lives.
    d->blob = hb_blob_create(d->sfnt.constData(), unsigned(d->sfnt.size()), HB_MEMORY_MODE_READONLY,
                             nullptr, nullptr);
    d->face = hb_face_create(d->blob, 0);
    d->font = hb_font_create(d->face);
    d->buffer = hb_buffer_create();
    d->upem = std::max(1u, hb_face_get_upem(d->face));
    // With the scale equal to the units per em, HarfBuzz reports advances and offsets in font
    // units. PDF wants thousandths of the em, hence the factor 1000 / upem elsewhere: 1024 units
    // of 2048 are 500.
    hb_font_set_scale(d->font, int(d->upem), int(d->upem));
    d->glyphs = hb_face_get_glyph_count(d->face);
    if (!hb_buffer_allocation_successful(d->buffer) || d->glyphs == 0)
        throw ReportError(
            QStringLiteral("A fonte \"%1\" não pode ser embutida no PDF.").arg(family));
    // Both lists are indexed by glyph id and keep this size, so an id must be below d->glyphs
    // before it is used as an index.
    m_used.assign(d->glyphs, false);
    m_unicode.resize(d->glyphs);
    d->plain = std::make_unique<PlainGlyphs>(d->face);

    char name[128];
    unsigned len = sizeof name;
    hb_ot_name_get_utf8(d->face, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &len, name);
    // The name becomes a PDF name object, where spaces, slashes and brackets would end it, so such
    // characters are left out: "My Font(1)-Bold" turns into "MyFont1-Bold".
    for (unsigned i = 0; i < len && name[i]; ++i)
        if (QChar::isLetterOrNumber(char32_t(quint8(name[i]))) || name[i] == '-')
            d->postscriptName.append(name[i]);
    if (d->postscriptName.isEmpty())
        d->postscriptName = "Font";

    const QByteArray& head = tables["head"];
    // xMin, yMin, xMax and yMax lie one after the other from byte 36 of the head table.
    for (int i = 0; i < 4; ++i)
        d->bbox[i] = read16(head, 36 + 2 * i);
    const QByteArray post = tables.value("post");
    // A 16.16 fixed-point number: the high half is signed, while the low half is a plain fraction
    // and needs the cast to undo the sign of read16(). FFF6 8000 gives -10 + 0.5 = -9.5.
    d->italicAngle = read16(post, 4) + quint16(read16(post, 6)) / 65536.0;
    const QByteArray hhea = tables.value("hhea");
    d->ascent = read16(hhea, 4);
    d->descent = read16(hhea, 6);
    const QByteArray os2 = tables.value("OS/2");
    // The capital height entered the OS/2 table with version 2. For an older or absent table the
    // ascent stands in for it.
    d->capHeight = read16(os2, 0) >= 2 ? read16(os2, 88) : d->ascent;
}

PdfFont::~PdfFont() = default;

bool PdfFont::appendPlain(QByteArray& content, const QString& text) {
    // Most texts of a report (figures, dates, names in Latin letters) are characters that
    // the face shows as themselves, with no lookup acting on them: their glyphs come straight
    // from the character map, as the shaping would give them.
    const qsizetype start = content.size();
    // Written straight into the page content and cut off again at the first character that needs
    // shaping, so on false the content is as it was. Glyphs marked up to that point stay marked,
    // which at most adds them to the subset.
    content.append('<');
    for (const QChar c : text) {
        const qint32 g = d->plain->glyph(c.unicode());
        if (g < 0) {
            content.truncate(start);
            return false;
        }
        // The first character seen for a glyph is the one it reads back as, even if another
        // character shares the glyph later.
        if (!m_used[size_t(g)]) {
            m_used[size_t(g)] = true;
            m_unicode[size_t(g)] = QString(c);
        }
        appendHex4(content, unsigned(g));
    }
    content.append(">Tj\n");
    return true;
}

void PdfFont::appendShow(QByteArray& content, const QString& text) {
    if (appendPlain(content, text))
        return;
    // Shaped texts are kept as finished operators, since the same text gives the same glyphs.
    // Reuse needs no new marking because marks in m_used are not taken back.
    auto it = m_shown.constFind(text);
    if (it == m_shown.constEnd()) {
        // Bounds the memory by dropping the whole cache. This also invalidates the iterator, which
        // the insert below replaces.
        if (m_shown.size() > 50000)
            m_shown.clear();
        it = m_shown.insert(text, shape(text));
    }
    content.append(*it);
}

// Glyph 0 is the missing-glyph box, so a character mapped to it counts as not covered. Negative
// answers are remembered as well.
bool PdfFont::covers(char32_t ucs4) {
    auto it = m_covers.constFind(ucs4);
    if (it != m_covers.constEnd())
        return *it;
    hb_codepoint_t glyph = 0;
    const bool has = hb_font_get_nominal_glyph(d->font, ucs4, &glyph) && glyph != 0;
    m_covers.insert(ucs4, has);
    return has;
}

// Draws a box for each character but keeps the text readable: ActualText holds the real characters
// as UTF-16 behind the byte order mark FEFF, for copying and searching. The advance is the room to
// fill, in thousandths of the em.
void PdfFont::appendMissing(QByteArray& content, const QString& text, double advance) {
    m_used[0] = true;
    content.append("/Span<</ActualText<FEFF");
    for (const QChar c : text)
        appendHex4(content, c.unicode());
    content.append(">>>BDC\n");
    QByteArray boxes = "<";
    int count = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (!text.at(i).isLowSurrogate()) {
            appendHex4(boxes, 0);
            ++count;
        }
    boxes.append(">Tj\n");
    // The boxes are stretched (or narrowed) to that room rather than spaced: a gap inside
    // the text would read back as a space that is not in it.
    const double natural = count * hb_font_get_glyph_h_advance(d->font, 0) * 1000.0 / d->upem;
    // Tz scales horizontally in percent: two boxes of 600 in a room of 1500 get 100 * 1500 / 1200
    // = 125. The test for a positive width also avoids a division by zero.
    const bool scaled = natural > 0 && advance > 0 && std::abs(advance - natural) > 0.001;
    if (scaled) {
        PdfWriter::appendReal(content, 100 * advance / natural, 3);
        content.append(" Tz\n");
    }
    content.append(boxes);
    // The scaling is part of the text state and would carry over to the text that follows.
    if (scaled)
        content.append("100 Tz\n");
    content.append("EMC\n");
}

QByteArray PdfFont::shape(const QString& text) {
    hb_buffer_t* buf = d->buffer;
    // The one buffer serves every call, so the previous text and its direction and script are
    // cleared first.
    hb_buffer_clear_contents(buf);
    // Adding UTF-16 makes the cluster values indices into the QString, which the mid() call below
    // relies on.
    hb_buffer_add_utf16(buf, reinterpret_cast<const uint16_t*>(text.utf16()), int(text.size()), 0,
                        int(text.size()));
    hb_buffer_guess_segment_properties(buf);
    // The layout measures with kerning off; everything else as Qt shapes.
    static const hb_feature_t noKerning{HB_TAG('k', 'e', 'r', 'n'), 0, 0, UINT_MAX};
    hb_shape(d->font, buf, &noKerning, 1);
    unsigned n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, nullptr);

    // The characters each glyph stands for: its cluster, given to the cluster's first glyph.
    for (unsigned i = 0; i < n; ++i) {
        const unsigned g = info[i].codepoint;
        if (g >= d->glyphs)
            continue;
        m_used[g] = true;
        // The missing-glyph box gets no characters, a glyph keeps its first assignment, and later
        // glyphs of a cluster stay empty so the text is not read back twice.
        if (g == 0 || !m_unicode[g].isEmpty() || (i > 0 && info[i - 1].cluster == info[i].cluster))
            continue;
        // A cluster ends where the next higher one begins. The search covers all glyphs because
        // right-to-left text lists its clusters in descending order. For "office" with an ffi
        // ligature the clusters are 0, 1, 4 and 5, so the ligature gets the three characters from
        // index 1.
        unsigned end = unsigned(text.size());
        for (unsigned k = 0; k < n; ++k)
            if (info[k].cluster > info[i].cluster && info[k].cluster < end)
                end = info[k].cluster;
        m_unicode[g] = text.mid(info[i].cluster, end - info[i].cluster);
    }

    // If each glyph sits where its own width puts it, a single Tj string is enough, since the
    // viewer advances by the same widths from the W array.
    bool plain = true;
    for (unsigned i = 0; i < n && plain; ++i)
        plain = pos[i].x_offset == 0 && pos[i].y_offset == 0 &&
                pos[i].x_advance == hb_font_get_glyph_h_advance(d->font, info[i].codepoint);
    QByteArray out;
    out.reserve(int(n) * 4 + 8);
    if (plain) {
        out.append('<');
        for (unsigned i = 0; i < n; ++i)
            appendHex4(out, info[i].codepoint);
        out.append(">Tj\n");
        return out;
    }
    // Glyphs that the shaping moves: TJ adjustments in thousandths of the em (a positive
    // number moves the next glyph left). A vertical offset (a combining mark over a letter,
    // where the data is not in precomposed form) is not applied: the mark sits on the line.
    const double k = 1000.0 / d->upem;
    out.append("[<");
    for (unsigned i = 0; i < n; ++i) {
        const hb_codepoint_t g = info[i].codepoint;
        const int xoff = pos[i].x_offset;
        // How much wider the glyph's own width is than the advance the shaping wants. The number
        // before a glyph applies its offset, and the one after it takes back both offset and
        // difference. With 1000 units per em, width 500, advance 450 and offset 20, the numbers
        // are -20 and 70, and the pen ends at 20 + 500 - 70 = 450.
        const int drift = hb_font_get_glyph_h_advance(d->font, g) - pos[i].x_advance;
        if (xoff != 0) {
            // Closes the hex string, puts the number between strings as TJ requires, and opens the
            // next one.
            out.append('>');
            PdfWriter::appendReal(out, -xoff * k, 3);
            out.append('<');
        }
        appendHex4(out, g);
        if (xoff + drift != 0) {
            out.append('>');
            PdfWriter::appendReal(out, (xoff + drift) * k, 3);
            out.append('<');
        }
    }
    out.append(">]TJ\n");
    return out;
}

void PdfFont::write(PdfWriter& w) {
    hb_subset_input_t* input = hb_subset_input_create_or_fail();
    if (!input)
        throw ReportError(QStringLiteral("Sem memória para embutir a fonte no PDF."));
    hb_set_t* glyphs = hb_subset_input_glyph_set(input);
    // The missing-glyph box goes in even if no text used it.
    hb_set_add(glyphs, 0);
    quint32 tagHash = 0;
    for (unsigned g = 0; g < d->glyphs; ++g)
        if (m_used[g]) {
            hb_set_add(glyphs, g);
            // Hashes the ids in ascending order, so the same set of glyphs gives the same subset
            // tag whatever order the texts came in.
            tagHash = tagHash * 31 + g;
        }
    // Glyph ids stay as they are (the pages show them as CIDs with an identity map); hinting
    // goes, as the preview draws unhinted. The missing-glyph box keeps its outline: a
    // character no installed face has prints as that box, not as a blank gap.
    hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NO_HINTING |
                                         HB_SUBSET_FLAGS_NOTDEF_OUTLINE);
    hb_set_t* drop = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
    // Layout tables have done their work once the text is shaped; page content names glyphs
    // directly, so a viewer has no use for them.
    for (const char* tag : {"GSUB", "GPOS", "GDEF", "kern", "vhea", "vmtx", "gasp"})
        hb_set_add(drop, tagOf(tag));
    hb_face_t* subset = hb_subset_or_fail(d->face, input);
    hb_subset_input_destroy(input);
    if (!subset)
        throw ReportError(QStringLiteral("Não foi possível embutir a fonte \"%1\" no PDF.")
                              .arg(QString::fromLatin1(d->postscriptName)));
    hb_blob_t* blob = hb_face_reference_blob(subset);
    unsigned length = 0;
    const char* data = hb_blob_get_data(blob, &length);
    // Copies the data, because the blob and the subset face that own it are released next.
    const QByteArray file(data, qsizetype(length));
    hb_blob_destroy(blob);
    hb_face_destroy(subset);
    if (file.isEmpty())
        throw ReportError(QStringLiteral("Não foi possível embutir a fonte \"%1\" no PDF.")
                              .arg(QString::fromLatin1(d->postscriptName)));

    QByteArray name;
    // PDF marks a subset with six capitals and a plus sign before the font name. The hash is read
    // in base 26, lowest digit first: 28 gives CBAAAA.
    for (int i = 0; i < 6; ++i) {
        name.append(char('A' + tagHash % 26));
        tagHash /= 26;
    }
    name += '+' + d->postscriptName;

    // The numbers are taken up front because each object refers to others that are written after
    // it.
    const int cidFont = w.reserve();
    const int descriptor = w.reserve();
    const int fontFile = w.reserve();
    const int toUnicode = w.reserve();
    const double k = 1000.0 / d->upem;
    QByteArray& o = w.out();

    w.beginObject(m_object);
    o += "<</Type/Font/Subtype/Type0/BaseFont/" + name + "/Encoding/Identity-H/DescendantFonts[";
    PdfWriter::appendInt(o, cidFont);
    o += " 0 R]/ToUnicode ";
    PdfWriter::appendInt(o, toUnicode);
    o += " 0 R>>";
    w.endObject();

    w.beginObject(cidFont);
    o += "<</Type/Font/Subtype/CIDFontType2/BaseFont/" + name +
         "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>/FontDescriptor ";
    PdfWriter::appendInt(o, descriptor);
    o += " 0 R/CIDToGIDMap/Identity/W[";
    // Consecutive used glyphs share one entry, the first id followed by their widths: glyphs 3, 4
    // and 7 give 3[w3 w4 ]7[w7 ]. The inner loop moves g on, so the outer one has no step of its
    // own.
    for (unsigned g = 0; g < d->glyphs;) {
        if (!m_used[g]) {
            ++g;
            continue;
        }
        PdfWriter::appendInt(o, g);
        o += '[';
        for (; g < d->glyphs && m_used[g]; ++g) {
            PdfWriter::appendReal(o, hb_font_get_glyph_h_advance(d->font, g) * k, 3);
            o += ' ';
        }
        o += ']';
    }
    o += "]>>";
    w.endObject();

    w.beginObject(descriptor);
    o += "<</Type/FontDescriptor/FontName/" + name + "/Flags ";
    // Descriptor flags of the PDF format: 32 stands for a nonsymbolic font, 64 for an italic one.
    PdfWriter::appendInt(o, 32 | (d->italicAngle != 0 ? 64 : 0));
    o += "/FontBBox[";
    for (int i = 0; i < 4; ++i) {
        PdfWriter::appendReal(o, d->bbox[i] * k, 0);
        o += i < 3 ? " " : "]";
    }
    o += "/ItalicAngle ";
    PdfWriter::appendReal(o, d->italicAngle, 2);
    o += "/Ascent ";
    PdfWriter::appendReal(o, d->ascent * k, 0);
    o += "/Descent ";
    PdfWriter::appendReal(o, d->descent * k, 0);
    o += "/CapHeight ";
    PdfWriter::appendReal(o, d->capHeight * k, 0);
    o += "/StemV 80/FontFile2 ";
    PdfWriter::appendInt(o, fontFile);
    o += " 0 R>>";
    w.endObject();

    // Length1 is the size of the font file itself, before any stream filter.
    QByteArray dict = "/Length1 ";
    PdfWriter::appendInt(dict, file.size());
    w.streamObject(fontFile, dict, file);

    // This map leads from glyph ids back to characters, so that text can be copied and searched.
    // The codes are two bytes long, like those in the page content.
    QByteArray cmap = "/CIDInit/ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                      "/CIDSystemInfo<</Registry(Adobe)/Ordering(UCS)/Supplement 0>>def\n"
                      "/CMapName/Adobe-Identity-UCS def\n/CMapType 2 def\n"
                      "1 begincodespacerange\n<0000><FFFF>\nendcodespacerange\n";
    std::vector<unsigned> mapped;
    // Glyph 0 is left out, as its text comes from ActualText, and so are glyphs with no characters
    // of their own, such as the later ones of a cluster.
    for (unsigned g = 1; g < d->glyphs; ++g)
        if (m_used[g] && !m_unicode[g].isEmpty())
            mapped.push_back(g);
    // A bfchar block may hold at most 100 entries, so 250 glyphs are split into blocks of 100, 100
    // and 50.
    for (size_t i = 0; i < mapped.size(); i += 100) {
        const size_t count = std::min<size_t>(100, mapped.size() - i);
        PdfWriter::appendInt(cmap, qsizetype(count));
        cmap += " beginbfchar\n";
        for (size_t j = i; j < i + count; ++j) {
            cmap += '<';
            appendHex4(cmap, mapped[j]);
            cmap += "><";
            // One glyph may stand for several UTF-16 units: an ffi ligature is written as
            // 006600660069.
            for (QChar c : m_unicode[mapped[j]])
                appendHex4(cmap, c.unicode());
            cmap += ">\n";
        }
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict/CMap defineresource pop\nend\nend\n";
    w.streamObject(toUnicode, QByteArray(), cmap);
}

} // namespace platform
