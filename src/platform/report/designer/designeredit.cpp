/*
 * Changes a report template in memory: object geometry, stacking order, bands, clipboard bytes and
 * a final check before use. Objects are addressed by band and index, so a step that reorders or
 * removes them must renumber the selection too. The steps that rearrange objects unpack them into
 * tagged copies, shuffle those and pack them back. An object's y counts from its band's top and
 * its x from the left margin, while aligning and rebanding compare positions on the page. Both
 * directions of that conversion rest on bandTop.
 */
#include "platform/report/designer/designeredit.h"

#include "platform/format/format.h"
#include "platform/report/engine/limits.h"
#include "platform/report/engine/reporterror.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace velorin::report {
namespace {

// An object on its way between bands, with its place in the selection (-1: not chosen).
struct Placed {
  ReportObject object;
  int pick = -1;
};
using Unpacked = std::vector<std::vector<Placed>>;

// Works on copies, so the template still holds its objects, bands and heights until pack writes
// the result back.
Unpacked unpack(const Template& t, const Selection& s) {
  Unpacked bands(t.bands.size());
  for (size_t b = 0; b < t.bands.size(); ++b)
    for (const ReportObject& o : t.bands[b].objects) bands[b].push_back({o, -1});
  for (size_t i = 0; i < s.objects.size(); ++i) {
    const ObjectRef r = s.objects[i];
    // A stale reference is skipped here and so leaves the selection in pack. If an object is
    // listed twice the later position wins, and the earlier slot stays empty.
    if (isValid(t, r)) bands[static_cast<size_t>(r.band)][static_cast<size_t>(r.index)].pick = static_cast<int>(i);
  }
  return bands;
}

// Puts the objects back and points the selection at where its objects went; a chosen object
// that is gone leaves the selection.
void pack(Template& t, Selection& s, Unpacked& bands) {
  // One slot per old selection entry, each starting at band -1. Filling slots by pick number keeps
  // the order of picking, although the loop below walks the bands in template order.
  std::vector<ObjectRef> picks(s.objects.size());
  for (size_t b = 0; b < bands.size(); ++b) {
    auto& objects = t.bands[b].objects;
    objects.clear();
    for (Placed& p : bands[b]) {
      // The index is read before the push, so it is the place the object is about to take.
      if (p.pick >= 0) picks[static_cast<size_t>(p.pick)] = {static_cast<int>(b), static_cast<int>(objects.size())};
      objects.push_back(std::move(p.object));
    }
  }
  // Slots still at band -1 belong to objects that were removed or never found.
  s.objects.clear();
  for (const ObjectRef& r : picks)
    if (r.band >= 0) s.objects.push_back(r);
}

bool isLine(const ReportObject& o) { return o.kind == ReportObject::Kind::Line; }

// Rank of a kind in the designer's band order: ReportTitle gives 0, MasterData 3, PageFooter 6. A
// kind absent from bandKinds would rank after all of them.
int kindOrder(BandKind kind) {
  const std::vector<BandKind> kinds = bandKinds();
  return static_cast<int>(std::find(kinds.begin(), kinds.end(), kind) - kinds.begin());
}

// The first expression of a text: where its '[' and ']' lie. False when there is none.
bool firstExpression(const QString& text, qsizetype* open, qsizetype* close) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] != QLatin1Char('[')) continue;
    // A doubled "[[" is stepped over as a pair and opens no expression. In "[[a] [b]" the search
    // passes both leading brackets and finds the expression at 5, closing at 7.
    if (i + 1 < text.size() && text[i + 1] == QLatin1Char('[')) { ++i; continue; }
    const qsizetype end = text.indexOf(QLatin1Char(']'), i + 1);
    // An unclosed bracket ends the search, and the two outputs keep the values the caller gave
    // them.
    if (end < 0) return false;
    *open = i;
    *close = end;
    return true;
  }
  return false;
}

}  // namespace

