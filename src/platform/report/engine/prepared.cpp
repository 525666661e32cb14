#include "platform/report/engine/prepared.h"

namespace velorin::report {
namespace {

// Lower case without accents, so that "joao" finds "João".
QString folded(const QString& text) {
  const QString decomposed = text.normalized(QString::NormalizationForm_KD);
  QString out;
  out.reserve(decomposed.size());
  for (QChar c : decomposed)
    if (c.category() != QChar::Mark_NonSpacing) out += c.toCaseFolded();
  return out;
}

}  // namespace

FindHit PreparedReport::find(const QString& text, FindHit from) const {
  const QString needle = folded(text);
  if (needle.isEmpty() || pages.empty()) return {};
  int page = from.valid() ? from.page : 0;
  int item = from.valid() ? from.item : 0;
  const int total = pageCount();
  // Every page once, then the start of the first page searched up to `from`.
  for (int visited = 0; visited <= total; ++visited) {
    const auto& items = pages[static_cast<size_t>(page)].items;
    for (int i = item; i < static_cast<int>(items.size()); ++i) {
      const DisplayItem& it = items[static_cast<size_t>(i)];
      if (it.kind == DisplayItem::Kind::Text && !it.text.isEmpty() &&
          folded(it.text).replace(QLatin1Char('\n'), QLatin1Char(' ')).contains(needle))
        return {page, i};
    }
    page = (page + 1) % total;
    item = 0;
  }
  return {};
}

}  // namespace velorin::report
