#pragma once

#include "ReportFont.h"

#include <QFont>
#include <QStringList>
#include <memory>

namespace platform {

/// Font measures in millimetres, the same for every device: taken unhinted at a fine
/// reference resolution, so that a text laid out here has the same width on screen at any
/// zoom, in a PDF and on paper.
class TextMetrics {
public:
    /// The measures of one font (shared, cached by the font's description). The reference is
    /// good until releaseAll().
    static TextMetrics& of(const ReportFont& font);
    /// Frees the measures of every font measured so far; later calls of of() measure afresh.
    /// The cache does this itself as the library that holds it is unloaded.
    static void releaseAll();
    /// Fonts whose measures are held now.
    static int liveCount();

    ~TextMetrics();
    TextMetrics(const TextMetrics&) = delete;
    TextMetrics& operator=(const TextMetrics&) = delete;

    double ascentMm() const { return m_ascent; }
    double lineHeightMm() const { return m_lineHeight; }
    double advanceMm(const QString& text);
    /// The width as Qt's text layout shapes it, whatever the text: what advanceMm() answers
    /// for every text, there mostly from its characters' advances added up.
    double shapedAdvanceMm(const QString& text);
    /// The text as it is when it fits in `widthMm`, else its longest start that fits followed
    /// by "…" (just "…" when not even one character fits).
    QString elided(const QString& text, double widthMm);
    /// Lines of the text wrapped at `widthMm` and at its own line breaks (empty lines kept);
    /// a word wider than the line is broken between characters.
    QStringList wrap(const QString& text, double widthMm);

    /// The font as devices should use it (unhinted, family with its metric-compatible
    /// substitutes), at `pixelSize` device pixels on a device of `dpi`.
    static QFont deviceFont(const ReportFont& font, double pixelSize, int dpi);

private:
    explicit TextMetrics(const ReportFont& font);
    struct Impl;
    struct Cache;
    std::unique_ptr<Impl> d;
    double m_ascent = 0.0;
    double m_lineHeight = 0.0;
};

} // namespace platform