// Halves round away from zero, so shifts to either side behave alike: 1.2346 becomes 1.235 and
// -1.2346 becomes -1.235.
double roundMm(double mm) { return std::round(mm * 1000.0) / 1000.0; }

// The band is checked before it is used as an index, so the order of the conditions matters. A
// default reference (-1, -1) is invalid.
bool isValid(const Template& t, ObjectRef ref) {
  return ref.band >= 0 && ref.band < static_cast<int>(t.bands.size()) && ref.index >= 0 &&
         ref.index < static_cast<int>(t.bands[static_cast<size_t>(ref.band)].objects.size());
}

// No range check: call isValid first. The reference points into the band's vector and dies when
// objects are added or removed there.
const ReportObject& objectAt(const Template& t, ObjectRef ref) {
  return t.bands[static_cast<size_t>(ref.band)].objects[static_cast<size_t>(ref.index)];
}

ReportObject& objectAt(Template& t, ObjectRef ref) {
  return t.bands[static_cast<size_t>(ref.band)].objects[static_cast<size_t>(ref.index)];
}

// Goes negative when the side margins together exceed the page width; checkTemplate refuses
// anything under 5.
double contentWidth(const Template& t) {
  return t.page.pageWidth() - t.page.margins.left - t.page.margins.right;
}

// With a top margin of 10 and bands of 20 and 8, band 1 starts at 30. An index past the end stops
// at the last band and gives 38, which stackBottom relies on.
double bandTop(const Template& t, int band) {
  double y = t.page.margins.top;
  for (int b = 0; b < band && b < static_cast<int>(t.bands.size()); ++b) y += t.bands[static_cast<size_t>(b)].height;
  return y;
}

double stackBottom(const Template& t) { return bandTop(t, static_cast<int>(t.bands.size())); }

// Each band owns its top edge but not its bottom one, so a height on a shared border belongs to
// the lower band. A band of zero height is never found.
int bandAt(const Template& t, double y) {
  double top = t.page.margins.top;
  for (size_t b = 0; b < t.bands.size(); ++b) {
    const double bottom = top + t.bands[b].height;
    if (y >= top && y < bottom) return static_cast<int>(b);
    top = bottom;
  }
  return -1;
}

// A line may have a negative width or height, which normalized() turns into a proper rectangle.
// The reference must be valid.
QRectF objectRect(const Template& t, ObjectRef ref) {
  const ReportObject& o = objectAt(t, ref);
  const double left = t.page.margins.left + o.x, top = bandTop(t, ref.band) + o.y;
  return QRectF(QPointF(left, top), QPointF(left + o.width, top + o.height)).normalized();
}

// Of duplicate references the first is kept, so the picking order survives.
void sanitize(const Template& t, Selection& s) {
  std::vector<ObjectRef> kept;
  for (const ObjectRef& r : s.objects)
    if (isValid(t, r) && std::find(kept.begin(), kept.end(), r) == kept.end()) kept.push_back(r);
  s.objects = std::move(kept);
  if (s.band >= static_cast<int>(t.bands.size())) s.band = -1;
}

// Nothing is clamped, so an object may end up outside its band; its band index changes only in
// rebandObjects. A reference listed twice moves twice.
void moveObjects(Template& t, const std::vector<ObjectRef>& refs, double dx, double dy) {
  for (const ObjectRef& r : refs) {
    if (!isValid(t, r)) continue;
    ReportObject& o = objectAt(t, r);
    o.x = roundMm(o.x + dx);
    o.y = roundMm(o.y + dy);
  }
}

void resizeObjects(Template& t, const std::vector<ObjectRef>& refs, double dw, double dh) {
  for (const ObjectRef& r : refs) {
    if (!isValid(t, r)) continue;
    ReportObject& o = objectAt(t, r);
    // A line's width and height are the offset to its other end, so zero and negative values are
    // meaningful. A box of width 5 shrunk by 8 stops at kMinBoxSize instead.
    if (isLine(o)) {
      o.width = roundMm(o.width + dw);
      o.height = roundMm(o.height + dh);
    } else {
      o.width = roundMm(std::max(kMinBoxSize, o.width + dw));
      o.height = roundMm(std::max(kMinBoxSize, o.height + dh));
    }
  }
}

