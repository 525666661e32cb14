// The date and money boxes on their own, as any screen uses them unbound: what typing and
// pasting leave in the box, the value it stands for, and leaving the box with half a value.
#include "platform/ui/datebox.h"
#include "platform/ui/moneybox.h"
#include "support/prompt_recorder.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

using namespace velorin;

// A window with the box under test and a line edit after it, for Tab to go to.
template <class Box>
class BoxWindow : public ::testing::Test {
 protected:
  // The box is created before the line edit, and Tab follows that order. The window must be active
  // before the box can take the focus.
  void SetUp() override {
    auto* layout = new QVBoxLayout(&window);
    box = new Box(&window);
    next = new QLineEdit(&window);
    layout->addWidget(box);
    layout->addWidget(next);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    box->setFocus();
    ASSERT_TRUE(box->hasFocus());
  }
  // Replaces the box's text as a clerk does: select all, then type and paste.
  void enter(const QString& typed, const QString& pasted = {}) {
    // With everything selected, the first accepted character or paste replaces the old text.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    if (!typed.isEmpty()) QTest::keyClicks(box, typed);
    // Drops the selection and puts the cursor at the end, so that the paste is added to the typed
    // text. It matters only to a case that gives both.
    if (!typed.isEmpty() && !pasted.isEmpty()) box->end(false);
    if (!pasted.isEmpty()) {
      QApplication::clipboard()->setText(pasted);
      // Another program may own the clipboard, so a failed copy is reported here and not as a
      // fault of the box.
      ASSERT_EQ(QApplication::clipboard()->text(), pasted) << "precondition: the clipboard holds the text";
      QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    }
  }
  // Tab moves the focus to the next edit, and that is when the box settles or puts back what was
  // entered.
  void leaveWithTab() {
    QTest::keyClick(box, Qt::Key_Tab);
    QCoreApplication::processEvents();  // the notice comes after the focus change
  }

  // Declared before the window, so it is built first and destroyed last, and covers the whole life
  // of the box.
  test::PromptRecorder prompts;
  QWidget window;
  // Belongs to the window as its child, like the edit after it, so neither is deleted here.
  Box* box = nullptr;
  QLineEdit* next = nullptr;
};

// ---- Date box ----------------------------------------------------------------------------------

struct DateCase {
  // Becomes part of the test's name, so it may hold only letters, digits and underscores and must
  // be unique in its table.
  const char* name;
  QDate start;      // the box's date before the clerk's entry
  QString typed;    // typed after selecting all
  QString pasted;   // then pasted
  QString shown;    // in the box before it is left
  QDate date;       // after it is left
  bool told;        // a notice said what the box takes
};
// GoogleTest finds this by its name and argument type, and prints the case's name where it would
// otherwise dump the bytes of the struct.
void PrintTo(const DateCase& c, std::ostream* os) { *os << c.name; }

class DateTyping : public BoxWindow<ui::DateBox>, public ::testing::WithParamInterface<DateCase> {};

// Each case is checked twice: the text while the box still has the focus, then the date and text
// once Tab has left it.
TEST_P(DateTyping, the_box_keeps_whole_days_only) {
  const DateCase& c = GetParam();
  box->setDate(c.start);
  // A case without a start date begins with an empty box.
  ASSERT_EQ(box->text(), c.start.isValid() ? c.start.toString(QStringLiteral("dd/MM/yyyy")) : QString());
  // Created after setDate, so it records only what the entry causes.
  QSignalSpy edited(box, &ui::ValueEdit::valueEdited);
  enter(c.typed, c.pasted);
  EXPECT_EQ(box->text(), c.shown);
  leaveWithTab();
  EXPECT_TRUE(next->hasFocus()) << "Tab leaves the box";
  EXPECT_EQ(box->date(), c.date);
  EXPECT_EQ(box->text(), c.date.isValid() ? c.date.toString(QStringLiteral("dd/MM/yyyy")) : QString());
  // An ASSERT, because the text check below reads the first prompt and needs it to exist. It also
  // catches a notice shown twice.
  ASSERT_EQ(prompts.prompts().size(), c.told ? 1u : 0u) << prompts.texts().join(QLatin1Char('|')).toStdString();
  if (c.told) {
    EXPECT_EQ(prompts.prompts()[0].text, QStringLiteral("Data Inválida. Informe dia, mês e ano: 31/12/1985."));
  }
  // A signal is required only when the date ends up different. Entries that are put back may or
  // may not have sent one, and the test leaves that open.
  if (c.date != c.start) {
    EXPECT_FALSE(edited.isEmpty());
  }
}

