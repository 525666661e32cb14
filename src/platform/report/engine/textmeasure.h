#pragma once

#include "platform/report/engine/template.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QString>

#include <memory>
#include <vector>

namespace velorin::report {

// A font as reports use it: point size, hinting off so that text measures the same on screen,
// printer and PDF.
QFont reportFont(const FontSpec& spec);

// Measures and breaks the texts of a report, one entry per style, at a resolution high enough
// that lines break the same way on every device.
class TextMeasure {
 public:
  TextMeasure();

  // The index of a font, added when it is new.
  int addFont(const QFont& font);

  // Breaks `text` into lines that fit `width` mm (wrapping at words when `wrap`, else only at
  // its own line breaks); returns the number of lines. A single line's width in mm goes to
  // `singleWidth` (else -1). Past `maxLines` lines the text is cut, and maxLines + 1 returned:
  // what no page could show is never laid out.
  int breakLines(QString& text, int font, double width, bool wrap, float* singleWidth, int maxLines) const;
  // The height of one line in mm.
  double lineHeight(int font) const;

 private:
  double quickAdvance(int font, const QString& text) const;
  // Less than the advance of any letter, in measuring pixels.
  double narrowest(int font) const;

  QImage m_device;
  std::vector<QFont> m_fonts;
  std::vector<std::unique_ptr<QFontMetricsF>> m_metrics;
  mutable std::vector<std::vector<float>> m_advances;  // per font, Latin-1 letters
  mutable std::vector<double> m_narrowest;
};

}  // namespace velorin::report
