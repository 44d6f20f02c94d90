#pragma once

#include "platform/ui/LeaveHandling.h"

#include <QLineEdit>
#include <functional>
#include <optional>

/// Horizontal placement of the number, in the edit box and in the unfocused drawing.
enum TAlignment { taLeftJustify, taRightJustify, taCenter };

/// The module's one-line entry box for numbers.
///
/// - Typed characters: only digits, the decimal separator (',' and '.' both stand for it), the
///   minus key, Backspace and Ctrl+C/V/X pass; the minus key flips the sign, the separator key
///   jumps to or creates the decimal part, a full decimal part pushes its last digit out.
///   Refused keys beep.
/// - Value reads the text by a forgiving rule (digits, the first separator, a leading minus);
///   it never fails.
/// - Unfocused, the box shows the number formatted (thousands separators with ShowSeparator);
///   focused, the raw text. Entering the box normalises the text to fixed-point.
/// - Leaving the box checks MinValue..MaxValue (off while both are 0); outside, it keeps the
///   focus and raises OnOutOfRange (or beeps) instead of OnExit.
///
/// Separators come from platform::FormatSettings, read each time they are needed.
class TNumEdit : public QLineEdit, public platform::LeaveHandling {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(QObject* Sender)>;
    /// Set Key to 0 to swallow the key.
    using TKeyEvent = std::function<void(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift)>;
    /// Set Key to QChar() to swallow the character.
    using TKeyPressEvent = std::function<void(QObject* Sender, QChar& Key)>;

    explicit TNumEdit(QWidget* owner = nullptr);
    ~TNumEdit() override;

    TAlignment Alignment() const { return FAlignment; }
    void setAlignment(TAlignment value);
    quint8 Decimals() const { return FDecimals; }
    /// Stores the count and rewrites the text from the current Value.
    void setDecimals(quint8 value);
    double MaxValue() const { return FMaxValue; }
    void setMaxValue(double value) { FMaxValue = value; }
    double MinValue() const { return FMinValue; }
    void setMinValue(double value) { FMinValue = value; }
    bool ShowSeparator() const { return FShowSeparator; }
    void setShowSeparator(bool value);

    /// The text read as a number (0 for an empty box).
    double Value() const;
    /// Fixed-point text with Decimals digits, no thousands separators; all selected if focused.
    void setValue(double value);

    /// What the box shows while it has no focus.
    QString formattedText() const;
    /// Whether text fits the box's visible width, both as typed and as the box shows the
    /// number it gives once the focus leaves (separators, decimals). A box not on screen has
    /// no visible width, and every text fits.
    bool fitsVisibleWidth(const QString& text) const;

    /// The text-to-number rule: 0 when text is the control's name; else the digits, the first
    /// decimal separator and a leading minus sign of text.
    static double textToNumber(const QString& text, const QString& name = QString());

    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TNotifyEvent OnOutOfRange;
    TKeyEvent OnKeyDown;
    TKeyPressEvent OnKeyPress;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    bool doLeave() override;

private:
    /// The four steps over a typed character; returns the character still to insert.
    std::optional<QChar> filterTyped(QChar key);
    /// A character that arrived by key or input method, through OnKeyPress and the filter.
    void typeCharacter(QChar key);
    bool inRange() const;
    bool allSelected() const;
    int caret() const;
    void refuse();

    TAlignment FAlignment = taRightJustify;
    quint8 FDecimals = 2;
    double FMaxValue = 0;
    double FMinValue = 0;
    bool FShowSeparator = true;
    bool m_inside = false;
    bool m_selectOnClick = false;
};
