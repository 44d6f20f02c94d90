#pragma once

#include "ReportFont.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>

namespace platform {

class ReportGroup;

/// One element of a band, positioned in millimetres from the top left of its band.
///
/// Elements are created by ReportBand's add functions and owned by the band; their addresses
/// stay valid for the life of the report, so a layout may keep pointers to fill them at run
/// time (a label's text in the before-print event, an image before printing).
class ReportElement {
public:
    enum class Kind {
        Label,          ///< fixed text()
        DataText,       ///< the current row's dataField(), through displayFormat()
        Sum,            ///< sum of dataField() over the rows the band covers
        Line,           ///< geometry().topLeft() to topRight() (horizontal) or bottomLeft()
        Image,          ///< image() stretched to geometry()
        Shape,          ///< a box filled with fillColor()
        SystemVariable, ///< page number or the date/time the generation started
    };
    enum class Variable { PageNumber, PrintDate, PrintTime, PrintDateTime };

    ReportElement(Kind kind, const QString& name) : m_kind(kind), m_name(name) {}

    Kind kind() const { return m_kind; }
    const QString& name() const { return m_name; }

    /// Left, top, width, height in mm within the band. A text with width 0 takes the width of
    /// its text (and, right-aligned, ends at left); height 0 is one line of its font.
    const QRectF& geometry() const { return m_geometry; }
    void setGeometry(const QRectF& mm) { m_geometry = mm; }

    const QString& text() const { return m_text; }
    void setText(const QString& text) { m_text = text; }

    const QString& dataField() const { return m_dataField; }
    void setDataField(const QString& field) { m_dataField = field; }

    const ReportFont& font() const { return m_font; }
    void setFont(const ReportFont& font) { m_font = font; }

    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment a) { m_alignment = a; }

    /// FormatMask float or date-time mask; empty: the value's plain display text.
    const QString& displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString& mask) { m_displayFormat = mask; }

    /// Several lines: the text wraps at the element's width and at its own line breaks (empty
    /// lines kept); the element grows downwards and, in a stretching band, the band with it.
    bool wordWrap() const { return m_wordWrap; }
    void setWordWrap(bool on) { m_wordWrap = on; }

    bool visible() const { return m_visible; }
    void setVisible(bool on) { m_visible = on; }

    /// Lines and box outlines, in points.
    double lineWeightPt() const { return m_lineWeightPt; }
    void setLineWeightPt(double pt) { m_lineWeightPt = pt; }
    Qt::Orientation orientation() const { return m_orientation; }
    void setOrientation(Qt::Orientation o) { m_orientation = o; }

    const QColor& fillColor() const { return m_fill; }
    void setFillColor(const QColor& c) { m_fill = c; }

    const QImage& image() const { return m_image; }
    void setImage(const QImage& image) { m_image = image; }

    Variable variable() const { return m_variable; }
    void setVariable(Variable v) { m_variable = v; }

    /// Sums: the group whose start clears them; nullptr clears only at the report's start.
    /// A sum added to a group's header or footer band resets with that group unless set.
    ReportGroup* resetGroup() const { return m_resetGroup; }
    void setResetGroup(ReportGroup* g) {
        m_resetGroup = g;
        m_resetGroupSet = true;
    }
    bool resetGroupSet() const { return m_resetGroupSet; }

private:
    Kind m_kind;
    QString m_name;
    QRectF m_geometry;
    QString m_text;
    QString m_dataField;
    ReportFont m_font;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    QString m_displayFormat;
    bool m_wordWrap = false;
    bool m_visible = true;
    double m_lineWeightPt = 0.75;
    Qt::Orientation m_orientation = Qt::Horizontal;
    QColor m_fill;
    QImage m_image;
    Variable m_variable = Variable::PageNumber;
    ReportGroup* m_resetGroup = nullptr;
    bool m_resetGroupSet = false;
};

} // namespace platform