void alignObjects(Template& t, const std::vector<ObjectRef>& refs, AlignEdge edge) {
  std::vector<ObjectRef> valid;
  for (const ObjectRef& r : refs)
    if (isValid(t, r)) valid.push_back(r);
  if (valid.empty()) return;
  double target = 0;
  // A single object has no partner to line up with, so it goes to the margins sideways and to its
  // own band's edges vertically.
  if (valid.size() == 1) {
    const int b = valid.front().band;
    switch (edge) {
      case AlignEdge::Left: target = t.page.margins.left; break;
      case AlignEdge::Right: target = t.page.margins.left + contentWidth(t); break;
      case AlignEdge::Top: target = bandTop(t, b); break;
      case AlignEdge::Bottom: target = bandTop(t, b) + t.bands[static_cast<size_t>(b)].height; break;
    }
  } else {
    // Starting from a real edge rather than 0 keeps the minimum and maximum below from being
    // pulled towards the page corner.
    const QRectF first = objectRect(t, valid.front());
    target = edge == AlignEdge::Left ? first.left() : edge == AlignEdge::Right ? first.right()
           : edge == AlignEdge::Top  ? first.top()  : first.bottom();
    for (const ObjectRef& r : valid) {
      const QRectF rect = objectRect(t, r);
      switch (edge) {
        case AlignEdge::Left: target = std::min(target, rect.left()); break;
        case AlignEdge::Right: target = std::max(target, rect.right()); break;
        case AlignEdge::Top: target = std::min(target, rect.top()); break;
        case AlignEdge::Bottom: target = std::max(target, rect.bottom()); break;
      }
    }
  }
  // Each object moves by the distance from its own edge to the target: left edges at 20 and 35
  // give a target of 20 and moves of 0 and -15. The distance is the same in page and band
  // coordinates, and the object keeps its band even if it now sticks out.
  for (const ObjectRef& r : valid) {
    const QRectF rect = objectRect(t, r);
    switch (edge) {
      case AlignEdge::Left: moveObjects(t, {r}, target - rect.left(), 0); break;
      case AlignEdge::Right: moveObjects(t, {r}, target - rect.right(), 0); break;
      case AlignEdge::Top: moveObjects(t, {r}, 0, target - rect.top()); break;
      case AlignEdge::Bottom: moveObjects(t, {r}, 0, target - rect.bottom()); break;
    }
  }
}

// Destinations are worked out first, against the untouched template, and only then are objects
// moved. They are keyed by the old band and index.
void rebandObjects(Template& t, Selection& s) {
  std::map<ObjectRef, int> target;
  for (const ObjectRef& r : s.objects) {
    if (!isValid(t, r)) continue;
    const ReportObject& o = objectAt(t, r);
    // A line drawn upwards has a negative height, so its upper end is y plus height.
    const double top = bandTop(t, r.band) + std::min(o.y, o.y + o.height);
    const int b = bandAt(t, top);
    if (b >= 0 && b != r.band) target[r] = b;
  }
  // When nothing changes band, the template and the selection are left exactly as they were.
  if (target.empty()) return;
  Unpacked bands = unpack(t, s);
  Unpacked arriving(bands.size());
  for (size_t b = 0; b < bands.size(); ++b) {
    std::vector<Placed> staying;
    for (size_t i = 0; i < bands[b].size(); ++i) {
      // The keys are original indexes, so the band must not shrink during this loop; that is why
      // the remaining objects gather in a separate list.
      const auto it = target.find({static_cast<int>(b), static_cast<int>(i)});
      if (it == target.end()) {
        staying.push_back(std::move(bands[b][i]));
        continue;
      }
      Placed p = std::move(bands[b][i]);
      // Keeps the page position: with bands starting at 10 and 40, y 35 in the first lies at 45 on
      // the page and becomes y 5 in the second.
      p.object.y = roundMm(p.object.y + bandTop(t, static_cast<int>(b)) - bandTop(t, it->second));
      arriving[static_cast<size_t>(it->second)].push_back(std::move(p));
    }
    bands[b] = std::move(staying);
  }
  for (size_t b = 0; b < bands.size(); ++b) {
    // Arrivals from several bands are put in picking order, then go behind the objects already
    // there, at the end of the list.
    std::sort(arriving[b].begin(), arriving[b].end(), [](const Placed& a, const Placed& c) { return a.pick < c.pick; });
    for (Placed& p : arriving[b]) bands[b].push_back(std::move(p));
  }
  pack(t, s, bands);
}

