/*
 * Decides, one UTF-16 unit at a time, whether a character can be drawn from the character map
 * alone, and remembers the answer. Both constructors end in init(), which gathers in m_acted the
 * glyphs that the face's substitution and positioning lookups touch. classify() tests a unit by
 * its Unicode properties and then against that set, so init() has to finish first.
 */
#include "PlainGlyphs.h"

#include <QByteArray>
#include <QChar>
#include <QRawFont>
#include <algorithm>
#include <hb-ot.h>
#include <hb.h>
#include <vector>

namespace platform {

namespace {

/// A table of the face, copied out of Qt's font engine for HarfBuzz.
hb_blob_t* tableOf(hb_face_t*, hb_tag_t tag, void* user) {
    const auto* raw = static_cast<const QRawFont*>(user);
    const char name[5] = {char(tag >> 24), char(tag >> 16), char(tag >> 8), char(tag), 0};
    // The copy lives on the heap because the blob outlives this call; the blob's destroy callback
    // frees it. An empty table returns no blob, which HarfBuzz takes as an absent table.
    auto* table = new QByteArray(raw->fontTable(name));
    if (table->isEmpty()) {
        delete table;
        return nullptr;
    }
    return hb_blob_create(table->constData(), unsigned(table->size()), HB_MEMORY_MODE_READONLY,
                          table, [](void* p) { delete static_cast<QByteArray*>(p); });
}

} // namespace

PlainGlyphs::PlainGlyphs(hb_face_t* face) {
    // The reference taken here is the one the destructor gives back, so the caller keeps its own.
    init(hb_face_reference(face));
}

PlainGlyphs::PlainGlyphs(const QRawFont& raw) : m_raw(std::make_unique<QRawFont>(raw)) {
    // HarfBuzz reads each table once, when first needed, from the copy of the face kept here.
    init(hb_face_create_for_tables(tableOf, m_raw.get(), nullptr));
}

void PlainGlyphs::init(hb_face_t* face) {
    m_face = face;
    m_font = hb_font_create(face);
    m_glyphs = hb_face_get_glyph_count(face);
    m_acted = hb_set_create();
    for (const hb_tag_t table : {HB_OT_TAG_GSUB, HB_OT_TAG_GPOS}) {
        unsigned count = hb_ot_layout_table_get_feature_tags(face, table, 0, nullptr, nullptr);
        std::vector<hb_tag_t> features(count);
        hb_ot_layout_table_get_feature_tags(face, table, 0, &count, features.data());
        features.erase(std::remove(features.begin(), features.end(), HB_TAG('k', 'e', 'r', 'n')),
                       features.end());
        // The list ends with HB_TAG_NONE. A face whose only feature is kerning leaves just this
        // terminator, which selects no lookups, whereas a null list would select them all.
        features.push_back(HB_TAG_NONE);
        hb_set_t* lookups = hb_set_create();
        hb_ot_layout_collect_lookups(face, table, nullptr, nullptr, features.data(), lookups);
        // HB_SET_VALUE_INVALID starts the walk before the first lookup. Context, input and output
        // glyphs all go into the one set.
        for (hb_codepoint_t lookup = HB_SET_VALUE_INVALID; hb_set_next(lookups, &lookup);)
            hb_ot_layout_lookup_collect_glyphs(face, table, lookup, m_acted, m_acted, m_acted,
                                               m_acted);
        hb_set_destroy(lookups);
    }
}

PlainGlyphs::~PlainGlyphs() {
    hb_set_destroy(m_acted);
    hb_font_destroy(m_font);
    hb_face_destroy(m_face);
}

qint32 PlainGlyphs::classify(char16_t unit) {
    std::unique_ptr<Page>& page = m_pages[unit >> 8];
    if (!page) {
        page = std::make_unique<Page>();
        page->fill(kUnknown);
    }
    qint32& g = (*page)[unit & 0xff];
    // g refers to the slot in the page, so storing kComplex first makes each early return below a
    // remembered answer. U+0416, for example, is slot 0x16 of page 4.
    g = kComplex;
    const QChar c(unit);
    if (c.isSurrogate() || c.isMark() || c.category() == QChar::Other_Control ||
        c.category() == QChar::Other_Format)
        return g;
    switch (c.script()) {
    case QChar::Script_Common:
    case QChar::Script_Latin:
    case QChar::Script_Greek:
    case QChar::Script_Cyrillic:
        break;
    default:
        return g;
    }
    switch (c.direction()) {
    case QChar::DirL:
    case QChar::DirEN:
    case QChar::DirES:
    case QChar::DirET:
    case QChar::DirCS:
    case QChar::DirWS:
    case QChar::DirON:
        break;
    default:
        return g;
    }
    hb_codepoint_t glyph = 0;
    // Glyph 0 is the face's missing-character glyph, so it does not count as a glyph of its own.
    if (hb_font_get_nominal_glyph(m_font, unit, &glyph) && glyph != 0 && glyph < m_glyphs &&
        !hb_set_has(m_acted, glyph))
        g = qint32(glyph);
    return g;
}

} // namespace platform
