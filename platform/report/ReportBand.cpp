/*
 * Builds a band's contents: the typed functions go through one private add(), which creates the
 * element, stores it and returns a plain pointer, then set the properties their kind needs. The
 * band keeps ownership, while the caller may go on changing the element through that pointer.
 * Elements stay in the order they were added, which is also the order ReportGenerator lays them
 * out in.
 */
#include "ReportBand.h"

namespace platform {

ReportElement* ReportBand::add(ReportElement::Kind kind, const QString& name, const QRectF& mm) {
    // The vector holds pointers, so when it grows only those move and element addresses handed out
    // earlier stay valid.
    m_elements.push_back(std::make_unique<ReportElement>(kind, name));
    ReportElement* e = m_elements.back().get();
    e->setGeometry(mm);
    return e;
}

ReportElement* ReportBand::addLabel(const QString& name, const QString& text, const QRectF& mm,
                                    const ReportFont& font, Qt::Alignment align) {
    ReportElement* e = add(ReportElement::Kind::Label, name, mm);
    e->setText(text);
    e->setFont(font);
    e->setAlignment(align);
    return e;
}

ReportElement* ReportBand::addDataText(const QString& name, const QString& field, const QRectF& mm,
                                       const ReportFont& font, Qt::Alignment align,
                                       const QString& displayFormat) {
    ReportElement* e = add(ReportElement::Kind::DataText, name, mm);
    e->setDataField(field);
    e->setFont(font);
    e->setAlignment(align);
    e->setDisplayFormat(displayFormat);
    return e;
}

ReportElement* ReportBand::addSum(const QString& name, const QString& field, const QRectF& mm,
                                  const ReportFont& font, Qt::Alignment align,
                                  const QString& displayFormat) {
    // Leaves resetGroupSet() false, which makes the generator fall back to the band's own group
    // for clearing the sum.
    ReportElement* e = add(ReportElement::Kind::Sum, name, mm);
    e->setDataField(field);
    e->setFont(font);
    e->setAlignment(align);
    e->setDisplayFormat(displayFormat);
    return e;
}

ReportElement* ReportBand::addLine(const QString& name, double left, double top, double lengthMm,
                                   double weightPt, Qt::Orientation o) {
    // The rectangle has no thickness: 50 mm from (10, 5) gives width 50 and height 0, or width 0
    // and height 50 when vertical.
    const QRectF r =
        o == Qt::Horizontal ? QRectF(left, top, lengthMm, 0.0) : QRectF(left, top, 0.0, lengthMm);
    ReportElement* e = add(ReportElement::Kind::Line, name, r);
    e->setLineWeightPt(weightPt);
    e->setOrientation(o);
    return e;
}

ReportElement* ReportBand::addImage(const QString& name, const QRectF& mm) {
    return add(ReportElement::Kind::Image, name, mm);
}

ReportElement* ReportBand::addShape(const QString& name, const QRectF& mm, const QColor& fill,
                                    double borderPt) {
    ReportElement* e = add(ReportElement::Kind::Shape, name, mm);
    e->setFillColor(fill);
    // Set even when 0, since a new element starts with a weight of 0.75 pt and would otherwise
    // keep it.
    e->setLineWeightPt(borderPt);
    return e;
}

ReportElement* ReportBand::addSystemVariable(const QString& name, ReportElement::Variable v,
                                             const QRectF& mm, const ReportFont& font,
                                             Qt::Alignment align, const QString& displayFormat) {
    ReportElement* e = add(ReportElement::Kind::SystemVariable, name, mm);
    e->setVariable(v);
    e->setFont(font);
    e->setAlignment(align);
    e->setDisplayFormat(displayFormat);
    return e;
}

// Searches in order of adding; add() accepts duplicate names, so the earliest one is found.
ReportElement* ReportBand::element(const QString& name) const {
    for (const auto& e : m_elements)
        if (e->name().compare(name, Qt::CaseInsensitive) == 0)
            return e.get();
    return nullptr;
}

} // namespace platform