void bringToFront(Template& t, Selection& s) {
  Unpacked bands = unpack(t, s);
  // Picked objects go to the end of their own band's list. The partition is stable, so both groups
  // keep their inner order.
  for (auto& band : bands)
    std::stable_partition(band.begin(), band.end(), [](const Placed& p) { return p.pick < 0; });
  pack(t, s, bands);
}

void sendToBack(Template& t, Selection& s) {
  Unpacked bands = unpack(t, s);
  // Mirror of bringToFront: picked objects go to the start of the list.
  for (auto& band : bands)
    std::stable_partition(band.begin(), band.end(), [](const Placed& p) { return p.pick >= 0; });
  pack(t, s, bands);
}

void deleteObjects(Template& t, Selection& s) {
  Unpacked bands = unpack(t, s);
  // The erased objects take their pick numbers with them, so pack leaves those entries out of the
  // selection.
  for (auto& band : bands)
    band.erase(std::remove_if(band.begin(), band.end(), [](const Placed& p) { return p.pick >= 0; }), band.end());
  pack(t, s, bands);
}

void insertObjects(Template& t, Selection& s, int band, std::vector<ReportObject> objects) {
  // A band out of range leaves the old selection in place too.
  if (band < 0 || band >= static_cast<int>(t.bands.size())) return;
  auto& list = t.bands[static_cast<size_t>(band)].objects;
  s.objects.clear();
  s.band = band;
  for (ReportObject& o : objects) {
    // The size before the push is the index the new object gets.
    s.objects.push_back({band, static_cast<int>(list.size())});
    list.push_back(std::move(o));
  }
}

std::vector<BandKind> bandKinds() {
  return {BandKind::ReportTitle, BandKind::PageHeader,    BandKind::GroupHeader, BandKind::MasterData,
          BandKind::GroupFooter, BandKind::ReportSummary, BandKind::PageFooter};
}

bool canAddBand(const Template& t, BandKind kind) {
  return kind != BandKind::MasterData || t.firstBand(BandKind::MasterData) == nullptr;
}

// Into title, page header, data and page footer, a group header (rank 2) passes the first two and
// lands at index 2. Bands from there on shift by one, and no selection is renumbered here.
int addBand(Template& t, Band band) {
  const int order = kindOrder(band.kind);
  size_t at = 0;
  for (size_t b = 0; b < t.bands.size(); ++b)
    if (kindOrder(t.bands[b].kind) <= order) at = b + 1;
  t.bands.insert(t.bands.begin() + static_cast<std::ptrdiff_t>(at), std::move(band));
  return static_cast<int>(at);
}

void removeBand(Template& t, Selection& s, int band) {
  if (band < 0 || band >= static_cast<int>(t.bands.size())) return;
  t.bands.erase(t.bands.begin() + band);
  std::vector<ObjectRef> kept;
  // References into the removed band go, and those behind it step back: after removing band 1,
  // band 3 becomes 2.
  for (ObjectRef r : s.objects) {
    if (r.band == band) continue;
    if (r.band > band) --r.band;
    kept.push_back(r);
  }
  s.objects = std::move(kept);
  if (s.band == band) s.band = -1;
  else if (s.band > band) --s.band;
}

