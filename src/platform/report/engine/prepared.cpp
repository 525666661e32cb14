#include "platform/report/engine/prepared.h"

#include <array>

namespace velorin::report {
namespace {

// Lower case without accents, so that "joao" finds "João"; a line break reads as a blank.
QString foldedSlowly(const QString& text) {
  const QString decomposed = text.normalized(QString::NormalizationForm_KD);
  QString out;
  out.reserve(decomposed.size());
  for (QChar c : decomposed)
    if (c.category() != QChar::Mark_NonSpacing) out += c == QLatin1Char('\n') ? QLatin1Char(' ') : c.toCaseFolded();
  return out;
}

// The same, for the letters of Latin-1 (most of what a report prints), from a table.
void fold(const QString& text, QString& out) {
  struct Folded {
    char16_t c[3] = {};
    int n = 0;
  };
  static const std::array<Folded, 256> table = [] {
    std::array<Folded, 256> t{};
    for (int c = 0; c < 256; ++c) {
      const QString f = foldedSlowly(QString(QChar(c)));
      Folded& e = t[static_cast<size_t>(c)];
      for (qsizetype i = 0; i < f.size() && i < 3; ++i) e.c[e.n++] = f[i].unicode();
    }
    return t;
  }();
  out.resize(text.size() * 3);
  QChar* d = out.data();
  qsizetype n = 0;
  for (QChar c : text) {
    if (c.unicode() > 0xFF) {
      out = foldedSlowly(text);
      return;
    }
    const Folded& e = table[c.unicode()];
    for (int i = 0; i < e.n; ++i) d[n++] = QChar(e.c[i]);
  }
  out.truncate(n);
}

}  // namespace

FindHit PreparedReport::find(const QString& text, FindHit from) const {
  QString needle;
  fold(text, needle);
  if (needle.isEmpty() || pages.empty()) return {};
  int page = from.valid() ? from.page : 0;
  int item = from.valid() ? from.item : 0;
  const int total = pageCount();
  QString haystack;
  // Every page once, then the start of the first page searched up to `from`.
  for (int visited = 0; visited <= total; ++visited) {
    const auto& items = pages[static_cast<size_t>(page)].items;
    for (int i = item; i < static_cast<int>(items.size()); ++i) {
      const DisplayItem& it = items[static_cast<size_t>(i)];
      if (it.kind != DisplayItem::Kind::Text || it.text.isEmpty()) continue;
      fold(it.text, haystack);
      if (haystack.contains(needle)) return {page, i};
    }
    page = (page + 1) % total;
    item = 0;
  }
  return {};
}

}  // namespace velorin::report
