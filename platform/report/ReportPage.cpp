#include "ReportPage.h"

#include <QDataStream>
#include <QIODevice>

namespace platform {

namespace {

QString mm(double v) {
    return QString::number(v, 'f', 2);
}

QString alignName(Qt::Alignment a) {
    if (a & Qt::AlignRight)
        return QStringLiteral("right");
    if (a & Qt::AlignHCenter)
        return QStringLiteral("center");
    return QStringLiteral("left");
}

} // namespace

QString ReportPage::toText() const {
    QString out = QStringLiteral("page %1 %2x%3\n")
                      .arg(pageNumber)
                      .arg(mm(sizeMm.width()), mm(sizeMm.height()));
    for (const PageItem& it : items) {
        const QString geo = mm(it.rect.left()) + QLatin1Char(' ') + mm(it.rect.top()) +
                            QLatin1Char(' ') + mm(it.rect.width()) + QLatin1Char('x') +
                            mm(it.rect.height());
        switch (it.kind) {
        case PageItem::Kind::Text:
            out += QStringLiteral("text ") + geo + QLatin1Char(' ') + alignName(it.alignment) +
                   QStringLiteral(" \"") + it.font.toString() + QStringLiteral("\" \"") + it.text +
                   QStringLiteral("\"\n");
            break;
        case PageItem::Kind::Line:
            out += QStringLiteral("line ") + geo + QLatin1Char(' ') +
                   QString::number(it.lineWeightPt) + QStringLiteral("pt\n");
            break;
        case PageItem::Kind::Box:
            out += QStringLiteral("box ") + geo + QLatin1Char(' ') + it.fill.name() +
                   (it.lineWeightPt > 0
                        ? QLatin1Char(' ') + QString::number(it.lineWeightPt) + QStringLiteral("pt")
                        : QString()) +
                   QLatin1Char('\n');
            break;
        case PageItem::Kind::Image:
            out += QStringLiteral("image ") + geo + QLatin1Char(' ') +
                   QString::number(it.image.width()) + QLatin1Char('x') +
                   QString::number(it.image.height()) + QStringLiteral("px\n");
            break;
        }
    }
    return out;
}

namespace {

// Every field of an item goes through one of these two, bound by name: an item or font that
// gains a field no longer compiles here until the stored form keeps it too. A page that comes
// back with a field missing draws differently from the page that was laid out.
void writeFont(QDataStream& s, const ReportFont& font) {
    const auto& [family, pointSize, bold, italic, color] = font;
    s << family << pointSize << bold << italic << color;
}

ReportFont readFont(QDataStream& s) {
    ReportFont font;
    auto& [family, pointSize, bold, italic, color] = font;
    s >> family >> pointSize >> bold >> italic >> color;
    return font;
}

void writeItem(QDataStream& s, const PageItem& it) {
    const auto& [kind, rect, text, textWidthMm, font, alignment, lineWeightPt, fill, image] = it;
    Q_UNUSED(font); // written before the item, once per distinct font
    s << quint8(kind) << rect << text << textWidthMm << quint32(alignment.toInt()) << lineWeightPt
      << fill << bool(!image.isNull());
    if (!image.isNull())
        s << image;
}

void readItem(QDataStream& s, PageItem& it) {
    auto& [kind, rect, text, textWidthMm, font, alignment, lineWeightPt, fill, image] = it;
    Q_UNUSED(font);
    quint8 k = 0;
    quint32 align = 0;
    bool hasImage = false;
    s >> k >> rect >> text >> textWidthMm >> align >> lineWeightPt >> fill >> hasImage;
    if (hasImage)
        s >> image;
    kind = PageItem::Kind(k);
    alignment = Qt::Alignment(int(align));
}

} // namespace

QByteArray ReportPage::pack() const {
    QByteArray raw;
    {
        QDataStream s(&raw, QIODevice::WriteOnly);
        s << qint32(pageNumber) << sizeMm << qint32(items.size());
        // Fonts repeat on every line of a page: each distinct one is written once.
        QVector<ReportFont> fonts;
        for (const PageItem& it : items) {
            qint32 fi = qint32(fonts.indexOf(it.font));
            if (fi < 0) {
                fi = qint32(fonts.size());
                fonts.append(it.font);
                s << qint32(-1);
                writeFont(s, it.font);
            } else {
                s << fi;
            }
            writeItem(s, it);
        }
    }
    // qCompress() leaves room for the worst case; a kept page holds only its own bytes.
    QByteArray packed = qCompress(raw, 1);
    packed.squeeze();
    return packed;
}

ReportPage ReportPage::unpack(const QByteArray& packed) {
    ReportPage page;
    const QByteArray raw = qUncompress(packed);
    QDataStream s(raw);
    qint32 number = 0, count = 0;
    s >> number >> page.sizeMm >> count;
    page.pageNumber = number;
    page.items.reserve(count);
    QVector<ReportFont> fonts;
    for (qint32 i = 0; i < count && s.status() == QDataStream::Ok; ++i) {
        PageItem it;
        qint32 fi = 0;
        s >> fi;
        if (fi < 0) {
            it.font = readFont(s);
            fonts.append(it.font);
        } else {
            it.font = fonts.value(fi);
        }
        readItem(s, it);
        page.items.append(it);
    }
    return page;
}

} // namespace platform
