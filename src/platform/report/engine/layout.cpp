#include "platform/report/engine/layout.h"

#include "platform/report/engine/reporterror.h"
#include "platform/image/photo.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace velorin::report {
namespace {

// Text sits this far inside its object's rectangle.
constexpr double kPadX = 0.6;
constexpr double kPadY = 0.2;
// Text is measured at this resolution, with hinting off, so that it breaks the same way on
// screen, printer and PDF.
constexpr double kMeasureDpi = 1200.0;
constexpr double kPxToMm = 25.4 / kMeasureDpi;
constexpr double kEpsilon = 1e-6;
// Stands for the page count until every page is known.
const QChar kPagesMark(0xE000);

QFont makeFont(const FontSpec& f) {
  QFont font(f.family);
  font.setPointSizeF(f.size);
  font.setBold(f.bold);
  font.setItalic(f.italic);
  font.setUnderline(f.underline);
  font.setHintingPreference(QFont::PreferNoHinting);
  font.setKerning(true);
  return font;
}

// ---- expressions ----------------------------------------------------------------------------

struct Segment {
  enum class Kind { Literal, Field, Page, Pages, Row, Date, Time, Count, Sum, Avg, Min, Max };
  Kind kind = Kind::Literal;
  QString text;    // literal text, or the field name as written
  QString format;  // after '|'
  int field = -1;  // index into the referenced fields
  int agg = -1;    // index into the aggregated fields
};

bool isAggregate(Segment::Kind k) {
  return k == Segment::Kind::Count || k == Segment::Kind::Sum || k == Segment::Kind::Avg ||
         k == Segment::Kind::Min || k == Segment::Kind::Max;
}

// Splits "Página [page] de [pages]" into literals and expressions. "[[" is a literal '['; an
// unclosed '[' is kept as written.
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
    if (i + 1 < text.size() && text[i + 1] == QLatin1Char('[')) { literal += c; ++i; continue; }
    const qsizetype close = text.indexOf(QLatin1Char(']'), i + 1);
    if (close < 0) { literal += text.mid(i); break; }
    QString expr = text.mid(i + 1, close - i - 1);
    i = close;
    Segment s;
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
    if (s.kind == Segment::Kind::Field && open > 0 && expr.endsWith(QLatin1Char(')'))) {
      const QString fn = lower.left(open).trimmed();
      for (const auto& [name, kind] : kFunctions)
        if (fn == QLatin1String(name)) {
          s.kind = kind;
          s.text = expr.mid(open + 1, expr.size() - open - 2).trimmed();
        }
    }
    flush();
    out.push_back(s);
  }
  flush();
  return out;
}

QString formatNumber(double v, const QString& format) {
  static const QLocale pt(QLocale::Portuguese, QLocale::Brazil);
  const qsizetype comma = format.indexOf(QLatin1Char(','));
  int decimals = 0;
  if (comma >= 0)
    for (qsizetype i = comma + 1; i < format.size(); ++i)
      if (format[i] == QLatin1Char('0') || format[i] == QLatin1Char('#')) ++decimals;
  const bool grouping = format.left(comma < 0 ? format.size() : comma).contains(QLatin1Char('.'));
  QLocale locale = pt;
  locale.setNumberOptions(grouping ? QLocale::NumberOptions() : QLocale::OmitGroupSeparator);
  return locale.toString(v, 'f', decimals);
}

QString defaultNumber(double v) {
  static const QLocale pt(QLocale::Portuguese, QLocale::Brazil);
  if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15)
    return pt.toString(static_cast<qlonglong>(v));
  return pt.toString(v, 'f', 2);
}

bool isNumberFormat(const QString& f) {
  return f.contains(QLatin1Char('0')) || f.contains(QLatin1Char('#'));
}

}  // namespace