// A day above 12, so that day and month cannot be swapped and still give a valid date.
const QDate kNatal(1985, 12, 31);

// Typing is checked digit by digit. For "3102" the box takes 3, 1 and 0 and shows "31/0", then
// refuses the 2 because February has no 31st; on leaving, the start date returns with a notice.
// "29022023" likewise loses only its last digit, since 2023 is no leap year. "311285" stays half a
// date: two digits are not completed to a year. A paste is taken or refused as a whole. Refused
// letters bring no notice, as the whole date is still there.
INSTANTIATE_TEST_SUITE_P(
    Cases, DateTyping,
    ::testing::Values(
        DateCase{"eight_digits_fill_the_date", {}, QStringLiteral("31121985"), {}, QStringLiteral("31/12/1985"), kNatal, false},
        DateCase{"typed_slashes_are_taken_as_they_come", {}, QStringLiteral("31/12/1985"), {}, QStringLiteral("31/12/1985"),
                 kNatal, false},
        DateCase{"pasted_with_slashes", {}, {}, QStringLiteral("31/12/1985"), QStringLiteral("31/12/1985"), kNatal, false},
        DateCase{"pasted_digits", {}, {}, QStringLiteral("31121985"), QStringLiteral("31/12/1985"), kNatal, false},
        DateCase{"leap_day_of_a_leap_year", {}, QStringLiteral("29022024"), {}, QStringLiteral("29/02/2024"),
                 QDate(2024, 2, 29), false},
        DateCase{"leap_day_of_a_common_year_cannot_be_typed", kNatal, QStringLiteral("29022023"), {},
                 QStringLiteral("29/02/202"), kNatal, true},
        DateCase{"the_31st_of_february_cannot_be_typed", kNatal, QStringLiteral("3102"), {}, QStringLiteral("31/0"), kNatal,
                 true},
        DateCase{"month_13_cannot_be_typed", {}, QStringLiteral("0113"), {}, QStringLiteral("01/1"), {}, true},
        DateCase{"half_a_date_is_put_back", kNatal, QStringLiteral("3112"), {}, QStringLiteral("31/12"), kNatal, true},
        DateCase{"six_digits_are_half_a_date", kNatal, QStringLiteral("311285"), {}, QStringLiteral("31/12/85"), kNatal, true},
        DateCase{"letters_are_refused", kNatal, QStringLiteral("ab"), {}, QStringLiteral("31/12/1985"), kNatal, false},
        // A paste refused is told, as half a date typed is: nothing refused goes without a word.
        DateCase{"a_pasted_impossible_day_is_refused_whole", kNatal, {}, QStringLiteral("31/02/2021"),
                 QStringLiteral("31/12/1985"), kNatal, true},
        DateCase{"a_pasted_text_is_refused_whole", kNatal, {}, QStringLiteral("amanhã"), QStringLiteral("31/12/1985"), kNatal,
                 true},
        DateCase{"a_date_pasted_with_more_digits_is_refused", kNatal, {}, QStringLiteral("31/12/19851"),
                 QStringLiteral("31/12/1985"), kNatal, true},
        DateCase{"an_impossible_day_pasted_over_a_whole_one_of_the_same_length", kNatal, {}, QStringLiteral("31/02/2020"),
                 QStringLiteral("31/12/1985"), kNatal, true}),
    [](const auto& c) { return std::string(c.param.name); });

using DateBoxTest = BoxWindow<ui::DateBox>;

// An empty box is a valid state that means no date, unlike half a date: leaving it brings no
// notice and does not restore the old day.
TEST_F(DateBoxTest, emptied_the_box_holds_no_date) {
  box->setDate(kNatal);
  QSignalSpy edited(box, &ui::ValueEdit::valueEdited);
  QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(box, Qt::Key_Delete);
  // One key press that clears the whole text sends one signal, and its value is null.
  ASSERT_EQ(edited.size(), 1);
  EXPECT_TRUE(edited[0][0].isNull());
  leaveWithTab();
  EXPECT_FALSE(box->date().isValid());
  EXPECT_EQ(box->text(), QString());
  EXPECT_TRUE(prompts.prompts().empty());
}

