// Numbers of the report written in one buffer give the very texts of the former way, which
// built them from pieces of text: every mask the report uses and the other mask features, over
// values with ties, carries, negatives, zero and the largest decimals, exact and double.
#include "ReportTestSupport.h"

#include "platform/db/FormatSettings.h"
#include "platform/report/FormatMask.h"

#include <QStringList>
#include <gtest/gtest.h>

using platform::Decimal;
using platform::FormatMask;
using platform::FormatSettings;

namespace former {

// The former implementation, kept as it was, as the oracle.
/// Splits at ';' outside quoted text.
QStringList sections(const QString& mask) {
    QStringList out;
    QString cur;
    QChar quote;
    for (QChar c : mask) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            out << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    out << cur;
    return out;
}

struct Section {
    QString prefix; ///< literal text before the first digit placeholder
    QString middle; ///< literal text between placeholders
    QString suffix; ///< literal text after the last digit placeholder
    int minInt = 0; ///< '0' placeholders before the decimal point
    int minDec = 0; ///< decimals always shown
    int maxDec = 0; ///< decimals shown when significant
    bool thousands = false;
    bool hasDigits = false;
};

Section parseSection(const QString& s) {
    Section sec;
    bool afterPoint = false;
    QString pendingLiteral;
    int lastZeroDec = 0;
    int decCount = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype end = s.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? s.size() : end;
            pendingLiteral += s.mid(i + 1, stop - i - 1);
            i = stop;
            continue;
        }
        const bool placeholder = c == QLatin1Char('0') || c == QLatin1Char('#');
        if (placeholder || c == QLatin1Char('.') || c == QLatin1Char(',')) {
            if (!pendingLiteral.isEmpty()) {
                (sec.hasDigits ? sec.middle : sec.prefix) += pendingLiteral;
                pendingLiteral.clear();
            }
        }
        if (placeholder) {
            sec.hasDigits = true;
            if (afterPoint) {
                ++decCount;
                if (c == QLatin1Char('0'))
                    lastZeroDec = decCount;
            } else if (c == QLatin1Char('0')) {
                ++sec.minInt;
            }
        } else if (c == QLatin1Char('.')) {
            if (afterPoint)
                pendingLiteral += c;
            afterPoint = true;
        } else if (c == QLatin1Char(',')) {
            if (!afterPoint)
                sec.thousands = true;
        } else {
            pendingLiteral += c;
        }
    }
    sec.suffix = pendingLiteral;
    sec.minDec = lastZeroDec;
    sec.maxDec = decCount;
    return sec;
}

/// |value| rounded half away from zero at `decimals`, as integer and fraction digit strings
/// (the fraction exactly `decimals` long).
struct Digits {
    QString integer;
    QString fraction;
    bool zero() const {
        const QString all = integer + fraction;
        for (QChar c : all)
            if (c != QLatin1Char('0'))
                return false;
        return true;
    }
};

Digits roundDigits(const Decimal& value, int decimals) {
    Digits d;
    const Decimal r = value.rounded(decimals);
    const QByteArray digits = r.coefficientDigits();
    const int e = r.exponent();
    if (r.isZero()) {
        d.integer = QStringLiteral("0");
        d.fraction = QString(decimals, QLatin1Char('0'));
    } else if (e >= 0) {
        d.integer = QString::fromLatin1(digits) + QString(e, QLatin1Char('0'));
        d.fraction = QString(decimals, QLatin1Char('0'));
    } else {
        const qsizetype k = -e; // fraction digits held, at most `decimals` after rounding
        if (digits.size() <= k) {
            d.integer = QStringLiteral("0");
            d.fraction = QString(k - digits.size(), QLatin1Char('0')) + QString::fromLatin1(digits);
        } else {
            d.integer = QString::fromLatin1(digits.left(digits.size() - k));
            d.fraction = QString::fromLatin1(digits.right(k));
        }
        d.fraction += QString(decimals - k, QLatin1Char('0'));
    }
    return d;
}

