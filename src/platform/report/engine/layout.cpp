/*
 * Compiles a report template into bands, objects and field indexes, then walks the data rows and
 * places rendered bands down the page until the pages are complete. Compilation runs in the
 * constructor and run() does the layout. For each row, group changes close and open bands before
 * the data band is placed. The flow shares one cursor, one set of current row values and running
 * totals for the report, the page and each group, so the order of reading, accumulating and
 * placing decides what a band prints. The page count is filled in at the end, once it is known.
 */
#include "platform/report/engine/layout.h"

#include "platform/format/format.h"
#include "platform/image/photo.h"
#include "platform/report/engine/expression.h"
#include "platform/report/engine/limits.h"
#include "platform/report/engine/reporterror.h"
#include "platform/report/engine/textmeasure.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <algorithm>
#include <cmath>

namespace velorin::report {
namespace {

// Text sits this far inside its object's rectangle.
constexpr double kPadX = kTextPadX;
constexpr double kPadY = kTextPadY;
// Slack in millimetres, so that rounding in summed heights does not push a band that just fits
// onto the next page.
constexpr double kEpsilon = 1e-6;
// The progress callback is called at least this often while there is work, so that the window
// keeps painting and "Cancelar" is answered at once.
constexpr qint64 kProgressEveryMs = 50;
constexpr int kObjectsBetweenClockLooks = 512;
// A display item as the memory budget counts it, beside its text.
constexpr qint64 kItemBytes = static_cast<qint64>(sizeof(DisplayItem)) + 32;

// Thrown through the layout when the progress callback cancels.
struct Cancelled {};

QString thousands(qint64 n) { return format::integer(n); }

// ---- compiled template ----------------------------------------------------------------------

struct CompiledObject {
  // Points into the template, which must therefore outlive the layout.
  const ReportObject* obj = nullptr;
  int style = 0;
  int font = 0;  // in the text measure
  std::vector<Segment> segments;
  int pictureField = -1;
  bool usesPage = false;
  bool constant = true;  // literal text only
  QString constantText;
  // A literal text breaks into the same lines on every row: broken once.
  mutable bool broken = false;
  // Items made from this text share its string data, which lets keepShownLines() recognise a
  // repeated text by its address.
  mutable QString brokenText;
  mutable int brokenLines = 0;
  mutable float brokenWidth = -1;
};

struct CompiledBand {
  const Band* band = nullptr;
  std::vector<CompiledObject> objects;
  int level = -1;  // group level of a header or footer
  // Index into m_values; set for group headers only, and groupKeys() relies on it.
  int groupField = -1;
  bool usesPage = false;
};

// A band drawn but not yet placed. items and hasPagesMark run in parallel: render() adds to both
// or to neither.
struct Rendered {
  double height = 0;
  std::vector<DisplayItem> items;  // relative to the band's top-left corner
  std::vector<bool> hasPagesMark;
};

// Good for one run: the row counter, the byte count and the list of page marks start at zero here
// and lay() does not clear them. The template and the options are held by reference.
class Layouter {
 public:
  Layouter(const Template& t, const QString& fileName, const QHash<QString, DataSource*>& sources,
           const LayoutOptions& options, PreparedReport& out)
      : m_t(t), m_file(fileName), m_options(options), m_out(out) {
    // Without a data band there is no source, and compile() then refuses any field, picture or
    // group that needs one.
    const Band* master = t.firstBand(BandKind::MasterData);
    if (master) {
      m_source = sources.value(master->dataSource, nullptr);
      if (!m_source)
        throw ReportError(QStringLiteral("O modelo %1 usa a fonte de dados \"%2\", que não foi fornecida.")
                              .arg(fileName, master->dataSource));
      m_sourceFields = m_source->fieldNames();
    }
    // Needs m_sourceFields, against which field names are checked.
    compile();
  }

  // Turns a cancel into false. A ReportError passes through to the caller, and in both cases the
  // output may hold only some of the pages.
  bool run() {
    try {
      return lay();
    } catch (const Cancelled&) {
      return false;
    }
  }