TEST_F(DateBoxTest, the_calendar_picks_a_day) {
  box->setDate(kNatal);
  QSignalSpy edited(box, &ui::ValueEdit::valueEdited);
  // The action opens the calendar, so calendar() is read only after this.
  box->calendarAction()->trigger();
  QCalendarWidget* calendar = box->calendar();
  ASSERT_NE(calendar, nullptr);
  ASSERT_TRUE(calendar->isVisible());
  EXPECT_EQ(calendar->selectedDate(), kNatal) << "opens on the box's day";
  calendar->setSelectedDate(QDate(1986, 1, 2));
  // Selecting a date from code does not emit activated, so the test emits it as a double click or
  // Enter on the day would.
  Q_EMIT calendar->activated(QDate(1986, 1, 2));
  EXPECT_FALSE(calendar->isVisible());
  EXPECT_EQ(box->date(), QDate(1986, 1, 2));
  EXPECT_EQ(box->text(), QStringLiteral("02/01/1986"));
  // Selecting and then activating the day counts as one edit.
  ASSERT_EQ(edited.size(), 1);
  EXPECT_EQ(edited[0][0].toDate(), QDate(1986, 1, 2));
}

TEST_F(DateBoxTest, a_read_only_box_offers_no_calendar) {
  // Tested in both directions, since the action must come back when the box can be edited again.
  box->setReadOnly(true);
  EXPECT_FALSE(box->calendarAction()->isEnabled());
  box->setReadOnly(false);
  EXPECT_TRUE(box->calendarAction()->isEnabled());
}

TEST_F(DateBoxTest, a_date_and_time_shows_its_day) {
  // The time of day is dropped: 14:30 appears neither in the text nor in the date.
  box->setValue(QDateTime(QDate(2020, 3, 2), QTime(14, 30)));
  EXPECT_EQ(box->text(), QStringLiteral("02/03/2020"));
  EXPECT_EQ(box->date(), QDate(2020, 3, 2));
}

// ---- Money box ---------------------------------------------------------------------------------

struct MoneyCase {
  // Used as the test's name under the same limits as in DateCase.
  const char* name;
  QString typed;
  QString pasted;
  QString shown;   // before the box is left
  QString value;   // exact decimal text after it is left; empty: none
  QString after;   // the box's text after it is left
  // Whether a notice is expected; cases that leave it out expect none.
  bool told = false;
};
void PrintTo(const MoneyCase& c, std::ostream* os) { *os << c.name; }

class MoneyTyping : public BoxWindow<ui::MoneyBox>, public ::testing::WithParamInterface<MoneyCase> {};

