#pragma once

#include <QValidator>

/// Keeps a masked date field ("dd/MM/yyyy" with blanks where nothing is typed yet) from ever
/// holding a day that no calendar has: a keystroke after which no date can be completed is
/// refused as it is typed, the way the mask refuses a letter. "31/02", "00/05", "29/02/2025"
/// and "12/13" never get in; "29/02/2024" and a half-typed "3 /0 /    " do.
class DateMaskValidator : public QValidator {
    Q_OBJECT
public:
    /// `format` names where the day, month and year stand ("dd", "MM", "yyyy"); a format
    /// without all three checks nothing.
    explicit DateMaskValidator(const QString& format, QObject* parent = nullptr);

    /// Acceptable while some date can still be completed from the text (blanks and all), or
    /// when nothing is typed; Invalid otherwise.
    State validate(QString& input, int& pos) const override;

private:
    int m_day = -1;
    int m_month = -1;
    int m_year = -1;
};