QString formatValue(const QVariant& value, const QString& format) {
  if (!value.isValid() || value.isNull()) return {};
  // A value map, "S=Efetivo;N=Não Efetivo": a code printed as its meaning.
  if (format.contains(QLatin1Char('='))) {
    const QString code = value.toString().trimmed();
    for (const QString& entry : format.split(QLatin1Char(';'))) {
      const qsizetype eq = entry.indexOf(QLatin1Char('='));
      if (eq >= 0 && entry.left(eq).trimmed() == code) return entry.mid(eq + 1);
    }
    return value.toString();
  }
  switch (value.typeId()) {
    case QMetaType::QDate:
      return value.toDate().toString(format.isEmpty() ? QStringLiteral("dd/MM/yyyy") : format);
    case QMetaType::QDateTime: {
      const QDateTime dt = value.toDateTime();
      if (!format.isEmpty()) return dt.toString(format);
      return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("dd/MM/yyyy"))
                                      : dt.toString(QStringLiteral("dd/MM/yyyy hh:mm"));
    }
    case QMetaType::QTime:
      return value.toTime().toString(format.isEmpty() ? QStringLiteral("hh:mm:ss") : format);
    case QMetaType::Bool:
      return value.toBool() ? QStringLiteral("Sim") : QStringLiteral("Não");
    case QMetaType::QByteArray:
      return {};
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
      if (isNumberFormat(format)) return formatNumber(value.toDouble(), format);
      return value.toString();
    case QMetaType::Double: case QMetaType::Float:
      if (isNumberFormat(format)) return formatNumber(value.toDouble(), format);
      return defaultNumber(value.toDouble());
    default:
      break;
  }
  if (isNumberFormat(format)) {
    bool ok = false;
    const double v = value.toString().toDouble(&ok);
    if (ok) return formatNumber(v, format);
  }
  return value.toString();
}

namespace {

// ---- compiled template ----------------------------------------------------------------------

struct CompiledObject {
  const ReportObject* obj = nullptr;
  int style = 0;
  std::vector<Segment> segments;
  int pictureField = -1;
  bool usesPage = false;
  bool constant = true;  // literal text only
  QString constantText;
};

struct CompiledBand {
  const Band* band = nullptr;
  std::vector<CompiledObject> objects;
  int level = -1;  // group level of a header or footer
  int groupField = -1;
  bool usesPage = false;
};

struct Accumulator {
  qint64 count = 0;
  std::vector<double> sum;
  std::vector<qint64> n;
  std::vector<double> min, max;
  void reset(size_t fields) {
    count = 0;
    sum.assign(fields, 0);
    n.assign(fields, 0);
    min.assign(fields, std::numeric_limits<double>::quiet_NaN());
    max.assign(fields, std::numeric_limits<double>::quiet_NaN());
  }
};

struct Rendered {
  double height = 0;
  std::vector<DisplayItem> items;  // relative to the band's top-left corner
  std::vector<bool> hasPagesMark;
};

class Layouter {
 public:
  Layouter(const Template& t, const QString& fileName, const QHash<QString, DataSource*>& sources,
           const LayoutOptions& options, PreparedReport& out)
      : m_t(t), m_file(fileName), m_options(options), m_out(out),
        m_measure(1, 1, QImage::Format_ARGB32) {
    const int dpm = static_cast<int>(std::lround(kMeasureDpi / 0.0254));
    m_measure.setDotsPerMeterX(dpm);
    m_measure.setDotsPerMeterY(dpm);
    const Band* master = t.firstBand(BandKind::MasterData);
    if (master) {
      m_source = sources.value(master->dataSource, nullptr);
      if (!m_source)
        throw ReportError(QStringLiteral("O modelo %1 usa a fonte de dados \"%2\", que não foi fornecida.")
                              .arg(fileName, master->dataSource));
      m_sourceFields = m_source->fieldNames();
    }
    compile();
  }

  bool run() {
    m_out = PreparedReport();
    m_out.title = m_t.title;
    m_out.pageWidth = m_t.page.pageWidth();
    m_out.pageHeight = m_t.page.pageHeight();
    m_out.landscape = m_t.page.landscape;
    m_out.styles = m_styles;
    m_report.reset(m_aggFields.size());
    m_values.assign(m_fields.size(), QVariant());

    startPage();

    if (m_master) {
      if (!runData()) return false;
    }
    if (m_summary) placeBand(*m_summary, m_report);
    finishPage(true);
    resolvePageCount();
    return true;
  }