ReportObject newObject(ReportObject::Kind kind, const QString& field) {
  ReportObject o;
  o.kind = kind;
  switch (kind) {
    case ReportObject::Kind::Text:
      o.text = QStringLiteral("Texto");
      o.width = 30;
      o.height = 5;
      break;
    case ReportObject::Kind::Picture:
      // A picture without a field would be refused by checkTemplate, so an empty name gets a
      // placeholder.
      o.field = field.isEmpty() ? QStringLiteral("campo") : field;
      o.width = 25;
      o.height = 30;
      break;
    case ReportObject::Kind::Line:
      o.width = 50;
      // Zero height makes the line horizontal.
      o.height = 0;
      break;
    case ReportObject::Kind::Rect:
      o.width = 30;
      o.height = 10;
      break;
  }
  return o;
}

// The name goes in unescaped; isUsableFieldName tells whether it can.
QString fieldExpression(const QString& field) { return QLatin1Char('[') + field + QLatin1Char(']'); }

bool isUsableFieldName(const QString& field) {
  return !field.trimmed().isEmpty() && !field.contains(QLatin1Char('[')) && !field.contains(QLatin1Char(']')) &&
         !field.contains(QLatin1Char('|'));
}

ReportObject fieldObject(const QString& field) {
  ReportObject o = newObject(ReportObject::Kind::Text);
  o.text = fieldExpression(field);
  return o;
}

QString expressionFormat(const QString& text, bool* found) {
  qsizetype open = 0, close = 0;
  const bool has = firstExpression(text, &open, &close);
  if (found) *found = has;
  if (!has) return {};
  // The part between the brackets: in "Em [data|dd/MM]" they lie at 3 and 14, which leaves the 10
  // characters "data|dd/MM".
  const QString expr = text.mid(open + 1, close - open - 1);
  const qsizetype bar = expr.indexOf(QLatin1Char('|'));
  // Only the first bar splits, so a format may contain further bars. Without a bar the result is
  // empty while `found` is still true.
  return bar < 0 ? QString() : expr.mid(bar + 1);
}

QString withExpressionFormat(const QString& text, const QString& format) {
  qsizetype open = 0, close = 0;
  if (!firstExpression(text, &open, &close)) return text;
  QString expr = text.mid(open + 1, close - open - 1);
  const qsizetype bar = expr.indexOf(QLatin1Char('|'));
  if (bar >= 0) expr = expr.left(bar);
  if (!format.isEmpty()) expr += QLatin1Char('|') + format;
  // The left part includes "[" and the right part starts at "]", so the text around the expression
  // is untouched: "[a|x] b" with format "y" becomes "[a|y] b".
  return text.left(open + 1) + expr + text.mid(close);
}

QString bandKindTitle(BandKind kind) {
  switch (kind) {
    case BandKind::ReportTitle: return QStringLiteral("Título do relatório");
    case BandKind::PageHeader: return QStringLiteral("Cabeçalho de página");
    case BandKind::GroupHeader: return QStringLiteral("Cabeçalho de grupo");
    case BandKind::MasterData: return QStringLiteral("Dados");
    case BandKind::GroupFooter: return QStringLiteral("Rodapé de grupo");
    case BandKind::ReportSummary: return QStringLiteral("Resumo do relatório");
    case BandKind::PageFooter: return QStringLiteral("Rodapé de página");
  }
  return {};
}

QString bandTitle(const Band& band) {
  QString title = bandKindTitle(band.kind);
  if (band.kind == BandKind::MasterData && !band.dataSource.isEmpty()) title += QStringLiteral(": ") + band.dataSource;
  if ((band.kind == BandKind::GroupHeader || band.kind == BandKind::GroupFooter) && !band.groupField.isEmpty())
    title += QStringLiteral(": ") + band.groupField;
  return title;
}