// Follows the same course as the date test: enter, check the text, leave with Tab, then check
// value, text and notices.
TEST_P(MoneyTyping, the_box_takes_amounts_as_clerks_write_them) {
  const MoneyCase& c = GetParam();
  // Thirteen digits before the comma and two after it make up the fifteen of the column.
  box->setIntegerDigits(13);  // numeric(15,2)
  // The amount that refused entries fall back to, so "7,00" at the end of a case means that the
  // entry was put back.
  box->setValue(QStringLiteral("7.00"));
  ASSERT_EQ(box->text(), QStringLiteral("7,00"));
  enter(c.typed, c.pasted);
  EXPECT_EQ(box->text(), c.shown);
  leaveWithTab();
  // The value is written with a point, two decimals and no grouping: "1234,5" in the box gives
  // "1234.50".
  EXPECT_EQ(box->decimalText(), c.value);
  EXPECT_EQ(box->text(), c.after);
  ASSERT_EQ(prompts.prompts().size(), c.told ? 1u : 0u) << prompts.texts().join(QLatin1Char('|')).toStdString();
  if (c.told) {
    EXPECT_EQ(prompts.prompts()[0].text, QStringLiteral("Valor Inválido. Informe o valor com vírgula nos centavos: 1.234,50."));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MoneyTyping,
    ::testing::Values(
        MoneyCase{"grouped_as_shown", QStringLiteral("1.234,50"), {}, QStringLiteral("1.234,50"), QStringLiteral("1234.50"),
                  QStringLiteral("1.234,50")},
        MoneyCase{"thousands_dots_come_by_themselves", QStringLiteral("1234,5"), {}, QStringLiteral("1.234,5"),
                  QStringLiteral("1234.50"), QStringLiteral("1.234,50")},
        MoneyCase{"zero", QStringLiteral("0"), {}, QStringLiteral("0"), QStringLiteral("0.00"), QStringLiteral("0,00")},
        MoneyCase{"a_lone_comma_is_zero_cents", QStringLiteral("15,"), {}, QStringLiteral("15,"), QStringLiteral("15.00"),
                  QStringLiteral("15,00")},
        MoneyCase{"millions", QStringLiteral("1234567,89"), {}, QStringLiteral("1.234.567,89"),
                  QStringLiteral("1234567.89"), QStringLiteral("1.234.567,89")},
        MoneyCase{"a_third_decimal_is_refused_and_told", QStringLiteral("12,345"), {}, QStringLiteral("12,34"),
                  QStringLiteral("12.34"), QStringLiteral("12,34"), true},
        MoneyCase{"letters_are_refused", QStringLiteral("1a2b"), {}, QStringLiteral("12"), QStringLiteral("12.00"),
                  QStringLiteral("12,00")},
        MoneyCase{"a_second_comma_is_refused", QStringLiteral("1,2,3"), {}, QStringLiteral("1,23"), QStringLiteral("1.23"),
                  QStringLiteral("1,23")},
        MoneyCase{"a_dot_before_one_digit_is_the_decimal_point", QStringLiteral("12.3"), {}, QStringLiteral("12.3"),
                  QStringLiteral("12.30"), QStringLiteral("12,30")},
        MoneyCase{"a_dot_before_two_digits_is_the_decimal_point", QStringLiteral("3456.78"), {}, QStringLiteral("3456.78"),
                  QStringLiteral("3456.78"), QStringLiteral("3.456,78")},
        MoneyCase{"a_dot_before_three_digits_is_the_thousands", QStringLiteral("3.456"), {}, QStringLiteral("3.456"),
                  QStringLiteral("3456.00"), QStringLiteral("3.456,00")},
        MoneyCase{"thousands_typed_with_the_comma", QStringLiteral("3.456,78"), {}, QStringLiteral("3.456,78"),
                  QStringLiteral("3456.78"), QStringLiteral("3.456,78")},
        MoneyCase{"millions_typed_with_their_dots", QStringLiteral("1.234.567,8"), {}, QStringLiteral("1.234.567,8"),
                  QStringLiteral("1234567.80"), QStringLiteral("1.234.567,80")},
        MoneyCase{"millions_typed_with_a_decimal_point", QStringLiteral("1.234.567.89"), {}, QStringLiteral("1.234.567.89"),
                  QStringLiteral("1234567.89"), QStringLiteral("1.234.567,89")},
        MoneyCase{"three_digits_after_a_dot_that_is_no_thousands_are_refused_and_told", QStringLiteral("3456.789"), {},
                  QStringLiteral("3456.789"), QStringLiteral("7.00"), QStringLiteral("7,00"), true},
        MoneyCase{"four_digits_after_a_dot_are_refused_and_told", QStringLiteral("1.2345"), {}, QStringLiteral("1.2345"),
                  QStringLiteral("7.00"), QStringLiteral("7,00"), true},
        MoneyCase{"a_dot_at_the_end_is_refused_and_told", QStringLiteral("12."), {}, QStringLiteral("12."),
                  QStringLiteral("7.00"), QStringLiteral("7,00"), true},
        MoneyCase{"a_comma_after_a_decimal_point_is_refused_and_told", QStringLiteral("3456.78,"), {},
                  QStringLiteral("3456.78"), QStringLiteral("3456.78"), QStringLiteral("3.456,78"), true},
        MoneyCase{"negative", QStringLiteral("-50,5"), {}, QStringLiteral("-50,5"), QStringLiteral("-50.50"),
                  QStringLiteral("-50,50")},
        MoneyCase{"no_more_digits_than_the_column_holds", QStringLiteral("12345678901234"), {},
                  QStringLiteral("1.234.567.890.123"), QStringLiteral("1234567890123.00"), QStringLiteral("1.234.567.890.123,00")},
        MoneyCase{"leading_zeros_go", QStringLiteral("0012,3"), {}, QStringLiteral("12,3"), QStringLiteral("12.30"),
                  QStringLiteral("12,30")},
        MoneyCase{"pasted_grouped", {}, QStringLiteral("1.234.567,89"), QStringLiteral("1.234.567,89"),
                  QStringLiteral("1234567.89"), QStringLiteral("1.234.567,89")},
        MoneyCase{"pasted_without_dots", {}, QStringLiteral("1234,50"), QStringLiteral("1.234,50"), QStringLiteral("1234.50"),
                  QStringLiteral("1.234,50")},
        MoneyCase{"a_pasted_third_decimal_is_refused_whole", {}, QStringLiteral("12,345"), QStringLiteral("7,00"),
                  QStringLiteral("7.00"), QStringLiteral("7,00"), true},
        MoneyCase{"a_pasted_second_comma_is_refused_whole", {}, QStringLiteral("1,234,50"), QStringLiteral("7,00"),
                  QStringLiteral("7.00"), QStringLiteral("7,00"), true},
        MoneyCase{"a_pasted_english_amount_is_refused_whole", {}, QStringLiteral("1,234.56"), QStringLiteral("7,00"),
                  QStringLiteral("7.00"), QStringLiteral("7,00"), true},
        MoneyCase{"a_pasted_decimal_point_is_taken", {}, QStringLiteral("1234.56"), QStringLiteral("1234.56"),
                  QStringLiteral("1234.56"), QStringLiteral("1.234,56")},
        MoneyCase{"pasted_thousands_without_a_comma", {}, QStringLiteral("3.456"), QStringLiteral("3.456"),
                  QStringLiteral("3456.00"), QStringLiteral("3.456,00")},
        MoneyCase{"a_lone_minus_is_put_back", QStringLiteral("-"), {}, QStringLiteral("-"), QStringLiteral("7.00"),
                  QStringLiteral("7,00"), true}),
    [](const auto& c) { return std::string(c.param.name); });

using MoneyBoxTest = BoxWindow<ui::MoneyBox>;

TEST_F(MoneyBoxTest, emptied_the_box_holds_no_amount) {
  // A number is accepted as well as decimal text, and is shown grouped with two decimals.
  box->setValue(1234.5);
  ASSERT_EQ(box->text(), QStringLiteral("1.234,50"));
  // The mask removes the vertical flags, which would otherwise make the comparison fail.
  EXPECT_EQ(box->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
  QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(box, Qt::Key_Backspace);
  leaveWithTab();
  // Empty means no amount, which is not the same as zero: a typed "0" gives "0.00".
  EXPECT_TRUE(box->value().isNull());
  EXPECT_EQ(box->text(), QString());
}

// The keypad's point key stands for the comma, whereas a dot from the main keys stays a dot, as
// the typing cases show.
TEST_F(MoneyBoxTest, the_keypad_decimal_key_types_the_comma) {
  QTest::keyClicks(box, QStringLiteral("12"));
  QTest::keyClick(box, Qt::Key_Period, Qt::KeypadModifier);
  QTest::keyClicks(box, QStringLiteral("5"));
  EXPECT_EQ(box->text(), QStringLiteral("12,5"));
  // The text already holds a comma, so this press changes nothing.
  QTest::keyClick(box, Qt::Key_Period, Qt::KeypadModifier);
  EXPECT_EQ(box->text(), QStringLiteral("12,5")) << "no second comma";
}

// Removing a digit shifts the thousands dots, so both the text and the cursor have to be worked
// out again.
TEST_F(MoneyBoxTest, deleting_a_digit_between_the_dots_regroups) {
  box->setValue(QStringLiteral("1234567.00"));
  ASSERT_EQ(box->text(), QStringLiteral("1.234.567,00"));
  box->setCursorPosition(3);  // after "1.2"
  QTest::keyClick(box, Qt::Key_Backspace);
  // Taking the 2 out of 1234567 leaves 134567, which needs one dot where there were two.
  EXPECT_EQ(box->text(), QStringLiteral("134.567,00"));
  // The cursor is kept by counting digits, not characters: one digit, the 1, stood before the
  // deleted one, so it ends at position 1.
  EXPECT_EQ(box->cursorPosition(), 1) << "the cursor stays after the digit before the one deleted";
  // The value is already up to date while the box still has the focus.
  EXPECT_EQ(box->decimalText(), QStringLiteral("134567.00"));
}

}  // namespace
