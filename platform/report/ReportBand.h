#pragma once

#include "ReportElement.h"

#include <memory>
#include <vector>

namespace platform {

class ReportGroup;

/// A horizontal strip of the page with its elements. Owned by its Report or ReportGroup.
class ReportBand {
public:
    enum class Type { PageHeader, GroupHeader, Detail, GroupFooter, Summary, PageFooter };

    ReportBand(Type type, ReportGroup* group = nullptr) : m_type(type), m_group(group) {}
    ReportBand(const ReportBand&) = delete;
    ReportBand& operator=(const ReportBand&) = delete;

    Type type() const { return m_type; }
    /// The group of a group header or footer, else nullptr.
    ReportGroup* group() const { return m_group; }

    /// Height in mm. A band with height 0 and no elements prints nothing.
    double height() const { return m_height; }
    void setHeight(double mm) { m_height = mm; }

    /// Grows to show its tallest element (word-wrapped texts); otherwise a fixed height.
    bool stretch() const { return m_stretch; }
    void setStretch(bool on) { m_stretch = on; }

    bool visible() const { return m_visible; }
    void setVisible(bool on) { m_visible = on; }

    /// Fixed text.
    ReportElement* addLabel(const QString& name, const QString& text, const QRectF& mm,
                            const ReportFont& font, Qt::Alignment align = Qt::AlignLeft);
    /// The current row's field.
    ReportElement* addDataText(const QString& name, const QString& field, const QRectF& mm,
                               const ReportFont& font, Qt::Alignment align = Qt::AlignLeft,
                               const QString& displayFormat = QString());
    /// The sum of a field over the rows the band covers (see ReportElement::resetGroup()).
    ReportElement* addSum(const QString& name, const QString& field, const QRectF& mm,
                          const ReportFont& font, Qt::Alignment align = Qt::AlignRight,
                          const QString& displayFormat = QString());
    /// A horizontal line from (left, top), `lengthMm` long; vertical when asked.
    ReportElement* addLine(const QString& name, double left, double top, double lengthMm,
                           double weightPt, Qt::Orientation o = Qt::Horizontal);
    /// A picture stretched to its frame (set with ReportElement::setImage()).
    ReportElement* addImage(const QString& name, const QRectF& mm);
    /// A filled box; outlined when `borderPt` > 0.
    ReportElement* addShape(const QString& name, const QRectF& mm, const QColor& fill,
                            double borderPt = 0.0);
    ReportElement* addSystemVariable(const QString& name, ReportElement::Variable v,
                                     const QRectF& mm, const ReportFont& font,
                                     Qt::Alignment align = Qt::AlignLeft,
                                     const QString& displayFormat = QString());

    const std::vector<std::unique_ptr<ReportElement>>& elements() const { return m_elements; }
    /// nullptr when the band has no element of that name.
    ReportElement* element(const QString& name) const;
    bool isEmpty() const { return m_height <= 0.0 && m_elements.empty(); }

private:
    ReportElement* add(ReportElement::Kind kind, const QString& name, const QRectF& mm);

    Type m_type;
    ReportGroup* m_group;
    double m_height = 0.0;
    bool m_stretch = false;
    bool m_visible = true;
    std::vector<std::unique_ptr<ReportElement>> m_elements;
};

} // namespace platform
