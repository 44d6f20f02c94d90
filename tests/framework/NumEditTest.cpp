// TNumEdit with comma as decimal separator and full stop as thousands separator.
#include "tests/support/UiTestSupport.h"

#include "framework/C_Form5.h"
#include "framework/NumEdit.h"

#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <cmath>

using frameworktest::ScopedUiState;
using frameworktest::showActive;
using frameworktest::typeKeys;

// ---- text to number ---------------------------------------------------------------------

namespace {

// One text and the number it must read as. The reason is printed when the case fails.
struct ParseCase {
    const char* name;
    const char* text;
    double value;
    const char* why;
};

// Reading skips what it does not know instead of failing. For "R$ 1.500,75" the letter, the sign,
// the space and the full stop drop out, the comma starts the decimals, and 1500.75 remains.
const ParseCase kParse[] = {
    {"ThousandsAndDecimals", "1.234,56", 1234.56, "full stops are thousands separators: skipped"},
    {"Empty", "", 0, "no digits read as 0"},
    {"MinusAlone", "-", 0, "the digit string stays \"0\", so no sign"},
    {"Negative", "-12", -12, "a leading minus negates"},
    {"MinusInside", "1-2", 12, "a minus anywhere else is skipped"},
    {"MinusAtEnd", "12-", 12, "a trailing minus is skipped"},
    {"LettersFirst", "abc12", 12, "letters are skipped"},
    {"LeadingSeparator", ",5", 0.5, "the digit string starts as \"0\""},
    {"SecondSeparatorSkipped", "1,2,3", 1.23, "only the first separator counts"},
    {"PastedCurrency", "R$ 1.500,75", 1500.75, "pasted text is read the same forgiving way"},
    {"MinusAfterSpace", " -5", 5, "the minus must be the first character"},
    {"NegativeZero", "-0,00", 0, "minus zero is zero"},
    {"OnlyLetters", "abc", 0, "no digits read as 0"},
    {"NonLatinDigits", "\xd9\xa1\xd9\xa2", 0, "only 0 to 9 are digits"},
    {"NameOfTheControl", "dbeEmpresa", 0, "the control's own name reads as 0"},
    {"LongFraction", "0,123456789", 0.123456789, "every decimal digit is kept"},
};

class NumEditParseTest : public ::testing::TestWithParam<ParseCase> {};

} // namespace

// The same table goes through the widget and through the static function, so both ways of reading
// have to agree.
TEST_P(NumEditParseTest, TextReadsAsNumber) {
    ScopedUiState ui;
    const ParseCase& c = GetParam();
    TNumEdit edit;
    // The name matches the text of the NameOfTheControl case, and the static function gets the
    // same name as its second argument.
    edit.setObjectName(QStringLiteral("dbeEmpresa"));
    edit.setText(QString::fromUtf8(c.text));
    EXPECT_DOUBLE_EQ(edit.Value(), c.value) << c.why;
    EXPECT_DOUBLE_EQ(
        TNumEdit::textToNumber(QString::fromUtf8(c.text), QStringLiteral("dbeEmpresa")), c.value);
}

