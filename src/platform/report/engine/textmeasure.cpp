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
  m_fonts.push_back(font);
  m_metrics.push_back(std::make_unique<QFontMetricsF>(font, &m_device));
  m_advances.emplace_back();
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

int TextMeasure::breakLines(QString& text, int font, double width, bool wrap, float* singleWidth) const {
  const QFontMetricsF& fm = *m_metrics[static_cast<size_t>(font)];
  const double widthPx = std::max(1.0, width / kPxToMm);
  *singleWidth = -1;
  if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'))) {
    // Shaping is the costly part of layout: a text comfortably narrower than its box by the
    // sum of its letters' advances needs no exact measure.
    const double quick = quickAdvance(font, text);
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
    QTextLayout layout(para, m_fonts[static_cast<size_t>(font)], &m_device);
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

}  // namespace velorin::report