QString objectKindTitle(ReportObject::Kind kind) {
  switch (kind) {
    case ReportObject::Kind::Text: return QStringLiteral("Texto");
    case ReportObject::Kind::Picture: return QStringLiteral("Figura");
    case ReportObject::Kind::Line: return QStringLiteral("Linha");
    case ReportObject::Kind::Rect: return QStringLiteral("Retângulo");
  }
  return {};
}

QString objectsMimeType() { return QStringLiteral("application/x-velorin-report-objects"); }

QByteArray objectsToMime(const Template& t, const std::vector<ObjectRef>& refs) {
  Template holder;
  Band band;
  band.kind = BandKind::MasterData;
  for (const ObjectRef& r : refs)
    if (isValid(t, r)) band.objects.push_back(objectAt(t, r));
  // With no valid object the result is empty bytes, not a template with an empty band;
  // objectsFromMime reads both ends of that as no objects.
  if (band.objects.empty()) return {};
  holder.bands.push_back(std::move(band));
  return serializeTemplate(holder);
}

std::vector<ReportObject> objectsFromMime(const QByteArray& bytes) {
  std::vector<ReportObject> out;
  if (bytes.isEmpty()) return out;
  try {
    const Template holder = parseTemplate(bytes, QString());
    for (const Band& b : holder.bands)
      for (const ReportObject& o : b.objects) out.push_back(o);
  } catch (const ReportError&) {
    // Only ReportError counts as unreadable input; any other exception passes through to the
    // caller.
    out.clear();
  }
  return out;
}

void offsetPasted(const Band& band, std::vector<ReportObject>& objects) {
  // Compares kind and geometry exactly and ignores the contents, so two different texts in the
  // same spot also count as overlapping.
  auto overlaps = [&] {
    for (const ReportObject& p : objects)
      for (const ReportObject& o : band.objects)
        if (o.kind == p.kind && o.x == p.x && o.y == p.y && o.width == p.width && o.height == p.height) return true;
    return false;
  };
  // The group shifts as a whole, keeping its inner spacing. Pasting at (10, 10) over an original
  // there and an earlier copy at (12, 12) ends at (14, 14). The cap stops after 100 steps, 200 mm.
  for (int step = 0; step < 100 && overlaps(); ++step)
    for (ReportObject& p : objects) {
      p.x = roundMm(p.x + 2);
      p.y = roundMm(p.y + 2);
    }
}

// Reports the first problem found. The checks with their own wording come first, and the round
// trip at the end catches what the engine itself refuses.
QString checkTemplate(const Template& t, const QString& fileName) {
  int masters = 0;
  for (const Band& b : t.bands) {
    if (b.kind == BandKind::MasterData) ++masters;
    if (b.kind == BandKind::GroupHeader && b.groupField.trimmed().isEmpty())
      return QStringLiteral("Informe o campo do grupo da banda \"%1\".").arg(bandKindTitle(b.kind));
    if (static_cast<qsizetype>(b.objects.size()) > kMaxObjectsPerPage)
      return QStringLiteral("A banda \"%1\" tem %2 objetos; uma página leva no máximo %3 objetos.")
          .arg(bandTitle(b), format::integer(static_cast<qint64>(b.objects.size())), format::integer(kMaxObjectsPerPage));
    for (const ReportObject& o : b.objects)
      if (o.kind == ReportObject::Kind::Picture && o.field.trimmed().isEmpty())
        return QStringLiteral("Informe o campo da figura na banda \"%1\".").arg(bandTitle(b));
  }
  if (masters > 1) return QStringLiteral("O modelo pode ter uma só banda de dados.");
  // The property panel applies the same limit of 5 to each page change.
  if (contentWidth(t) < 5 || t.page.pageHeight() - t.page.margins.top - t.page.margins.bottom < 5)
    return QStringLiteral("As margens não deixam espaço na página.");
  try {
    // The parsed template is thrown away; only whether parsing fails matters.
    parseTemplate(serializeTemplate(t), fileName);
  } catch (const ReportError& e) {
    return e.text();
  }
  return {};
}

}  // namespace velorin::report