// gtest takes letters, digits and underscores in these names and wants them unique, so the name in
// a new row must follow that.
INSTANTIATE_TEST_SUITE_P(Table, NumEditParseTest, ::testing::ValuesIn(kParse),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- number to text and the unfocused drawing ---------------------------------------------

namespace {

// One value and the three texts it gives: the one stored in the box and the two drawn without
// focus.
struct FormatCase {
    const char* name;
    double value;
    int decimals;
    const char* edited;   ///< the text Value writes
    const char* shown;    ///< unfocused, with ShowSeparator
    const char* shownOff; ///< unfocused, without ShowSeparator
};

// Rounding comes before the grouping: 999.999 with two decimals becomes 1000,00, and only then
// does it need a separator, 1.000,00. The text stored in the box has no separators in these rows.
const FormatCase kFormat[] = {
    {"TwoDecimals", 1234.5, 2, "1234,50", "1.234,50", "1234,50"},
    {"NoDecimals", 1, 0, "1", "1", "1"},
    {"Millions", -1234567.891, 2, "-1234567,89", "-1.234.567,89", "-1234567,89"},
    {"Zero", 0, 0, "0", "0", "0"},
    {"RoundsUp", 999.999, 2, "1000,00", "1.000,00", "1000,00"},
    {"ThreeDecimals", 12.3456, 3, "12,346", "12,346", "12,346"},
};

class NumEditFormatTest : public ::testing::TestWithParam<FormatCase> {};

} // namespace

TEST_P(NumEditFormatTest, ValueWritesFixedTextAndDrawsWithSeparators) {
    ScopedUiState ui;
    const FormatCase& c = GetParam();
    TNumEdit edit;
    // The decimals are set before the value, because setValue() writes its text with the decimals
    // in force at that moment.
    edit.setDecimals(quint8(c.decimals));
    edit.setValue(c.value);
    EXPECT_EQ(edit.text(), QString::fromUtf8(c.edited));
    EXPECT_EQ(edit.formattedText(), QString::fromUtf8(c.shown));
    // Switching the separators off changes only the drawn text, without a new value being set.
    edit.setShowSeparator(false);
    EXPECT_EQ(edit.formattedText(), QString::fromUtf8(c.shownOff));
}

INSTANTIATE_TEST_SUITE_P(Table, NumEditFormatTest, ::testing::ValuesIn(kFormat),
                         [](const auto& info) { return std::string(info.param.name); });

// Both limits start at 0, which stands for no range at all: other tests leave the box with larger
// values and no limit set.
TEST(NumEditTest, ConstructionDefaults) {
    TNumEdit edit;
    EXPECT_EQ(edit.Decimals(), 2);
    EXPECT_EQ(edit.Alignment(), taRightJustify);
    EXPECT_TRUE(edit.ShowSeparator());
    EXPECT_EQ(edit.MinValue(), 0);
    EXPECT_EQ(edit.MaxValue(), 0);
    EXPECT_EQ(edit.text(), QString()) << "the constructor stores, it does not reformat";
    EXPECT_TRUE(edit.alignment() & Qt::AlignRight);
}

// Setting the decimals rewrites the text from its value, and an empty text reads as 0. That gives
// "0" without decimals and "0,00" with two.
TEST(NumEditTest, WritingDecimalsTurnsTheEmptyTextIntoZero) {
    ScopedUiState ui;
    TNumEdit filter;
    filter.setDecimals(0);
    EXPECT_EQ(filter.text(), QStringLiteral("0")) << "a freshly loaded code filter shows 0";
    EXPECT_EQ(filter.Value(), 0);
    TNumEdit page;
    page.setDecimals(0);
    page.setValue(1);
    EXPECT_EQ(page.text(), QStringLiteral("1")) << "the preview's page box";
    TNumEdit money;
    money.setDecimals(2);
    EXPECT_EQ(money.text(), QStringLiteral("0,00"));
}

TEST(NumEditTest, AlignmentMapsOntoTheEditBox) {
    TNumEdit edit;
    edit.setAlignment(taCenter);
    EXPECT_TRUE(edit.alignment() & Qt::AlignHCenter);
    edit.setAlignment(taLeftJustify);
    EXPECT_TRUE(edit.alignment() & Qt::AlignLeft);
}

// The box is never shown or focused; grab() makes it paint into an image. The drawn form,
// 1.234,50, must not find its way back into the text, which stays 1234,5.
TEST(NumEditTest, UnfocusedPaintingDoesNotTouchTheRawText) {
    ScopedUiState ui;
    TNumEdit edit;
    edit.setText(QStringLiteral("1234,5"));
    edit.resize(120, 24);
    const QImage unfocused = edit.grab().toImage();
    EXPECT_FALSE(unfocused.isNull());
    EXPECT_EQ(edit.text(), QStringLiteral("1234,5"));
    EXPECT_EQ(edit.formattedText(), QStringLiteral("1.234,50"));
}

// ---- typed keys ---------------------------------------------------------------------------

namespace {

// A starting text with its caret or selection, the keys typed, and the text, caret and number of
// beeps expected afterwards.
struct KeyCase {
    const char* name;
    int decimals;
    const char* text;
    int caret;
    int selLength;    ///< selection from the caret on; -1 selects all
    const char* keys; ///< see typeKeys(): \b Backspace, \r Enter, \x1b Escape, \x01 Ctrl+A...
    const char* result;
    int caretAfter;
    int beeps;
    const char* why;
};

// Two rows worth tracing: a comma typed after the 1 of "1234" leaves three digits for the
// decimals, two are kept, and the result is "1,23". A 9 typed before the 4 of "12,34" goes in, and
// the 4 is pushed out to keep two decimals, giving "12,39".
const KeyCase kKeys[] = {
    {"DigitInserted", 2, "12", 2, 0, "3", "123", 3, 0, "digits pass"},
    {"LetterRefused", 2, "12", 2, 0, "a", "12", 2, 1, "letters beep"},
    {"SpaceRefused", 2, "12", 2, 0, " ", "12", 2, 1, "space beeps"},
    {"SlashRefused", 2, "12", 2, 0, "/", "12", 2, 1, "below '?' but not allowed"},
    {"EnterRefused", 2, "12", 2, 0, "\r", "12", 2, 1, "Enter beeps unless the form takes it"},
    {"EscapeRefused", 2, "12", 2, 0, "\x1b", "12", 2, 1, "Escape beeps"},
    {"CtrlARefused", 2, "12", 2, 0, "\x01", "12", 2, 1, "Ctrl+A beeps and selects nothing"},
    {"CtrlZRefused", 2, "12", 2, 0, "\x1a", "12", 2, 1, "Ctrl+Z beeps"},
    {"BackspaceDeletes", 2, "12", 2, 0, "\b", "1", 1, 0, "Backspace passes"},
    {"MinusOnZeroDoesNothing", 0, "0", 1, 0, "-", "0", 1, 0, "zero keeps no sign"},
    {"MinusReplacesWholeSelection", 0, "0", 0, -1, "-5", "-5", 2, 0,
     "on a freshly focused box the minus replaces the text"},
    {"MinusAfterDigit", 0, "5", 1, 0, "-", "-5", 2, 0, "caret stays beside the 5"},
    {"MinusBeforeDigit", 0, "5", 0, 0, "-", "-5", 1, 0, "caret stays beside the 5"},
    {"MinusAgainDropsSign", 0, "-5", 2, 0, "-", "5", 1, 0, "the sign flips back"},
    {"NothingBeforeTheMinus", 0, "-5", 0, 0, "7", "-5", 0, 1, "digits refused left of the sign"},
    {"MinusAtFrontFlips", 0, "-5", 0, 0, "-", "5", 0, 0, "only '-' passes there"},
    {"CommaWithoutDecimals", 0, "12", 2, 0, ",", "12", 2, 1, "no decimal part allowed"},
    {"FullStopWithoutDecimals", 0, "12", 2, 0, ".", "12", 2, 1, "both keys are the separator"},
    {"FullDecimalsAtEnd", 2, "12,34", 5, 0, "5", "12,34", 5, 1, "no third decimal"},
    {"FullDecimalsBackspace", 2, "12,34", 5, 0, "\b", "12,3", 4, 0, "Backspace still deletes"},
    {"FullDecimalsInside", 2, "12,34", 4, 0, "9", "12,39", 5, 0, "the last digit is pushed out"},
    {"SeparatorMakesDecimals", 2, "1234", 2, 0, ",", "12,34", 3, 0, "digits right become decimals"},
    {"SeparatorCutsExtraDigits", 2, "1234", 1, 0, ",", "1,23", 2, 0, "at most Decimals digits"},
    {"SeparatorJumpsToExisting", 2, "12,34", 0, 0, ",", "12,34", 3, 0, "caret moves after it"},
    {"FullStopIsTheSeparator", 2, "12", 2, 0, ".", "12,", 3, 0, "'.' types the locale's comma"},
    {"SeparatorReplacesSelection", 2, "12,34", 0, -1, ",", ",", 1, 0, "all selected: replaced"},
    {"DecimalNotFullYet", 2, "12,3", 4, 0, "4", "12,34", 5, 0, "room for one more"},
};

class NumEditKeyTest : public ::testing::TestWithParam<KeyCase> {};

} // namespace

TEST_P(NumEditKeyTest, TypedKeysFollowTheRules) {
    ScopedUiState ui;
    const KeyCase& c = GetParam();
    TNumEdit edit;
    edit.setDecimals(quint8(c.decimals));
    edit.setText(QString::fromUtf8(c.text));
    // A negative length selects everything, and then the row's caret is not used. Only a row with
    // length 0 simply places the caret.
    if (c.selLength < 0)
        edit.selectAll();
    else if (c.selLength > 0)
        edit.setSelection(c.caret, c.selLength);
    else
        edit.setCursorPosition(c.caret);

    typeKeys(&edit, QString::fromUtf8(c.keys));

    EXPECT_EQ(edit.text(), QString::fromUtf8(c.result)) << c.why;
    EXPECT_EQ(edit.cursorPosition(), c.caretAfter) << c.why;
    // The exact number matters: a key that is accepted must not beep, and a refused one beeps
    // once. This needs the counter to start at zero in each test.
    EXPECT_EQ(platform::messageBeepCount(), c.beeps) << c.why;
}

INSTANTIATE_TEST_SUITE_P(Table, NumEditKeyTest, ::testing::ValuesIn(kKeys),
                         [](const auto& info) { return std::string(info.param.name); });

// Follows pasted text through the box: kept as it is on arrival and on leaving, read and drawn as
// a number meanwhile, and rewritten only when the focus comes back.
TEST(NumEditTest, PastedTextIsNotFilteredAndNormalisedOnTheNextEntry) {
    ScopedUiState ui;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new TNumEdit(&window);
    auto* other = new QLineEdit(&window);
    layout->addWidget(edit);
    layout->addWidget(other);
    edit->setDecimals(2);
    // The window has to be active before setFocus(), or Qt would not give the box the focus and
    // its entry handling would not run.
    showActive(&window);
    edit->setFocus();
    // Entry selected the whole "0,00", so the paste below replaces it instead of being inserted
    // into it.
    ASSERT_EQ(edit->selectedText(), QStringLiteral("0,00")) << "a freshly focused box";

    QGuiApplication::clipboard()->setText(QStringLiteral("R$ 1.500,75"));
    typeKeys(edit, QStringLiteral("\x16")); // Ctrl+V passes the filter
    EXPECT_EQ(edit->text(), QStringLiteral("R$ 1.500,75"));
    EXPECT_DOUBLE_EQ(edit->Value(), 1500.75);
    EXPECT_EQ(platform::messageBeepCount(), 0);

    other->setFocus();
    EXPECT_EQ(edit->text(), QStringLiteral("R$ 1.500,75")) << "leaving does not normalise";
    EXPECT_EQ(edit->formattedText(), QStringLiteral("1.500,75"));
    edit->setFocus();
    EXPECT_EQ(edit->text(), QStringLiteral("1500,75"));
    EXPECT_EQ(edit->selectedText(), edit->text()) << "all selected on entry";
}

TEST(NumEditTest, WithAFullDecimalPartAtTheEndEvenPasteIsRefused) {
    ScopedUiState ui;
    TNumEdit edit;
    // The decimals are left at the default of 2, so "0,00" is full, and position 4 is the end of
    // the text.
    edit.setText(QStringLiteral("0,00"));
    edit.setCursorPosition(4);
    QGuiApplication::clipboard()->setText(QStringLiteral("9"));
    typeKeys(&edit, QStringLiteral("\x16"));
    EXPECT_EQ(edit.text(), QStringLiteral("0,00")) << "only Backspace passes there";
    EXPECT_EQ(platform::messageBeepCount(), 1);
}

// ---- focus ----------------------------------------------------------------------------------

namespace {

// A box and a plain line edit to move the focus to. Declare it after ScopedUiState, so that it is
// destroyed first. The widgets are children of the window, which deletes them.
struct FocusWindow {
    QWidget window;
    TNumEdit* edit;
    QLineEdit* other;
    FocusWindow() {
        auto* layout = new QVBoxLayout(&window);
        other = new QLineEdit(&window);
        edit = new TNumEdit(&window);
        edit->setObjectName(QStringLiteral("dbeTeste"));
        layout->addWidget(other);
        layout->addWidget(edit);
        showActive(&window);
        // Each test starts with the box unfocused, so its own setFocus() or click is a real entry.
        other->setFocus();
    }
};

} // namespace

// Fixes the order of the steps on entry: "1.234,5" becomes "1234,50" first, and OnEnter then sees
// the new text. At the end everything is selected.
TEST(NumEditFocusTest, EntryNormalisesRaisesOnEnterAndSelectsAll) {
    ScopedUiState ui;
    FocusWindow w;
    int enters = 0;
    QString textAtEnter;
    w.edit->OnEnter = [&](QObject* s) {
        ++enters;
        textAtEnter = qobject_cast<TNumEdit*>(s)->text();
    };
    w.edit->setText(QStringLiteral("1.234,5"));
    w.edit->setFocus();
    EXPECT_EQ(w.edit->text(), QStringLiteral("1234,50"));
    EXPECT_EQ(textAtEnter, QStringLiteral("1234,50")) << "normalised before OnEnter";
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(w.edit->selectedText(), QStringLiteral("1234,50"));
}

// The text is changed while the box already has the focus, so entry has no chance to tidy it. On
// leaving, "12,3x" stays and only the drawing shows 12,30.
TEST(NumEditFocusTest, NoNormalisationWhileFocusedOrOnLeave) {
    ScopedUiState ui;
    FocusWindow w;
    w.edit->setFocus();
    w.edit->setText(QStringLiteral("12,3x"));
    w.other->setFocus();
    EXPECT_EQ(w.edit->text(), QStringLiteral("12,3x")) << "leaving keeps the raw text";
    EXPECT_EQ(w.edit->formattedText(), QStringLiteral("12,30"));
}

TEST(NumEditFocusTest, InRangeLeaveRaisesOnExit) {
    ScopedUiState ui;
    FocusWindow w;
    int exits = 0;
    w.edit->OnExit = [&](QObject*) { ++exits; };
    w.edit->setMinValue(1);
    w.edit->setMaxValue(10);
    w.edit->setFocus();
    // 10 is the upper limit itself, so this also shows that the limits are part of the range.
    w.edit->setValue(10);
    w.other->setFocus();
    EXPECT_EQ(exits, 1);
    EXPECT_TRUE(w.other->hasFocus());
    EXPECT_EQ(platform::messageBeepCount(), 0);
}

// A window torn down with the focus in an edit of its tool bar: the tool bar releases the edit,
// and the release takes the focus away after the window has closed and its own destructor has
// run. A leave then would call the form's handler on an object that no longer exists.
TEST(NumEditFocusTest, NoLeaveOnceTheWindowIsClosed) {
    ScopedUiState ui;
    FocusWindow w;
    int exits = 0;
    w.edit->OnExit = [&](QObject*) { ++exits; };
    w.edit->setFocus();
    ASSERT_TRUE(w.edit->hasFocus());
    // Hiding stands for the closed window. The count is checked only at the end, so a focus change
    // caused by hiding must not raise OnExit either.
    w.window.hide();
    // The event is sent by hand to play the part of the late release; sendEvent() delivers it
    // before it returns.
    QFocusEvent release(QEvent::FocusOut, Qt::OtherFocusReason);
    QApplication::sendEvent(w.edit, &release);
    EXPECT_EQ(exits, 0);
}

namespace {

// Limits, a value outside them, and whether a handler is there to take the place of the beep.
struct RangeCase {
    const char* name;
    double min;
    double max;
    double value;
    bool withHandler;
    const char* why;
};

// Setting either limit switches the check on for both. With 5 and 0 a value would have to be at
// least 5 and at most 0, so none passes, 7 included.
const RangeCase kRanges[] = {
    {"AboveMaxBeeps", 1, 10, 11, false, "outside 1..10"},
    {"AboveMaxRaisesOnOutOfRange", 1, 10, 11, true, "the handler instead of the beep"},
    {"MaxZeroCapsAtZero", 5, 0, 7, false, "one bound set: both apply, so every value fails"},
    {"BelowMin", -5, -1, 0, false, "0 is above -1"},
};

class NumEditRangeTest : public ::testing::TestWithParam<RangeCase> {};

} // namespace

// A failed check has to bring the focus back, select the text and report once, by the handler or
// by a beep but not by both, and must not raise OnExit.
TEST_P(NumEditRangeTest, OutOfRangeKeepsTheFocusWithoutOnExit) {
    ScopedUiState ui;
    const RangeCase& c = GetParam();
    FocusWindow w;
    int exits = 0;
    int outOfRange = 0;
    w.edit->OnExit = [&](QObject*) { ++exits; };
    if (c.withHandler)
        w.edit->OnOutOfRange = [&](QObject* s) { outOfRange += s == w.edit; };
    w.edit->setMinValue(c.min);
    w.edit->setMaxValue(c.max);
    w.edit->setDecimals(0);
    w.edit->setFocus();
    // The value is set after the focus has arrived, so that the check takes place on leaving the
    // box.
    w.edit->setValue(c.value);
    // Drops the selection made on entry, so the check at the end can only be met by a new
    // selection made after the failed leave.
    w.edit->setCursorPosition(0);
    w.other->setFocus();

    EXPECT_TRUE(w.edit->hasFocus()) << c.why;
    EXPECT_EQ(exits, 0) << c.why;
    EXPECT_EQ(outOfRange, c.withHandler ? 1 : 0);
    EXPECT_EQ(platform::messageBeepCount(), c.withHandler ? 0 : 1);
    EXPECT_EQ(w.edit->selectedText(), w.edit->text()) << "all selected";
}

INSTANTIATE_TEST_SUITE_P(Table, NumEditRangeTest, ::testing::ValuesIn(kRanges),
                         [](const auto& info) { return std::string(info.param.name); });

// A form calls this to finish an edit, for which no other control has to take the focus. The
// result tells it whether it may go on: false with 11 in a range of 1 to 10, true with 3.
TEST(NumEditFocusTest, CommitFromTheFormReportsAFailedRangeCheck) {
    ScopedUiState ui;
    FocusWindow w;
    w.edit->setMinValue(1);
    w.edit->setMaxValue(10);
    w.edit->setFocus();
    w.edit->setValue(11);
    EXPECT_FALSE(platform::leaveFocusedControl(&w.window));
    EXPECT_TRUE(w.edit->hasFocus());
    w.edit->setValue(3);
    int exits = 0;
    // Attached after the failed attempt, so the count covers the successful leave alone.
    w.edit->OnExit = [&](QObject*) { ++exits; };
    EXPECT_TRUE(platform::leaveFocusedControl(&w.window));
    EXPECT_EQ(exits, 1);
    EXPECT_FALSE(w.edit->hasFocus());
}

// A mouse press normally places the caret and clears the selection. The click that brings the
// focus must keep everything selected, while the next one behaves as usual.
TEST(NumEditFocusTest, TheFocusingClickSelectsAllALaterClickDoesNot) {
    ScopedUiState ui;
    FocusWindow w;
    w.edit->setDecimals(2);
    w.edit->setValue(1234.5);
    QTest::mouseClick(w.edit, Qt::LeftButton, Qt::NoModifier, QPoint(5, w.edit->height() / 2));
    ASSERT_TRUE(w.edit->hasFocus());
    EXPECT_EQ(w.edit->selectedText(), QStringLiteral("1234,50"));
    QTest::mouseClick(w.edit, Qt::LeftButton, Qt::NoModifier, QPoint(5, w.edit->height() / 2));
    EXPECT_TRUE(w.edit->selectedText().isEmpty());
}

// Activating another window takes the keyboard focus from the box, but it remains the focused
// control of its own window. OnEnter therefore stays at the one call of setFocus(), and OnExit is
// not raised.
TEST(NumEditFocusTest, SwitchingWindowsNeitherLeavesNorReenters) {
    ScopedUiState ui;
    FocusWindow w;
    int enters = 0;
    int exits = 0;
    w.edit->OnEnter = [&](QObject*) { ++enters; };
    w.edit->OnExit = [&](QObject*) { ++exits; };
    w.edit->setFocus();
    QWidget elsewhere;
    showActive(&elsewhere);
    QApplication::setActiveWindow(&w.window);
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(exits, 0);
}

TEST(NumEditFocusTest, EnterBeepsInAPlainWindowButNotInAFrameworkForm) {
    ScopedUiState ui;
    FocusWindow w;
    w.edit->setFocus();
    // A plain QWidget does nothing with Enter, so the key gets to the box, whose filter refuses
    // it.
    QTest::keyClick(w.edit, Qt::Key_Return);
    EXPECT_EQ(platform::messageBeepCount(), 1);

    std::unique_ptr<TF_Single_Form5> form(
        platform::Application::instance().createForm<TF_Single_Form5>());
    auto* edit = new TNumEdit(form.get());
    auto* next = new QLineEdit(form.get());
    form->formLayout()->addWidget(edit);
    form->formLayout()->addWidget(next);
    // Focus moves only in an active window, so the form is shown before the box is focused.
    showActive(form.get());
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Return);
    // Still 1 from the plain window above: the form added no beep and moved the focus to the next
    // control instead.
    EXPECT_EQ(platform::messageBeepCount(), 1) << "the form took the Enter";
    EXPECT_TRUE(next->hasFocus());
}