 private:
  bool lay() {
    m_clock.start();
    const QDateTime issued = QDateTime::currentDateTime();
    // The given time counts only together with a valid date; otherwise both come from the same
    // clock reading.
    m_today = m_options.today.isValid() ? m_options.today : issued.date();
    m_now = m_options.today.isValid() ? m_options.now : issued.time();
    m_out = PreparedReport();
    m_out.title = m_t.title;
    m_out.pageWidth = m_t.page.pageWidth();
    m_out.pageHeight = m_t.page.pageHeight();
    m_out.landscape = m_t.page.landscape;
    m_out.styles = m_styles;
    // compile() has already found the fields and aggregates in use, so these sizes stay fixed
    // during the run.
    m_report.reset(m_aggFields.size());
    m_values.assign(m_fields.size(), QVariant());

    // Starts before any row is read, so the first page's title and header see null field values
    // and empty totals. A report without rows still gets this page.
    startPage();

    if (m_master) runData();
    if (m_summary) placeBand(*m_summary, m_report);
    // The last footer may itself contain [pages], so it has to be placed before the marks are
    // resolved.
    finishPage(true);
    resolvePageCount();
    return true;
  }

  // Tells the progress callback how far the rows got, when it is due or `now`; cancels the
  // layout when the callback says so.
  void progress(bool now = false) {
    if (!m_options.progress) return;
    const qint64 elapsed = m_clock.elapsed();
    // Calls that come too early return here; with `now` set the callback is reached regardless of
    // the clock.
    if (!now && elapsed - m_lastProgress < kProgressEveryMs) return;
    m_lastProgress = elapsed;
    if (!m_options.progress(m_done, m_total)) throw Cancelled{};
  }

