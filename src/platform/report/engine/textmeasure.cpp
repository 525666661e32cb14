#include "platform/report/engine/textmeasure.h"

#include <QStringList>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace velorin::report {
namespace {

constexpr double kMeasureDpi = 1200.0;
constexpr double kPxToMm = 25.4 / kMeasureDpi;

}  // namespace

QFont reportFont(const FontSpec& f) {
  QFont font(f.family);
  font.setPointSizeF(f.size);
  font.setBold(f.bold);
  font.setItalic(f.italic);
  font.setUnderline(f.underline);
  font.setHintingPreference(QFont::PreferNoHinting);
  font.setKerning(true);
  return font;
}

TextMeasure::TextMeasure() : m_device(1, 1, QImage::Format_ARGB32) {
  const int dpm = static_cast<int>(std::lround(kMeasureDpi / 0.0254));
  m_device.setDotsPerMeterX(dpm);
  m_device.setDotsPerMeterY(dpm);
}

int TextMeasure::addFont(const QFont& font) {
  for (size_t i = 0; i < m_fonts.size(); ++i)
    if (m_fonts[i] == font) return static_cast<int>(i);
  m_fonts.push_back(font);
  m_metrics.push_back(std::make_unique<QFontMetricsF>(font, &m_device));
  m_advances.emplace_back();
  m_narrowest.push_back(0);
  return static_cast<int>(m_fonts.size() - 1);
}

double TextMeasure::lineHeight(int font) const { return m_metrics[static_cast<size_t>(font)]->lineSpacing() * kPxToMm; }

// Sum of the letters' own advances (no kerning or shaping); -1 when a letter lies outside
// Latin-1, where that sum is not a fair guess.
double TextMeasure::quickAdvance(int font, const QString& text) const {
  auto& table = m_advances[static_cast<size_t>(font)];
  if (table.empty()) table.assign(256, -1.0f);
  double sum = 0;
  for (QChar c : text) {
    const char16_t u = c.unicode();
    if (u > 0xFF) return -1;
    float& a = table[u];
    if (a < 0) a = static_cast<float>(m_metrics[static_cast<size_t>(font)]->horizontalAdvance(c));
    sum += a;
  }
  return sum;
}

double TextMeasure::narrowest(int font) const {
  double& n = m_narrowest[static_cast<size_t>(font)];
  if (n <= 0) {
    n = 1e9;
    const QFontMetricsF& fm = *m_metrics[static_cast<size_t>(font)];
    for (char16_t c = 0x21; c < 0x7F; ++c) n = std::min(n, fm.horizontalAdvance(QChar(c)));
    n = std::max(1.0, n / 2);  // room for kerning and the narrowest letters outside ASCII
  }
  return n;
}

int TextMeasure::breakLines(QString& text, int font, double width, bool wrap, float* singleWidth, int maxLines) const {
  const QFontMetricsF& fm = *m_metrics[static_cast<size_t>(font)];
  const double widthPx = std::max(1.0, width / kPxToMm);
  *singleWidth = -1;
  // More letters than this, even the narrowest, never fit the box: such a line is cut there,
  // since the box clips it, and is never measured whole.
  const qsizetype fitting = static_cast<qsizetype>(widthPx / narrowest(font)) + 1;
  if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'))) {
    if (!wrap && text.size() > fitting) {
      text.truncate(fitting);
      *singleWidth = static_cast<float>(2 * fitting * narrowest(font) * kPxToMm);  // wider than the box
      return 1;
    }
    // Shaping is the costly part of layout: a text comfortably narrower than its box by the
    // sum of its letters' advances needs no exact measure.
    const double quick = text.size() > fitting ? -1 : quickAdvance(font, text);
    if (quick >= 0 && quick <= widthPx * 0.97) {
      *singleWidth = static_cast<float>(quick * kPxToMm);
      return 1;
    }
    const double advance = text.size() > fitting ? widthPx + 1 : fm.horizontalAdvance(text);
    if (!wrap || advance <= widthPx) {
      *singleWidth = static_cast<float>(advance * kPxToMm);
      return 1;
    }
  }
  QString normalized = text;
  normalized.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  QStringList paragraphs = normalized.split(QLatin1Char('\n'));
  if (!wrap) {
    const bool cut = paragraphs.size() > maxLines;
    if (cut) paragraphs = paragraphs.mid(0, maxLines);
    for (QString& line : paragraphs)
      if (line.size() > fitting) line.truncate(fitting);
    text = paragraphs.join(QLatin1Char('\n'));
    return cut ? maxLines + 1 : static_cast<int>(paragraphs.size());
  }
  QStringList lines;
  bool cut = false;
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  for (const QString& para : paragraphs) {
    if (lines.size() >= maxLines) {
      cut = true;
      break;
    }
    if (para.isEmpty()) { lines.append(QString()); continue; }
    // Of a paragraph longer than the lines left could hold, even of the narrowest letter, only
    // that much is laid out: the lines it breaks into are the paragraph's first ones.
    const qsizetype room = static_cast<qsizetype>(maxLines - lines.size()) * (static_cast<qsizetype>(widthPx / narrowest(font)) + 1) + 64;
    const QString& laid = para.size() > room ? para.left(room) : para;
    QTextLayout layout(laid, m_fonts[static_cast<size_t>(font)], &m_device);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      if (lines.size() >= maxLines) {
        cut = true;
        break;
      }
      line.setLineWidth(widthPx);
      QString piece = laid.mid(line.textStart(), line.textLength());
      while (piece.endsWith(QLatin1Char(' '))) piece.chop(1);
      lines.append(piece);
    }
    layout.endLayout();
  }
  text = lines.join(QLatin1Char('\n'));
  return cut ? maxLines + 1 : static_cast<int>(lines.size());
}

}  // namespace velorin::report