QString render(const Section& sec, const Digits& d, bool minus) {
    const FormatSettings& fs = FormatSettings::instance();
    QString intPart = d.integer;
    if (intPart == QLatin1String("0") && sec.minInt == 0)
        intPart.clear();
    if (intPart.size() < sec.minInt)
        intPart.prepend(QString(sec.minInt - intPart.size(), QLatin1Char('0')));
    if (sec.thousands)
        for (qsizetype i = intPart.size() - 3; i > 0; i -= 3)
            intPart.insert(i, fs.thousandSeparator());
    QString frac = d.fraction;
    while (frac.size() > sec.minDec && frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    QString out = sec.prefix;
    if (minus)
        out += QLatin1Char('-');
    out += intPart;
    if (!frac.isEmpty())
        out += fs.decimalSeparator() + frac;
    return out + sec.middle + sec.suffix;
}

QString plainNumber(const Decimal& v) {
    QString s = v.toString();
    const QChar dec = FormatSettings::instance().decimalSeparator();
    if (dec != QLatin1Char('.'))
        s.replace(QLatin1Char('.'), dec);
    return s;
}

QString formatDecimal(const QString& mask, const Decimal& value) {
    if (!value.isFinite())
        return {};
    if (mask.isEmpty())
        return plainNumber(value);
    const QStringList secs = sections(mask);
    struct {
        Section sections[3];
        bool has[3] = {true, false, false};
    } parsed;
    for (int i = 0; i < 3 && i < secs.size(); ++i) {
        parsed.sections[i] = parseSection(secs.at(i));
        parsed.has[i] = i == 0 || !secs.at(i).isEmpty();
    }
    const bool negative = value.isNegative();
    const int idx = (negative && parsed.has[1]) ? 1 : 0;
    const Section* sec = &parsed.sections[idx];
    Digits d = roundDigits(value, sec->maxDec);
    if (d.zero()) {
        // A value that rounds to zero is zero, and shown with the zero section when there is one.
        if (parsed.has[2]) {
            sec = &parsed.sections[2];
            d = roundDigits(Decimal(), sec->maxDec);
        } else if (idx != 0) {
            sec = &parsed.sections[0];
            d = roundDigits(Decimal(), sec->maxDec);
        }
        return render(*sec, d, false);
    }
    if (!sec->hasDigits)
        return sec->prefix + sec->middle + sec->suffix;
    return render(*sec, d, negative && idx == 0);
}

} // namespace former

namespace {

const char* const kMasks[] = {
    // The report's columns and sums.
    "#,0.00;(#,0.00)", "#,0.0;-#,0.0", "#,0.000;(#,0.000)", "#,0;-#,0",
    // Plain digits, and the other features of a mask.
    "", "#,0.00", "0.00", "#.##", "0.##", "000", "Total:,0", "#,0.00;(#,0.00);'zero'",
    "\"R$ \"#,0.00", "#,##0.0###;-#,##0.0###;-", "'a'0'b'.0'c';'n'#'m'", "#,0;;", "x;y"};

/// Coefficients from one digit to the most a decimal holds, with ties (5 in the dropped places)
/// and carries (runs of 9) at every position the masks round at.
QList<Decimal> values() {
    const QList<QByteArray> coefficients =
        QByteArray(
            "0 1 4 5 9 15 25 45 49 95 99 105 125 994 995 999 1005 2675 4445 9995 12345 99995 "
            "100000 123456789 999999999 1234567890123455 99999999999999999 "
            "12345678901234567890123456789 99999999999999999999999999999999999999 "
            "12345678901234567890123456789012345675 50000000000000000000000000000000000000")
            .split(' ');
    QList<Decimal> out;
    for (const QByteArray& c : coefficients)
        for (int exponent : {-400, -39, -38, -20, -6, -5, -4, -3, -2, -1, 0, 1, 2, 5, 360})
            for (const char* sign : {"", "-"}) {
                const QString text =
                    QLatin1String(sign) + QLatin1String(c) + u'e' + QString::number(exponent);
                if (const auto d = Decimal::fromText(text))
                    out << *d;
            }
    return out;
}

class NumberTexts : public ::testing::TestWithParam<const char*> {
protected:
    reporttest::ScopedFormat m_format;
};

TEST_P(NumberTexts, SameAsTheFormerWayForEveryValue) {
    const QString mask = QString::fromUtf8(GetParam());
    int compared = 0;
    for (const Decimal& v : values()) {
        ASSERT_EQ(FormatMask::formatDecimal(mask, v), former::formatDecimal(mask, v))
            << "value " << v.toString().toStdString();
        ++compared;
    }
    EXPECT_GT(compared, 800);
}

TEST_P(NumberTexts, SameAsTheFormerWayForDoubles) {
    const QString mask = QString::fromUtf8(GetParam());
    const double doubles[] = {0.0,     -0.0,       0.005,  1.005,   2.675,  -2.675,
                              0.125,   0.045,      1234.5, 999.95,  -999.5, 0.0005,
                              1e-7,    1e15 + 0.5, 1e21,   1.5e300, 5e-324, 123456789012345.67,
                              -0.04999};
    for (double d : doubles)
        ASSERT_EQ(FormatMask::formatFloat(mask, d),
                  former::formatDecimal(mask, Decimal::fromDouble(d)))
            << "value " << d;
    // Hundredths and thousandths around every tie of the first thousands.
    for (int i = -20000; i <= 20000; i += 7) {
        const double d = i / 1000.0;
        ASSERT_EQ(FormatMask::formatFloat(mask, d),
                  former::formatDecimal(mask, Decimal::fromDouble(d)))
            << "value " << d;
    }
}

TEST_P(NumberTexts, SameWithOtherSeparators) {
    // A locale with comma thousands and a full-stop decimal point.
    FormatSettings::instance().setDecimalSeparator(QLatin1Char('.'));
    FormatSettings::instance().setThousandSeparator(QLatin1Char(','));
    const QString mask = QString::fromUtf8(GetParam());
    for (const Decimal& v : values())
        ASSERT_EQ(FormatMask::formatDecimal(mask, v), former::formatDecimal(mask, v))
            << "value " << v.toString().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Masks, NumberTexts, ::testing::ValuesIn(kMasks),
                         [](const auto& info) { return "Mask" + std::to_string(info.index); });

} // namespace