  // -- compile --
  int fieldIndex(const QString& name) {
    // Field names match whatever their case, so [Nome] and [NOME] share one slot. New names are
    // added in order of first use, and readRow() fetches just these.
    for (size_t i = 0; i < m_fields.size(); ++i)
      if (m_fields[i].compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    bool known = false;
    for (const QString& f : m_sourceFields)
      if (f.compare(name, Qt::CaseInsensitive) == 0) known = true;
    if (!known)
      throw ReportError(QStringLiteral("O modelo %1 usa o campo [%2], que não existe nos dados.").arg(m_file, name));
    m_fields.push_back(name);
    return static_cast<int>(m_fields.size() - 1);
  }
  int aggIndex(const QString& name) {
    // This match is exact: [sum(a)] and [sum(A)] get two aggregate slots, both pointing at the
    // same field value.
    for (size_t i = 0; i < m_aggFields.size(); ++i)
      if (m_aggFields[i] == name) return static_cast<int>(i);
    m_aggFields.push_back(name);
    m_aggFieldIndex.push_back(fieldIndex(name));
    return static_cast<int>(m_aggFields.size() - 1);
  }

  // Works in passes: first the objects of each band, then pointers to the bands by role, then the
  // footers matched to their groups, and last a check that the page has room for content.
  void compile() {
    for (const Band& b : m_t.bands) {
      if (static_cast<qsizetype>(b.objects.size()) > kMaxObjectsPerPage)
        throw ReportError(QStringLiteral("O modelo %1 tem %2 objetos numa banda; uma página leva no máximo %3 objetos.")
                              .arg(m_file, thousands(static_cast<qint64>(b.objects.size())), thousands(kMaxObjectsPerPage)));
      CompiledBand cb;
      cb.band = &b;
      for (const ReportObject& o : b.objects) {
        CompiledObject co;
        co.obj = &o;
        // Each object gets its own style, so a style number also indexes m_styleFont.
        co.style = static_cast<int>(m_styles.size());
        ItemStyle st;
        st.font = reportFont(o.font);
        st.align = o.align;
        st.valign = o.valign;
        st.color = o.color;
        st.fill = o.fill;
        st.frame = o.frame;
        st.lineWidth = o.lineWidth;
        st.keepAspect = o.keepAspect;
        st.center = o.center;
        m_styles.push_back(st);
        co.font = m_text.addFont(st.font);
        m_styleFont.push_back(co.font);
        if (o.kind == ReportObject::Kind::Text) {
          co.segments = parseText(o.text);
          for (Segment& s : co.segments) {
            if (s.kind != Segment::Kind::Literal) co.constant = false;
            if (s.kind == Segment::Kind::Page || s.kind == Segment::Kind::Pages) co.usesPage = true;
            if (s.kind == Segment::Kind::Field || isAggregate(s.kind)) {
              // [count()] counts rows and needs neither a field nor a data source, so its index
              // stays at -1.
              if (s.kind == Segment::Kind::Count && s.text.isEmpty()) continue;
              if (!m_source)
                throw ReportError(QStringLiteral("O modelo %1 usa o campo [%2] sem uma banda de dados.").arg(m_file, s.text));
              if (s.kind == Segment::Kind::Field) s.field = fieldIndex(s.text);
              else s.agg = aggIndex(s.text);
            }
          }
          if (co.constant)
            for (const Segment& s : co.segments) co.constantText += s.text;
        } else if (o.kind == ReportObject::Kind::Picture) {
          if (!m_source)
            throw ReportError(QStringLiteral("O modelo %1 usa o campo [%2] sem uma banda de dados.").arg(m_file, o.field));
          co.pictureField = fieldIndex(o.field);
        }
        cb.usesPage = cb.usesPage || co.usesPage;
        cb.objects.push_back(std::move(co));
      }
      if (b.kind == BandKind::GroupHeader) cb.groupField = fieldIndex(b.groupField);
      m_bands.push_back(std::move(cb));
    }
    // Pointers into m_bands are taken only now that the vector has stopped growing; an earlier
    // push_back could have moved the bands.
    for (CompiledBand& cb : m_bands) {
      switch (cb.band->kind) {
        case BandKind::ReportTitle: if (!m_title) m_title = &cb; break;
        case BandKind::PageHeader: if (!m_pageHeader) m_pageHeader = &cb; break;
        case BandKind::PageFooter: if (!m_pageFooter) m_pageFooter = &cb; break;
        case BandKind::ReportSummary: if (!m_summary) m_summary = &cb; break;
        case BandKind::MasterData: m_master = &cb; break;
        // The order of the headers in the template gives the nesting: the first is level 0, the
        // outermost.
        case BandKind::GroupHeader: cb.level = static_cast<int>(m_headers.size()); m_headers.push_back(&cb); break;
        case BandKind::GroupFooter: break;
      }
    }
    // A footer belongs to the group of its field, or else to the innermost group.
    m_footers.assign(m_headers.size(), nullptr);
    for (CompiledBand& cb : m_bands) {
      if (cb.band->kind != BandKind::GroupFooter || m_headers.empty()) continue;
      // With headers on A and B, a footer on A gets level 0, while a footer with no field or an
      // unmatched one gets level 1. The first footer of a level is the one kept.
      int level = static_cast<int>(m_headers.size()) - 1;
      for (size_t i = 0; i < m_headers.size(); ++i)
        if (!cb.band->groupField.isEmpty() &&
            m_headers[i]->band->groupField.compare(cb.band->groupField, Qt::CaseInsensitive) == 0)
          level = static_cast<int>(i);
      cb.level = level;
      if (!m_footers[static_cast<size_t>(level)]) m_footers[static_cast<size_t>(level)] = &cb;
    }
    m_groupAcc.resize(m_headers.size());

    const double content = m_t.page.pageHeight() - m_t.page.margins.top - m_t.page.margins.bottom;
    const double fixed = (m_pageHeader ? m_pageHeader->band->height : 0) +
                         (m_pageFooter ? m_pageFooter->band->height : 0);
    // More than 1 mm must remain for content: with 277 mm between the margins, header and footer
    // may together take less than 276 mm.
    if (fixed >= content - 1)
      throw ReportError(QStringLiteral("O modelo %1: o cabeçalho e o rodapé de página não deixam espaço na página.").arg(m_file));
  }

  // -- evaluation --
  QString evaluate(const CompiledObject& co, const Accumulator& acc, bool* pagesMark) const {
    if (co.constant) return co.constantText;
    EvalContext c;
    c.values = &m_values;
    // The page being filled is the last one, so the count so far is its number. A band rendered
    // before a page break therefore carries the old number.
    c.page = m_out.pageCount();
    c.row = m_row;
    c.today = m_today;
    c.now = m_now;
    return report::evaluate(co.segments, c, acc, pagesMark);
  }

  // Lines of one text past what the tallest band of a page shows are never printed.
  int maxLines(int font) const {
    const double page = m_t.page.pageHeight() - m_t.page.margins.top - m_t.page.margins.bottom;
    // With 277 mm of height and 5 mm lines this gives ceil(55.4) + 1 = 57 lines.
    return static_cast<int>(std::ceil(page / m_text.lineHeight(font))) + 1;
  }

  int breakText(const CompiledObject& co, DisplayItem& item) {
    const ReportObject& o = *co.obj;
    // Only constant text may reuse an earlier break; other text can differ from row to row.
    if (co.constant && co.broken) {
      item.text = co.brokenText;
      item.textWidth = co.brokenWidth;
      return co.brokenLines;
    }
    const int lines = m_text.breakLines(item.text, co.font, o.width - 2 * kPadX, o.wordWrap, &item.textWidth, maxLines(co.font));
    if (co.constant) {
      co.broken = true;
      co.brokenText = item.text;
      co.brokenLines = lines;
      co.brokenWidth = item.textWidth;
    }
    return lines;
  }

  // Draws a band from m_values and the given totals, relative to its own corner. Pictures go into
  // m_out.images and the byte count at once, even before the band is placed, which is why
  // measure() has to roll them back.
  Rendered render(const CompiledBand& cb, const Accumulator& acc) {
    Rendered r;
    const Band& b = *cb.band;
    r.height = b.height;
    r.items.reserve(cb.objects.size());
    int objects = 0;
    for (const CompiledObject& co : cb.objects) {
      if (++objects % kObjectsBetweenClockLooks == 0) progress();
      const ReportObject& o = *co.obj;
      DisplayItem item;
      item.style = co.style;
      item.rect = QRectF(o.x, o.y, o.width, o.height);
      bool mark = false;
      switch (o.kind) {
        case ReportObject::Kind::Text: {
          item.kind = DisplayItem::Kind::Text;
          item.text = evaluate(co, acc, &mark);
          if (!item.text.isEmpty()) {
            const int lines = breakText(co, item);
            if (b.canGrow && o.wordWrap) {
              // A growing text stretches its own rectangle and, if needed, the band, but does not
              // move the objects below it. A text at y = 2 that needs 16 mm makes the band at
              // least 18 mm high.
              const double needed = lines * m_text.lineHeight(co.font) + 2 * kPadY;
              if (needed > o.height) item.rect.setHeight(needed);
              r.height = std::max(r.height, o.y + item.rect.height());
            }
          } else if (!o.fill.isValid() && !o.frame.any()) {
            // An empty text with neither fill nor frame would draw nothing, so it takes no place
            // in the page or the budget.
            continue;
          }
          break;
        }
        case ReportObject::Kind::Picture: {
          const QVariant v = m_values[static_cast<size_t>(co.pictureField)];
          QImage image;
          if (v.typeId() == QMetaType::QImage) image = v.value<QImage>();
          else if (v.typeId() == QMetaType::QByteArray) image = image::decodePhoto(v.toByteArray());
          if (image.isNull()) {
            if (!o.frame.any() && !o.fill.isValid()) continue;
            // paintPage() draws the fill and frame of a text item and skips its empty text, so the
            // picture's box still shows.
            item.kind = DisplayItem::Kind::Text;  // the frame alone
            break;
          }
          item.kind = DisplayItem::Kind::Image;
          // The index the image is about to get; it has to be read before the push_back.
          item.image = static_cast<int>(m_out.images.size());
          m_bytes += image.sizeInBytes();
          m_out.images.push_back(std::move(image));
          break;
        }
        case ReportObject::Kind::Line: item.kind = DisplayItem::Kind::Line; break;
        case ReportObject::Kind::Rect: item.kind = DisplayItem::Kind::Rect; break;
      }
      r.items.push_back(std::move(item));
      r.hasPagesMark.push_back(mark);
    }
    return r;
  }

  // Height of a band for the current values, without keeping what it drew.
  double measure(const CompiledBand& cb) {
    // A band that cannot grow has its template height, so the cost of rendering is spared.
    if (!cb.band->canGrow) return cb.band->height;
    const size_t images = m_out.images.size();
    const qint64 bytes = m_bytes;
    const double h = render(cb, m_report).height;
    // Drops the pictures the trial render added, and their bytes, so that measuring leaves no
    // trace in the output.
    m_out.images.resize(images);
    m_bytes = bytes;
    return h;
  }

  // -- pages --
  double contentBottom() const {
    // The footer's height is set aside on each page, including a first or last page where the
    // footer is not printed.
    return m_t.page.pageHeight() - m_t.page.margins.bottom - (m_pageFooter ? m_pageFooter->band->height : 0);
  }
  // Room for content on the current page, below the title, page header and repeated group headers.
  // Valid once startPage() has set m_contentTop.
  double capacity() const { return contentBottom() - m_contentTop; }

  void startPage() {
    m_out.pages.emplace_back();
    // Page totals start again here, so the old page's footer must already be placed; newPage()
    // keeps that order.
    m_page.reset(m_aggFields.size());
    m_y = m_t.page.margins.top;
    const bool first = m_out.pageCount() == 1;
    // The title opens the first page, above the page header.
    if (first && m_title) {
      Rendered r = render(*m_title, m_report);
      emit(r, std::min(r.height, contentBottom() - m_y));
    }
    if (m_pageHeader && (!first || m_pageHeader->band->printOnFirstPage)) {
      Rendered r = render(*m_pageHeader, m_report);
      emit(r, std::min(r.height, contentBottom() - m_y));
    }
    // Group headers marked to repeat come again for the groups that go on onto this page.
    for (size_t l = 0; l < m_continuing && l < m_headers.size(); ++l) {
      if (!m_headers[l]->band->repeat) continue;
      // Drawn with the current row's values and the group's totals so far.
      Rendered r = render(*m_headers[l], m_groupAcc[l]);
      emit(r, std::min(r.height, contentBottom() - m_y));
    }
    // Taken after the repeated headers, because they use up room as well.
    m_contentTop = m_y;
    // While this holds, placeBand() will not break the page again, so a band that is too tall is
    // cut here instead of leaving an empty page behind.
    m_fresh = true;
    m_hasBody = false;
  }

  void finishPage(bool last) {
    if (!m_pageFooter) return;
    // On a one-page report both conditions apply, so the footer needs both flags to be printed.
    const bool first = m_out.pageCount() == 1;
    if ((first && !m_pageFooter->band->printOnFirstPage) || (last && !m_pageFooter->band->printOnLastPage)) return;
    // Jumps over the unused space, so the footer sits at the same height however full the page is.
    m_y = contentBottom();
    Rendered r = render(*m_pageFooter, m_page);
    emit(r, m_pageFooter->band->height);
  }

  void newPage() {
    finishPage(false);
    startPage();
  }

  // Adds a rendered band at the cursor, clipped to `visible` mm, and moves the cursor.
  void emit(Rendered& r, double visible) {
    PreparedPage& page = m_out.pages.back();
    const double left = m_t.page.margins.left;
    const double top = m_y;
    const double bottom = top + std::max(0.0, visible);
    for (size_t i = 0; i < r.items.size(); ++i) {
      DisplayItem& item = r.items[i];
      item.rect.translate(left, top);
      if (item.kind == DisplayItem::Kind::Line) {
        // A line may run upwards, giving its rectangle a negative height, so the higher of its two
        // ends decides whether it shows.
        if (std::min(item.rect.top(), item.rect.bottom()) > bottom + kEpsilon) continue;
        if (item.rect.top() > bottom) item.rect.setTop(bottom);
        if (item.rect.bottom() > bottom) item.rect.setBottom(bottom);
      } else {
        if (item.rect.top() >= bottom - kEpsilon) continue;
        if (item.rect.bottom() > bottom) {
          item.rect.setBottom(bottom);
          if (item.kind == DisplayItem::Kind::Text) keepShownLines(item);
        }
      }
      // Recorded only for items that stay on the page, and by index, since the vector may move its
      // items as it grows.
      if (r.hasPagesMark[i]) m_pagesMarks.push_back({m_out.pageCount() - 1, page.items.size()});
      // Has to be counted before the item is moved away. Characters take two bytes each, and a
      // text sharing the last cut's copy adds none.
      m_bytes += kItemBytes + (item.text.constData() == m_cut.result.constData() ? 0 : 2 * item.text.size());
      page.items.push_back(std::move(item));
    }
    // The cursor moves by the band's height, not to its last object, so blank space at the foot of
    // a band is kept.
    m_y = bottom;
    checkLimits(page);
  }

  // A text cut at the page's bottom keeps the lines that begin above it (and one more). The
  // same text cut the same way on page after page shares one copy.
  void keepShownLines(DisplayItem& item) {
    const double lh = m_text.lineHeight(m_styleFont[static_cast<size_t>(item.style)]);
    // With 11 mm left under the padding and 5 mm lines this is ceil(2.2) + 1 = 4 lines.
    const qsizetype keep = static_cast<qsizetype>(std::ceil((item.rect.height() - kPadY) / lh)) + 1;
    // Comparing addresses is enough because m_cut.from keeps the old text alive, so its memory
    // cannot be reused for another string.
    if (item.text.constData() == m_cut.from.constData() && item.text.size() == m_cut.from.size() && keep == m_cut.keep) {
      item.text = m_cut.result;
      return;
    }
    // Looks for the line break that ends the last kept line. For "a\nb\nc" and keep = 2 it stops
    // at position 3, leaving "a\nb"; a text with fewer breaks stays whole.
    qsizetype at = -1;
    for (qsizetype n = 0; n < keep; ++n) {
      at = item.text.indexOf(QLatin1Char('\n'), at + 1);
      if (at < 0) return;
    }
    m_cut = {item.text, keep, item.text.left(at)};
    item.text = m_cut.result;
  }

  void checkLimits(const PreparedPage& page) const {
    if (static_cast<qsizetype>(page.items.size()) > kMaxObjectsPerPage)
      throw ReportError(QStringLiteral("O relatório %1 passa de %2 objetos na página %3, o limite de uma página. "
                                       "Simplifique o modelo.")
                            .arg(m_file, thousands(kMaxObjectsPerPage), thousands(m_out.pageCount())));
    if (m_bytes > kMaxPreparedBytes)
      throw ReportError(QStringLiteral("O relatório %1 ficou grande demais: na página %2 passa do limite de %3 MB "
                                       "de memória para as páginas preparadas. Filtre menos registros ou simplifique o modelo.")
                            .arg(m_file, thousands(m_out.pageCount()), thousands(kMaxPreparedBytes / (1024 * 1024))));
  }

  // Places a band in the flow: on a new page when it does not fit (or asks for one), clipped
  // when it is taller than a whole page. `withNext` is the height that must follow it on the
  // same page.
  void placeBand(const CompiledBand& cb, const Accumulator& acc, double withNext = 0) {
    const Band& b = *cb.band;
    // A page that holds just the title or headers placed by startPage() counts as new, so no blank
    // page comes first.
    if (b.startNewPage && m_hasBody) newPage();
    Rendered r = render(cb, acc);
    const double needed = r.height + withNext;
    // With the bottom at 280 mm, the cursor at 270, a 6 mm band and 8 mm that must follow, 284 is
    // past the bottom and the page breaks.
    if (m_y + needed > contentBottom() + kEpsilon && !m_fresh) {
      newPage();
      // The page number has changed since the first render.
      if (cb.usesPage) r = render(cb, acc);
    }
    // A band taller than the whole page is cut at the page's bottom.
    emit(r, std::min(r.height, contentBottom() - m_y));
    m_fresh = false;
    if (b.kind != BandKind::ReportTitle) m_hasBody = true;
  }

  // -- data --
  void readRow() {
    for (size_t i = 0; i < m_fields.size(); ++i) m_values[i] = m_source->value(m_fields[i]);
  }

  // One key per group level, outermost first, taken from m_values; readRow() must have run for the
  // row.
  std::vector<QVariant> groupKeys() const {
    std::vector<QVariant> keys;
    keys.reserve(m_headers.size());
    for (const CompiledBand* h : m_headers) keys.push_back(m_values[static_cast<size_t>(h->groupField)]);
    return keys;
  }

  void accumulate(Accumulator& acc) { acc.add(m_values, m_aggFieldIndex); }

  // Height of the group of `level` that starts at the current row, measured ahead; the
  // source comes back to the current row. Negative when the source cannot seek.
  double groupHeight(size_t level) {
    const int start = m_source->position();
    if (start < 0) return -1;
    const std::vector<QVariant> saved = m_values;
    const std::vector<QVariant> keys = groupKeys();
    double h = 0;
    // Headers and footers count at their template height here; only the data band is measured row
    // by row.
    for (size_t l = level; l < m_headers.size(); ++l) h += m_headers[l]->band->height;
    std::vector<QVariant> prev = keys;
    bool ok = true;
    bool firstRow = true;
    while (ok) {
      readRow();
      const std::vector<QVariant> k = groupKeys();
      bool same = true;
      // The group ends as soon as its own key or that of any outer level changes.
      for (size_t l = 0; l <= level; ++l) same = same && k[l] == keys[l];
      if (!same) break;
      if (!firstRow) {
        // Finds the outermost inner level that changes. If level 0 is measured and level 1 changes
        // among three, the footers and headers of levels 1 and 2 are added.
        size_t changed = m_headers.size();
        for (size_t l = level + 1; l < m_headers.size(); ++l)
          if (k[l] != prev[l]) { changed = l; break; }
        for (size_t l = changed; l < m_headers.size(); ++l) {
          if (m_footers[l]) h += m_footers[l]->band->height;
          h += m_headers[l]->band->height;
        }
      }
      h += measure(*m_master);
      prev = k;
      firstRow = false;
      ok = m_source->next();
    }
    for (size_t l = level; l < m_headers.size(); ++l)
      if (m_footers[l]) h += m_footers[l]->band->height;
    // The look-ahead moved the source and overwrote m_values; both must return to the starting row
    // before the caller goes on.
    m_source->seek(start);
    m_values = saved;
    return h;
  }

  // Goes from the innermost level outwards. The index is tested before it is lowered, so with
  // three levels and from = 1 it visits 2 and then 1, and from = 0 ends without wrapping.
  void closeGroups(size_t from) {
    for (size_t l = m_headers.size(); l-- > from;)
      if (m_footers[l]) placeBand(*m_footers[l], m_groupAcc[l]);
  }

  void openGroups(size_t from) {
    // Cleared before the headers are drawn; runData() adds the current row to the group totals
    // only afterwards.
    for (size_t l = from; l < m_headers.size(); ++l) m_groupAcc[l].reset(m_aggFields.size());
    // Height of the headers still to be placed. With headers of 10 and 8 mm and a 5 mm data band,
    // the first header asks for 13 mm after it and the second for 5.
    double chain = 0;
    for (size_t l = from; l < m_headers.size(); ++l) chain += measure(*m_headers[l]);
    const double data = measure(*m_master);
    for (size_t l = from; l < m_headers.size(); ++l) {
      const Band& b = *m_headers[l]->band;
      if (b.startNewPage && m_hasBody) newPage();
      if (b.keepTogether && !m_fresh) {
        const double whole = groupHeight(l);
        // Moves the group only when that helps: one taller than the page's capacity would be split
        // anyway, and a negative height means it could not be measured.
        if (whole > 0 && whole <= capacity() + kEpsilon && m_y + whole > contentBottom() + kEpsilon) newPage();
      }
      // The header and what follows it down to the first data row stay on one page.
      const double rest = b.keepWithData ? chain - measure(*m_headers[l]) + data : 0;
      placeBand(*m_headers[l], m_groupAcc[l], rest);
      chain -= measure(*m_headers[l]);
    }
  }

  // For each row: read it, find the outermost group that changed, close the old groups, open the
  // new ones, then place the data band. The totals are updated between these steps, and their
  // order matters.
  void runData() {
    m_total = m_source->rowCount();
    bool ok = m_source->open();
    std::vector<QVariant> keys;
    int done = 0;
    while (ok) {
      readRow();
      ++m_row;
      const std::vector<QVariant> k = groupKeys();
      // Equal to the number of levels when no key changed; the first row sets it to 0 so that all
      // groups open.
      size_t changed = m_headers.size();
      if (done == 0) changed = 0;
      else
        for (size_t l = 0; l < m_headers.size(); ++l)
          if (k[l] != keys[l]) { changed = l; break; }
      // While groups close and open, only the outer ones that go on repeat on a new page.
      m_continuing = std::min(changed, m_headers.size());
      if (done > 0 && changed < m_headers.size()) {
        // Footers belong to the group that has just ended, so they must print its last row and not
        // the row already read.
        std::swap(m_values, m_previous);
        closeGroups(changed);
        std::swap(m_values, m_previous);
      }
      keys = k;
      accumulate(m_report);
      if (changed < m_headers.size()) openGroups(changed);
      m_continuing = m_headers.size();
      // Has to follow openGroups(), which clears the totals of the groups it opens.
      for (size_t l = 0; l < m_headers.size(); ++l) accumulate(m_groupAcc[l]);
      // Placed before m_page counts the row: if the band moves to a new page, the old page's
      // footer must not include it.
      placeBand(*m_master, m_report);
      accumulate(m_page);  // the page the row landed on counts it
      ++done;
      m_done = done;
      progress(done % 256 == 0);
      m_previous = m_values;
      ok = m_source->next();
    }
    // No group goes on past the last row, so a page break in the closing footers or the summary
    // repeats no headers.
    m_continuing = 0;
    // m_values still holds the last row, so no swap is needed here.
    if (done > 0) closeGroups(0);
    progress(true);
  }

  void resolvePageCount() {
    const QString pages = QString::number(m_out.pageCount());
    for (const auto& [page, item] : m_pagesMarks)
      m_out.pages[static_cast<size_t>(page)].items[item].text.replace(kPagesMark, pages);
  }

  const Template& m_t;
  QString m_file;
  const LayoutOptions& m_options;
  QDate m_today;
  QTime m_now;
  QElapsedTimer m_clock;
  qint64 m_lastProgress = 0;
  int m_done = 0, m_total = 0;  // rows
  qint64 m_bytes = 0;           // what the prepared pages hold, as the budget counts it
  struct Cut {
    QString from;
    qsizetype keep = 0;
    QString result;
  } m_cut;  // the last text cut at a page's bottom
  PreparedReport& m_out;
  DataSource* m_source = nullptr;
  QStringList m_sourceFields;

  std::vector<ItemStyle> m_styles;
  TextMeasure m_text;
  std::vector<int> m_styleFont;  // the text measure's font of each style
  std::vector<CompiledBand> m_bands;
  CompiledBand* m_title = nullptr;
  CompiledBand* m_pageHeader = nullptr;
  CompiledBand* m_pageFooter = nullptr;
  CompiledBand* m_summary = nullptr;
  CompiledBand* m_master = nullptr;
  std::vector<CompiledBand*> m_headers;
  std::vector<CompiledBand*> m_footers;

  std::vector<QString> m_fields;  // fields the template reads, in first-use order
  std::vector<QString> m_aggFields;
  // Parallel to m_aggFields: the position in m_values of each accumulated field.
  std::vector<int> m_aggFieldIndex;
  // m_values runs parallel to m_fields; m_previous is the row before, kept for group footers.
  std::vector<QVariant> m_values, m_previous;
  Accumulator m_report, m_page;
  std::vector<Accumulator> m_groupAcc;
  int m_row = 0;

  // The cursor, in millimetres from the top edge of the page.
  double m_y = 0;
  double m_contentTop = 0;
  size_t m_continuing = 0;  // group levels that go on at the current point of the data
  bool m_fresh = true;     // nothing placed below the page header yet
  bool m_hasBody = false;  // something other than the title placed on this page
  // Page index from 0, and the item's index on that page.
  std::vector<std::pair<int, size_t>> m_pagesMarks;
};

}  // namespace

// Template errors are thrown while the Layouter is built, before `out` is touched; after that,
// run() starts by clearing it.
bool layoutReport(const Template& t, const QString& fileName,
                  const QHash<QString, DataSource*>& sources, const LayoutOptions& options,
                  PreparedReport& out) {
  Layouter layouter(t, fileName, sources, options, out);
  return layouter.run();
}

}  // namespace velorin::report
