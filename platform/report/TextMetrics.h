#pragma once

#include "ReportFont.h"

#include <QFont>
#include <QStringList>

namespace platform {

/// Font measures in millimetres, the same for every device: taken unhinted at a fine
/// reference resolution, so that a text laid out here has the same width on screen at any
/// zoom, in a PDF and on paper.
class TextMetrics {
public:
    /// The measures of one font (shared, cached by the font's description).
    static TextMetrics& of(const ReportFont& font);

    double ascentMm() const { return m_ascent; }
    double lineHeightMm() const { return m_lineHeight; }
    double advanceMm(const QString& text);
    /// The text cut to the width it may take (characters that would stick out are dropped).
    QString fitted(const QString& text, double widthMm);
    /// Lines of the text wrapped at `widthMm` and at its own line breaks (empty lines kept);
    /// a word wider than the line is broken between characters.
    QStringList wrap(const QString& text, double widthMm);

    /// The font as devices should use it (unhinted, family with its metric-compatible
    /// substitutes), at `pixelSize` device pixels on a device of `dpi`.
    static QFont deviceFont(const ReportFont& font, double pixelSize, int dpi);

private:
    explicit TextMetrics(const ReportFont& font);
    struct Impl;
    Impl* d;
    double m_ascent = 0.0;
    double m_lineHeight = 0.0;
};

} // namespace platform
