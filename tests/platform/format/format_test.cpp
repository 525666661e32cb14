// How values read as text on the screens and in printed reports: one set of rules, each
// caller's defaults.
#include "platform/format/format.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace velorin::format {
namespace {

// One row of either table below. Rows that leave out the purpose are formatted as for a report, so
// every row of the Screen table has to name Purpose::Screen. The name also becomes the test's
// suffix, which limits it to letters, digits and underscores and makes it unique within its table.
struct FormatCase {
  const char* name;
  QVariant value;
  QString pattern;
  QString expected;
  Purpose purpose = Purpose::Report;
};
// Found by argument-dependent lookup, this makes a failing row show its name; without it
// GoogleTest would dump the raw bytes of the struct.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

// Both tables below instantiate this one suite, so the same body checks the report and the screen
// rules.
class Formats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(Formats, value_reads_as_expected) {
  // An empty pattern asks for the default of the value's type. An expected {} is a null QString,
  // which compares equal to an empty one, so these rows accept either.
  EXPECT_EQ(formatValue(GetParam().value, GetParam().pattern, GetParam().purpose), GetParam().expected);
}

// Neither midnight nor a whole minute: a midnight value would print as a bare date in a report,
// and the 20 seconds tell the report form 14:35 from the screen form 14:35:20.
const QDateTime kAfternoon(QDate(2024, 3, 15), QTime(14, 35, 20));

INSTANTIATE_TEST_SUITE_P(
    Report, Formats,
    ::testing::Values(
        FormatCase{"null_is_empty", QVariant(), {}, {}},
        FormatCase{"date_default", QDate(2021, 6, 9), {}, QStringLiteral("09/06/2021")},
        FormatCase{"date_pattern", QDate(2021, 6, 9), QStringLiteral("dd/MM/yy"), QStringLiteral("09/06/21")},
        FormatCase{"midnight_timestamp_as_date", QDateTime(QDate(2020, 1, 2), QTime(0, 0)), {}, QStringLiteral("02/01/2020")},
        FormatCase{"timestamp_to_the_minute", kAfternoon, {}, QStringLiteral("15/03/2024 14:35")},
        FormatCase{"money_pattern", 1234567.5, QStringLiteral("#.##0,00"), QStringLiteral("1.234.567,50")},
        FormatCase{"negative_money", -12.345, QStringLiteral("#.##0,00"), QStringLiteral("-12,35")},
        FormatCase{"integer_without_grouping", qint64(123456), QStringLiteral("0"), QStringLiteral("123456")},
        FormatCase{"integer_grouped_by_pattern", qint64(60041), QStringLiteral("#.##0"), QStringLiteral("60.041")},
        FormatCase{"integer_plain", qint64(123456), {}, QStringLiteral("123456")},
        FormatCase{"decimal_text_with_pattern", QStringLiteral("1500.00"), QStringLiteral("#.##0,00"), QStringLiteral("1.500,00")},
        FormatCase{"double_default_brazilian", 2.5, {}, QStringLiteral("2,50")},
        FormatCase{"whole_double_grouped", 60041.0, {}, QStringLiteral("60.041")},
        FormatCase{"boolean_in_portuguese", true, {}, QStringLiteral("Sim")},
        FormatCase{"code_mapped_to_its_meaning", QStringLiteral("N"), QStringLiteral("S=Efetivo;N=Não Efetivo"), QStringLiteral("Não Efetivo")},
        FormatCase{"unmapped_code_as_it_is", 3, QStringLiteral("1=Comissionado;2=Contratado"), QStringLiteral("3")},
        FormatCase{"bytes_print_nothing", QByteArray("\x01\x02"), {}, {}}),
    [](const auto& tc) { return std::string(tc.param.name); });

// The screens show a date and time to the second and other values as stored.
INSTANTIATE_TEST_SUITE_P(
    Screen, Formats,
    ::testing::Values(
        FormatCase{"timestamp_to_the_second", kAfternoon, {}, QStringLiteral("15/03/2024 14:35:20"), Purpose::Screen},
        FormatCase{"midnight_timestamp_keeps_its_time", QDateTime(QDate(2020, 1, 2), QTime(0, 0)), {},
                   QStringLiteral("02/01/2020 00:00:00"), Purpose::Screen},
        FormatCase{"date", QDate(2026, 3, 9), {}, QStringLiteral("09/03/2026"), Purpose::Screen},
        FormatCase{"time", QTime(7, 5, 3), {}, QStringLiteral("07:05:03"), Purpose::Screen},
        FormatCase{"double_as_stored", 2.5, {}, QStringLiteral("2.5"), Purpose::Screen},
        FormatCase{"pattern_applies_on_screen_too", QDateTime(QDate(2026, 3, 9), QTime(8, 0)),
                   QString::fromLatin1(kDatePattern), QStringLiteral("09/03/2026"), Purpose::Screen}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST(Numbers, brazilian_grouping_and_decimals) {
  EXPECT_EQ(integer(60041), QStringLiteral("60.041"));
  // The sign does not count as a digit when the groups of three are formed from the right.
  EXPECT_EQ(integer(-1234567), QStringLiteral("-1.234.567"));
  // Three digits are the longest number that takes no separator.
  EXPECT_EQ(integer(999), QStringLiteral("999"));
  EXPECT_EQ(number(4321.5, 2), QStringLiteral("4.321,50"));
  // The third argument turns the grouping off; the decimal comma stays, and one decimal is printed
  // as asked.
  EXPECT_EQ(number(4321.5, 1, false), QStringLiteral("4321,5"));
}

}  // namespace
}  // namespace velorin::format