 private:
  // -- compile --
  int fieldIndex(const QString& name) {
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
    for (size_t i = 0; i < m_aggFields.size(); ++i)
      if (m_aggFields[i] == name) return static_cast<int>(i);
    m_aggFields.push_back(name);
    m_aggFieldIndex.push_back(fieldIndex(name));
    return static_cast<int>(m_aggFields.size() - 1);
  }

  void compile() {
    for (const Band& b : m_t.bands) {
      CompiledBand cb;
      cb.band = &b;
      for (const ReportObject& o : b.objects) {
        CompiledObject co;
        co.obj = &o;
        co.style = static_cast<int>(m_styles.size());
        ItemStyle st;
        st.font = makeFont(o.font);
        st.align = o.align;
        st.valign = o.valign;
        st.color = o.color;
        st.fill = o.fill;
        st.frame = o.frame;
        st.lineWidth = o.lineWidth;
        st.keepAspect = o.keepAspect;
        st.center = o.center;
        m_styles.push_back(st);
        m_metrics.push_back(std::make_unique<QFontMetricsF>(st.font, &m_measure));
        m_advances.emplace_back();
        if (o.kind == ReportObject::Kind::Text) {
          co.segments = parseText(o.text);
          for (Segment& s : co.segments) {
            if (s.kind != Segment::Kind::Literal) co.constant = false;
            if (s.kind == Segment::Kind::Page || s.kind == Segment::Kind::Pages) co.usesPage = true;
            if (s.kind == Segment::Kind::Field || isAggregate(s.kind)) {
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
    for (CompiledBand& cb : m_bands) {
      switch (cb.band->kind) {
        case BandKind::ReportTitle: if (!m_title) m_title = &cb; break;
        case BandKind::PageHeader: if (!m_pageHeader) m_pageHeader = &cb; break;
        case BandKind::PageFooter: if (!m_pageFooter) m_pageFooter = &cb; break;
        case BandKind::ReportSummary: if (!m_summary) m_summary = &cb; break;
        case BandKind::MasterData: m_master = &cb; break;
        case BandKind::GroupHeader: cb.level = static_cast<int>(m_headers.size()); m_headers.push_back(&cb); break;
        case BandKind::GroupFooter: break;
      }
    }
    // A footer belongs to the group of its field, or else to the innermost group.
    m_footers.assign(m_headers.size(), nullptr);
    for (CompiledBand& cb : m_bands) {
      if (cb.band->kind != BandKind::GroupFooter || m_headers.empty()) continue;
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
    if (fixed >= content - 1)
      throw ReportError(QStringLiteral("O modelo %1: o cabeçalho e o rodapé de página não deixam espaço na página.").arg(m_file));
  }

  // -- evaluation --
  double aggValue(const Accumulator& acc, const Segment& s, bool* isCount) const {
    *isCount = false;
    if (s.kind == Segment::Kind::Count) {
      *isCount = true;
      if (s.agg < 0) return static_cast<double>(acc.count);
      return static_cast<double>(acc.n[static_cast<size_t>(s.agg)]);
    }
    const size_t a = static_cast<size_t>(s.agg);
    switch (s.kind) {
      case Segment::Kind::Sum: return acc.sum[a];
      case Segment::Kind::Avg: return acc.n[a] ? acc.sum[a] / static_cast<double>(acc.n[a]) : 0;
      case Segment::Kind::Min: return acc.min[a];
      case Segment::Kind::Max: return acc.max[a];
      default: return 0;
    }
  }

  QString evaluate(const CompiledObject& co, const Accumulator& acc, bool* pagesMark) const {
    if (co.constant) return co.constantText;
    QString out;
    for (const Segment& s : co.segments) {
      switch (s.kind) {
        case Segment::Kind::Literal: out += s.text; break;
        case Segment::Kind::Field: out += formatValue(m_values[static_cast<size_t>(s.field)], s.format); break;
        case Segment::Kind::Page: out += QString::number(m_out.pageCount()); break;
        case Segment::Kind::Pages: out += kPagesMark; *pagesMark = true; break;
        case Segment::Kind::Row: out += QString::number(m_row); break;
        case Segment::Kind::Date: out += formatValue(m_options.today, s.format); break;
        case Segment::Kind::Time: out += formatValue(m_options.now, s.format.isEmpty() ? QStringLiteral("hh:mm") : s.format); break;
        default: {
          bool isCount = false;
          const double v = aggValue(acc, s, &isCount);
          if (std::isnan(v)) break;
          out += isCount && s.format.isEmpty() ? QString::number(static_cast<qint64>(v))
                                               : formatValue(v, s.format);
        }
      }
    }
    return out;
  }

  // Breaks `text` into lines that fit `width` mm; returns the number of lines.
  // A single line's width in mm goes to `singleWidth` (else -1).
  int breakLines(QString& text, int style, double width, bool wrap, float* singleWidth) const {
    const QFontMetricsF& fm = *m_metrics[static_cast<size_t>(style)];
    const double widthPx = std::max(1.0, width / kPxToMm);
    *singleWidth = -1;
    if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'))) {
      // Shaping is the costly part of layout: a text comfortably narrower than its box by the
      // sum of its letters' advances needs no exact measure.
      const double quick = quickAdvance(style, text);
      if (quick >= 0 && quick <= widthPx * 0.97) {
        *singleWidth = static_cast<float>(quick * kPxToMm);
        return 1;
      }
      const double advance = fm.horizontalAdvance(text);
      if (!wrap || advance <= widthPx) {
        *singleWidth = static_cast<float>(advance * kPxToMm);
        return 1;
      }
    }
    QString normalized = text;
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList paragraphs = normalized.split(QLatin1Char('\n'));
    if (!wrap) {
      text = normalized;
      return static_cast<int>(paragraphs.size());
    }
    QStringList lines;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    for (const QString& para : paragraphs) {
      if (para.isEmpty()) { lines.append(QString()); continue; }
      QTextLayout layout(para, m_styles[static_cast<size_t>(style)].font, &m_measure);
      layout.setTextOption(option);
      layout.beginLayout();
      for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(widthPx);
        QString piece = para.mid(line.textStart(), line.textLength());
        while (piece.endsWith(QLatin1Char(' '))) piece.chop(1);
        lines.append(piece);
      }
      layout.endLayout();
    }
    text = lines.join(QLatin1Char('\n'));
    return static_cast<int>(lines.size());
  }

  // Sum of the letters' own advances (no kerning or shaping); -1 when a letter lies outside
  // Latin-1, where that sum is not a fair guess.
  double quickAdvance(int style, const QString& text) const {
    auto& table = m_advances[static_cast<size_t>(style)];
    if (table.empty()) table.assign(256, -1.0f);
    double sum = 0;
    for (QChar c : text) {
      const char16_t u = c.unicode();
      if (u > 0xFF) return -1;
      float& a = table[u];
      if (a < 0) a = static_cast<float>(m_metrics[static_cast<size_t>(style)]->horizontalAdvance(c));
      sum += a;
    }
    return sum;
  }

  double lineHeight(int style) const { return m_metrics[static_cast<size_t>(style)]->lineSpacing() * kPxToMm; }

  Rendered render(const CompiledBand& cb, const Accumulator& acc) {
    Rendered r;
    const Band& b = *cb.band;
    r.height = b.height;
    r.items.reserve(cb.objects.size());
    for (const CompiledObject& co : cb.objects) {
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
            const int lines = breakLines(item.text, co.style, o.width - 2 * kPadX, o.wordWrap, &item.textWidth);
            if (b.canGrow && o.wordWrap) {
              const double needed = lines * lineHeight(co.style) + 2 * kPadY;
              if (needed > o.height) item.rect.setHeight(needed);
              r.height = std::max(r.height, o.y + item.rect.height());
            }
          } else if (!o.fill.isValid() && !o.frame.any()) {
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
            item.kind = DisplayItem::Kind::Text;  // the frame alone
            break;
          }
          item.kind = DisplayItem::Kind::Image;
          item.image = static_cast<int>(m_out.images.size());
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
    if (!cb.band->canGrow) return cb.band->height;
    const size_t images = m_out.images.size();
    const double h = render(cb, m_report).height;
    m_out.images.resize(images);
    return h;
  }

  // -- pages --
  double contentBottom() const {
    return m_t.page.pageHeight() - m_t.page.margins.bottom - (m_pageFooter ? m_pageFooter->band->height : 0);
  }
  double capacity() const { return contentBottom() - m_contentTop; }

  void startPage() {
    m_out.pages.emplace_back();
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
      Rendered r = render(*m_headers[l], m_groupAcc[l]);
      emit(r, std::min(r.height, contentBottom() - m_y));
    }
    m_contentTop = m_y;
    m_fresh = true;
    m_hasBody = false;
  }

  void finishPage(bool last) {
    if (!m_pageFooter) return;
    const bool first = m_out.pageCount() == 1;
    if ((first && !m_pageFooter->band->printOnFirstPage) || (last && !m_pageFooter->band->printOnLastPage)) return;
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
        if (std::min(item.rect.top(), item.rect.bottom()) > bottom + kEpsilon) continue;
        if (item.rect.top() > bottom) item.rect.setTop(bottom);
        if (item.rect.bottom() > bottom) item.rect.setBottom(bottom);
      } else {
        if (item.rect.top() >= bottom - kEpsilon) continue;
        if (item.rect.bottom() > bottom) item.rect.setBottom(bottom);
      }
      if (r.hasPagesMark[i]) m_pagesMarks.push_back({m_out.pageCount() - 1, page.items.size()});
      page.items.push_back(std::move(item));
    }
    m_y = bottom;
  }

  // Places a band in the flow: on a new page when it does not fit (or asks for one), clipped
  // when it is taller than a whole page. `withNext` is the height that must follow it on the
  // same page.
  void placeBand(const CompiledBand& cb, const Accumulator& acc, double withNext = 0) {
    const Band& b = *cb.band;
    if (b.startNewPage && m_hasBody) newPage();
    Rendered r = render(cb, acc);
    const double needed = r.height + withNext;
    if (m_y + needed > contentBottom() + kEpsilon && !m_fresh) {
      newPage();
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

  std::vector<QVariant> groupKeys() const {
    std::vector<QVariant> keys;
    keys.reserve(m_headers.size());
    for (const CompiledBand* h : m_headers) keys.push_back(m_values[static_cast<size_t>(h->groupField)]);
    return keys;
  }

  void accumulate(Accumulator& acc) {
    ++acc.count;
    for (size_t a = 0; a < m_aggFields.size(); ++a) {
      const QVariant& v = m_values[static_cast<size_t>(m_aggFieldIndex[a])];
      if (v.isNull() || !v.isValid()) continue;
      bool ok = false;
      const double d = v.toDouble(&ok);
      ++acc.n[a];
      if (!ok) continue;
      acc.sum[a] += d;
      if (std::isnan(acc.min[a]) || d < acc.min[a]) acc.min[a] = d;
      if (std::isnan(acc.max[a]) || d > acc.max[a]) acc.max[a] = d;
    }
  }

  // Height of the group of `level` that starts at the current row, measured ahead; the
  // source comes back to the current row. Negative when the source cannot seek.
  double groupHeight(size_t level) {
    const int start = m_source->position();
    if (start < 0) return -1;
    const std::vector<QVariant> saved = m_values;
    const std::vector<QVariant> keys = groupKeys();
    double h = 0;
    for (size_t l = level; l < m_headers.size(); ++l) h += m_headers[l]->band->height;
    std::vector<QVariant> prev = keys;
    bool ok = true;
    bool firstRow = true;
    while (ok) {
      readRow();
      const std::vector<QVariant> k = groupKeys();
      bool same = true;
      for (size_t l = 0; l <= level; ++l) same = same && k[l] == keys[l];
      if (!same) break;
      if (!firstRow) {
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
    m_source->seek(start);
    m_values = saved;
    return h;
  }

  void closeGroups(size_t from) {
    for (size_t l = m_headers.size(); l-- > from;)
      if (m_footers[l]) placeBand(*m_footers[l], m_groupAcc[l]);
  }

  void openGroups(size_t from) {
    for (size_t l = from; l < m_headers.size(); ++l) m_groupAcc[l].reset(m_aggFields.size());
    double chain = 0;
    for (size_t l = from; l < m_headers.size(); ++l) chain += measure(*m_headers[l]);
    const double data = measure(*m_master);
    for (size_t l = from; l < m_headers.size(); ++l) {
      const Band& b = *m_headers[l]->band;
      if (b.startNewPage && m_hasBody) newPage();
      if (b.keepTogether && !m_fresh) {
        const double whole = groupHeight(l);
        if (whole > 0 && whole <= capacity() + kEpsilon && m_y + whole > contentBottom() + kEpsilon) newPage();
      }
      // The header and what follows it down to the first data row stay on one page.
      const double rest = b.keepWithData ? chain - measure(*m_headers[l]) + data : 0;
      placeBand(*m_headers[l], m_groupAcc[l], rest);
      chain -= measure(*m_headers[l]);
    }
  }

  bool runData() {
    const int total = m_source->rowCount();
    bool ok = m_source->open();
    std::vector<QVariant> keys;
    int done = 0;
    while (ok) {
      readRow();
      ++m_row;
      const std::vector<QVariant> k = groupKeys();
      size_t changed = m_headers.size();
      if (done == 0) changed = 0;
      else
        for (size_t l = 0; l < m_headers.size(); ++l)
          if (k[l] != keys[l]) { changed = l; break; }
      // While groups close and open, only the outer ones that go on repeat on a new page.
      m_continuing = std::min(changed, m_headers.size());
      if (done > 0 && changed < m_headers.size()) {
        std::swap(m_values, m_previous);
        closeGroups(changed);
        std::swap(m_values, m_previous);
      }
      keys = k;
      accumulate(m_report);
      if (changed < m_headers.size()) openGroups(changed);
      m_continuing = m_headers.size();
      for (size_t l = 0; l < m_headers.size(); ++l) accumulate(m_groupAcc[l]);
      placeBand(*m_master, m_report);
      accumulate(m_page);  // the page the row landed on counts it
      ++done;
      if (m_options.progress && (done % 256) == 0 && !m_options.progress(done, total)) return false;
      m_previous = m_values;
      ok = m_source->next();
    }
    m_continuing = 0;
    if (done > 0) closeGroups(0);
    if (m_options.progress && !m_options.progress(done, total)) return false;
    return true;
  }

  void resolvePageCount() {
    const QString pages = QString::number(m_out.pageCount());
    for (const auto& [page, item] : m_pagesMarks)
      m_out.pages[static_cast<size_t>(page)].items[item].text.replace(kPagesMark, pages);
  }

  const Template& m_t;
  QString m_file;
  const LayoutOptions& m_options;
  PreparedReport& m_out;
  QImage m_measure;
  DataSource* m_source = nullptr;
  QStringList m_sourceFields;

  std::vector<ItemStyle> m_styles;
  std::vector<std::unique_ptr<QFontMetricsF>> m_metrics;
  mutable std::vector<std::vector<float>> m_advances;  // per style, Latin-1 letters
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
  std::vector<int> m_aggFieldIndex;
  std::vector<QVariant> m_values, m_previous;
  Accumulator m_report, m_page;
  std::vector<Accumulator> m_groupAcc;
  int m_row = 0;

  double m_y = 0;
  double m_contentTop = 0;
  size_t m_continuing = 0;  // group levels that go on at the current point of the data
  bool m_fresh = true;     // nothing placed below the page header yet
  bool m_hasBody = false;  // something other than the title placed on this page
  std::vector<std::pair<int, size_t>> m_pagesMarks;
};

}  // namespace

bool layoutReport(const Template& t, const QString& fileName,
                  const QHash<QString, DataSource*>& sources, const LayoutOptions& options,
                  PreparedReport& out) {
  Layouter layouter(t, fileName, sources, options, out);
  return layouter.run();
}

}  // namespace velorin::report
