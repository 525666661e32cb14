/*
 * Turns report text with bracketed expressions into segments, and segments back into printed text.
 * parseText yields only names and formats; evaluate indexes by each segment's field and agg
 * numbers, so these must be resolved in between. Accumulator gathers the figures behind the
 * aggregates: reset sizes its arrays, add takes in one row at a time, and evaluate reads the
 * totals as they stand when it is called.
 */
#include "platform/report/engine/expression.h"

#include "platform/format/format.h"

#include <cmath>
#include <limits>
#include <utility>

namespace velorin::report {

bool isAggregate(Segment::Kind k) {
  return k == Segment::Kind::Count || k == Segment::Kind::Sum || k == Segment::Kind::Avg ||
         k == Segment::Kind::Min || k == Segment::Kind::Max;
}

// "Total [sum(price)|0.00]" gives the literal "Total " and a Sum segment with text "price" and
// format "0.00".
std::vector<Segment> parseText(const QString& text) {
  std::vector<Segment> out;
  QString literal;
  auto flush = [&] {
    if (!literal.isEmpty()) out.push_back({Segment::Kind::Literal, literal, {}, -1, -1});
    literal.clear();
  };
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c != QLatin1Char('[')) { literal += c; continue; }
    // A doubled bracket stands for one literal "[", and a "]" outside an expression is ordinary
    // text, so "[[page]" prints as "[page]".
    if (i + 1 < text.size() && text[i + 1] == QLatin1Char('[')) { literal += c; ++i; continue; }
    const qsizetype close = text.indexOf(QLatin1Char(']'), i + 1);
    // An unclosed bracket is no error: the rest of the text, bracket included, stays literal.
    if (close < 0) { literal += text.mid(i); break; }
    QString expr = text.mid(i + 1, close - i - 1);
    i = close;
    Segment s;
    // Split off before trimming and lowercasing, so the format keeps its spaces and case. Only the
    // first bar divides; later ones belong to the format.
    const qsizetype bar = expr.indexOf(QLatin1Char('|'));
    if (bar >= 0) {
      s.format = expr.mid(bar + 1);
      expr = expr.left(bar);
    }
    expr = expr.trimmed();
    const QString lower = expr.toLower();
    static const std::pair<const char*, Segment::Kind> kWords[] = {
        {"page", Segment::Kind::Page}, {"pages", Segment::Kind::Pages}, {"row", Segment::Kind::Row},
        {"date", Segment::Kind::Date}, {"time", Segment::Kind::Time}};
    static const std::pair<const char*, Segment::Kind> kFunctions[] = {
        {"count", Segment::Kind::Count}, {"sum", Segment::Kind::Sum}, {"avg", Segment::Kind::Avg},
        {"min", Segment::Kind::Min}, {"max", Segment::Kind::Max}};
    s.kind = Segment::Kind::Field;
    s.text = expr;
    for (const auto& [word, kind] : kWords)
      if (lower == QLatin1String(word)) s.kind = kind;
    const qsizetype open = expr.indexOf(QLatin1Char('('));
    // Reserved words win over fields of the same name. An unknown function such as "foo(x)"
    // remains a Field whose name is the whole expression.
    if (s.kind == Segment::Kind::Field && open > 0 && expr.endsWith(QLatin1Char(')'))) {
      const QString fn = lower.left(open).trimmed();
      for (const auto& [name, kind] : kFunctions)
        if (fn == QLatin1String(name)) {
          s.kind = kind;
          s.text = expr.mid(open + 1, expr.size() - open - 2).trimmed();
        }
    }
    // The text gathered before the bracket must go out first to keep the segments in reading
    // order.
    flush();
    out.push_back(s);
  }
  flush();
  return out;
}

void Accumulator::reset(size_t fields) {
  count = 0;
  sum.assign(fields, 0);
  n.assign(fields, 0);
  // NaN marks "no number yet", which a starting 0 could not be told from a real value.
  min.assign(fields, std::numeric_limits<double>::quiet_NaN());
  max.assign(fields, std::numeric_limits<double>::quiet_NaN());
}

// Slot a gathers column fieldOf[a], so reset must have been given at least as many fields as
// fieldOf holds.
void Accumulator::add(const std::vector<QVariant>& values, const std::vector<int>& fieldOf) {
  ++count;
  for (size_t a = 0; a < fieldOf.size(); ++a) {
    const QVariant& v = values[static_cast<size_t>(fieldOf[a])];
    if (v.isNull() || !v.isValid()) continue;
    bool ok = false;
    const double d = v.toDouble(&ok);
    // Raised before the number check so that counting a field includes its text values, while sum
    // and extremes take numbers only.
    ++n[a];
    if (!ok) continue;
    sum[a] += d;
    // Comparisons with NaN are false, so the first number needs the explicit test to get in.
    if (std::isnan(min[a]) || d < min[a]) min[a] = d;
    if (std::isnan(max[a]) || d > max[a]) max[a] = d;
  }
}

namespace {

// NaN for the extremes of a field that had no number.
double aggregate(const Accumulator& acc, const Segment& s) {
  // A negative agg counts all rows; otherwise only the rows where that field was not null.
  if (s.kind == Segment::Kind::Count)
    return static_cast<double>(s.agg < 0 ? acc.count : acc.n[static_cast<size_t>(s.agg)]);
  const size_t a = static_cast<size_t>(s.agg);
  switch (s.kind) {
    case Segment::Kind::Sum: return acc.sum[a];
    case Segment::Kind::Avg: return acc.n[a] ? acc.sum[a] / static_cast<double>(acc.n[a]) : 0;
    case Segment::Kind::Min: return acc.min[a];
    case Segment::Kind::Max: return acc.max[a];
    default: return 0;
  }
}

}  // namespace

// pagesMark is only ever set to true here, so the caller must initialise it.
QString evaluate(const std::vector<Segment>& segments, const EvalContext& c, const Accumulator& acc, bool* pagesMark) {
  QString out;
  for (const Segment& s : segments) {
    switch (s.kind) {
      case Segment::Kind::Literal: out += s.text; break;
      case Segment::Kind::Field: out += format::formatValue((*c.values)[static_cast<size_t>(s.field)], s.format); break;
      case Segment::Kind::Page: out += QString::number(c.page); break;
      case Segment::Kind::Pages: out += kPagesMark; *pagesMark = true; break;
      case Segment::Kind::Row: out += QString::number(c.row); break;
      case Segment::Kind::Date: out += format::formatValue(c.today, s.format); break;
      case Segment::Kind::Time:
        out += format::formatValue(c.now, s.format.isEmpty() ? QStringLiteral("HH:mm") : s.format);
        break;
      default: {
        const double v = aggregate(acc, s);
        // Minimum and maximum print nothing when there was no number, whereas a sum or average
        // without values prints as zero.
        if (std::isnan(v)) break;
        // A count reads as a quantity, its thousands grouped: 60.041.
        out += s.kind == Segment::Kind::Count && s.format.isEmpty() ? format::integer(static_cast<qint64>(v))
                                                                    : format::formatValue(v, s.format);
      }
    }
  }
  return out;
}

}  // namespace velorin::report