// ---- text that does not come from a key ---------------------------------------------------

namespace {
// Text that arrives without a key press, by input method or by paste, and what the box must hold
// afterwards.
struct ArrivalCase {
    const char* name;
    bool byInputMethod; ///< committed by an input method, else pasted
    const char* text;
    const char* expected;
    bool refused; ///< refused with a beep, as the key filter refuses
    const char* why;
};

// ImeMixed shows the filter at work on each character: from "0" the 4 gives "04", the letter is
// refused with a beep, and the 2 gives "042". A paste, by contrast, is refused as a whole and
// leaves the "0".
const ArrivalCase kArrivals[] = {
    {"ImeDigit", true, "7", "07", false, "a committed digit goes in like a typed one"},
    {"ImeLetter", true, "x", "0", true, "a committed letter is refused like a typed one"},
    {"ImeComposedAccent", true, "\xc3\xa1", "0", true,
     "a dead-key or compose result is a letter too"},
    {"ImeMixed", true, "4a2", "042", true, "each committed character passes the filter on its own"},
    {"PasteFifteenDigits", false, "123456789012345", "123456789012345", false,
     "fifteen digits are what a double holds exactly"},
    {"PasteSixteenDigits", false, "1234567890123456", "0", true,
     "a sixteenth digit would come back as another number"},
    {"PasteHugeNumber", false,
     "1111111111111111111111111111111111111111111111111111111111111111111111111111111111111111",
     "0", true, "hundreds of digits would read as inf, then 0"},
};

class NumEditArrivalTest : public ::testing::TestWithParam<ArrivalCase> {};
} // namespace

