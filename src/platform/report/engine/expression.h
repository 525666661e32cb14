#pragma once

#include <QChar>
#include <QDate>
#include <QString>
#include <QTime>
#include <QVariant>

#include <vector>

namespace velorin::report {

// A text object's text split into literals and [expressions]: [field], [field|format], [page],
// [pages], [row], [date], [time], [count()], [count(field)], [sum(field)|format], [avg(…)],
// [min(…)], [max(…)].
struct Segment {
  enum class Kind { Literal, Field, Page, Pages, Row, Date, Time, Count, Sum, Avg, Min, Max };
  Kind kind = Kind::Literal;
  QString text;    // literal text, or the field name as written
  QString format;  // after '|'
  int field = -1;  // Field: index into the values of the row
  int agg = -1;    // aggregate of a field: index into the accumulated fields
};

bool isAggregate(Segment::Kind kind);

// Splits "Página [page] de [pages]" into literals and expressions. "[[" is a literal '['; an
// unclosed '[' is kept as written. Field and aggregate indexes are left for the caller.
std::vector<Segment> parseText(const QString& text);

// Counts, sums, extremes over the rows of a report, a page or a group.
struct Accumulator {
  qint64 count = 0;
  std::vector<double> sum;
  std::vector<qint64> n;
  std::vector<double> min, max;

  void reset(size_t fields);
  // Adds a row: `values[fieldOf[a]]` is the value of accumulated field `a`.
  void add(const std::vector<QVariant>& values, const std::vector<int>& fieldOf);
};

// Stands for the page count in a text until every page is known.
inline constexpr QChar kPagesMark{0xE000};

// What an expression reads besides its aggregates.
struct EvalContext {
  const std::vector<QVariant>* values = nullptr;  // the current row's fields
  int page = 0;  // 1-based
  int row = 0;   // rows placed so far, this one included
  QDate today;
  QTime now;
};

// The text of a sequence of segments; [pages] becomes kPagesMark and sets `*pagesMark`.
QString evaluate(const std::vector<Segment>& segments, const EvalContext& context, const Accumulator& acc,
                 bool* pagesMark);

}  // namespace velorin::report
