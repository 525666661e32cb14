/*
 * Works out spreadsheet columns from a report template. It first collects the page header texts
 * that have literal words, then walks the data bands of the wanted source, turning each field not
 * yet listed into a column and pairing it with the header above it. Headers are marked as used
 * along the way, so the order of the walk decides which field gets a title.
 */
#include "platform/report/preview/datacolumns.h"

#include "platform/report/engine/expression.h"

#include <algorithm>

namespace velorin::report {

namespace {

// The literal part of a header's text: what it reads without its expressions.
QString literalText(const QString& text) {
  QString out;
  for (const Segment& s : parseText(text))
    if (s.kind == Segment::Kind::Literal) out += s.text;
  return out.simplified();
}

// The shared horizontal extent in mm: spans 10 to 30 and 25 to 55 give 5. Zero means they only
// touch, and a negative result is the gap between them.
double overlap(const ReportObject& a, const ReportObject& b) {
  return std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
}

}  // namespace

std::vector<DataColumn> dataColumns(const Template& t, const QString& source) {
  struct Header {
    const ReportObject* object;
    QString title;
    bool used = false;
  };
  std::vector<Header> headers;
  for (const Band* band : t.bandsOf(BandKind::PageHeader)) {
    for (const ReportObject& o : band->objects) {
      if (o.kind != ReportObject::Kind::Text) continue;
      const QString title = literalText(o.text);
      // A header made only of expressions, such as [page], has no words to offer and is dropped.
      if (!title.isEmpty()) headers.push_back({&o, title});
    }
  }

  std::vector<DataColumn> out;
  for (const Band* band : t.bandsOf(BandKind::MasterData)) {
    if (band->dataSource.compare(source, Qt::CaseInsensitive) != 0) continue;
    std::vector<const ReportObject*> texts;
    for (const ReportObject& o : band->objects)
      if (o.kind == ReportObject::Kind::Text) texts.push_back(&o);
    // Texts at the same position keep their template order.
    std::stable_sort(texts.begin(), texts.end(), [](const ReportObject* a, const ReportObject* b) {
      return a->x != b->x ? a->x < b->x : a->y < b->y;
    });
    for (const ReportObject* o : texts) {
      // Only the first new field of a text may claim a header: for "[code] [name]" under
      // "Product", code is titled "Product" and name keeps its own name.
      bool titled = false;
      for (const Segment& s : parseText(o->text)) {
        if (s.kind != Segment::Kind::Field) continue;
        const QString field = s.text.trimmed();
        const bool seen = std::any_of(out.begin(), out.end(), [&](const DataColumn& c) {
          return c.field.compare(field, Qt::CaseInsensitive) == 0;
        });
        // Skipping comes before the header search, so a repeated field does not use up a title.
        if (field.isEmpty() || seen) continue;
        DataColumn c{.field = field, .title = field, .width = o->width};
        if (!titled) {
          Header* best = nullptr;
          for (Header& h : headers)
            if (!h.used && overlap(*h.object, *o) > 0 && (!best || overlap(*h.object, *o) > overlap(*best->object, *o)))
              best = &h;
          if (best) {
            best->used = true;
            c.title = best->title;
          }
          titled = true;
        }
        out.push_back(c);
      }
    }
  }
  return out;
}

}  // namespace velorin::report