TEST_P(NumEditArrivalTest, TheFilterHoldsHoweverTextArrives) {
    const ArrivalCase& c = GetParam();
    ScopedUiState ui;
    TNumEdit edit;
    edit.setDecimals(0);
    edit.setText(QStringLiteral("0"));
    // The caret stands behind the 0, so committed digits are appended, as in "07". The paste
    // branch selects everything and so replaces the 0.
    edit.setCursorPosition(1);
    const QString text = QString::fromUtf8(c.text);
    if (c.byInputMethod) {
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QCoreApplication::sendEvent(&edit, &commit);
    } else {
        edit.selectAll();
        QGuiApplication::clipboard()->setText(text);
        // Calls paste() itself, so no key event is involved and the key filter cannot be what
        // refuses the text.
        edit.paste();
    }
    EXPECT_EQ(edit.text(), QString::fromUtf8(c.expected)) << c.why;
    // Only asks whether there was a beep, not how many, since one commit can hold several refused
    // characters.
    EXPECT_EQ(platform::messageBeepCount() > 0, c.refused) << c.why;
    EXPECT_TRUE(std::isfinite(edit.Value()));
}

INSTANTIATE_TEST_SUITE_P(Table, NumEditArrivalTest, ::testing::ValuesIn(kArrivals),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {
// A pasted text, whether the unfocused box shows separators, and whether the paste is to be kept.
struct WidthCase {
    const char* name;
    const char* pasted;
    bool separator; ///< ShowSeparator: the unfocused box shows thousands separators
    bool kept;
    const char* why;
};

// A code box as wide as the report window's: room for about a dozen digits.
const WidthCase kWidths[] = {
    {"ShortCode", "1234", true, true, "fits as typed and as shown"},
    {"FifteenDigitsTooWide", "123456789012345", true, false,
     "shown with separators it would read 789.012.345: refused"},
    {"LongPastedText", "R$ 1.234,00 referente ao cliente da filial de Curitiba, conforme contrato",
     false, false, "a long text never stays in the box"},
    {"TwelveDigitsWithoutSeparators", "123456789012", false, true, "fits as typed and as shown"},
};

class NumEditWidthTest : public ::testing::TestWithParam<WidthCase> {};
} // namespace

// The width has to do for the text as typed and as drawn without focus. Fifteen digits take four
// separators, 19 characters in a box for about twelve digits, so that paste is refused; twelve
// digits with separators off still fit.
TEST_P(NumEditWidthTest, NoTextWiderThanTheBoxIsAccepted) {
    const WidthCase& c = GetParam();
    ScopedUiState ui;
    QWidget window;
    auto* edit = new TNumEdit(&window);
    edit->setDecimals(0);
    edit->setShowSeparator(c.separator);
    // The width is worked out from the box's own font, so the cases do not depend on the font of
    // the machine.
    const QFontMetrics fm(edit->font());
    // Twelve digits and the margins, as the report window's code boxes.
    edit->setFixedWidth(fm.horizontalAdvance(QStringLiteral("000000000000")) + 16);
    showActive(&window);
    edit->setFocus();
    // Selects the old text, so that a paste that is kept replaces it and the box equals the pasted
    // text exactly.
    edit->selectAll();
    QGuiApplication::clipboard()->setText(QString::fromUtf8(c.pasted));
    edit->paste();
    // Compares in both directions: a text that fits must arrive unchanged, and one that is too
    // wide must not be there.
    EXPECT_EQ(edit->text() == QString::fromUtf8(c.pasted), c.kept) << c.why;
    // Whatever stays is shown whole once the focus leaves.
    EXPECT_TRUE(edit->fitsVisibleWidth(edit->text())) << c.why;
}

INSTANTIATE_TEST_SUITE_P(Table, NumEditWidthTest, ::testing::ValuesIn(kWidths),
                         [](const auto& info) { return std::string(info.param.name); });
