/*
 * Searches names by typed text: NameSearch builds the patterns and decides whether a second
 * attempt runs, while openNameSearch supplies the callback that reopens the dataset for each
 * attempt.
 */
#include "platform/db/namesearch.h"

#include "platform/db/dataset.h"

namespace velorin::db {

namespace {

// Letters outside a–z keep their case, so "João" becomes "JOãO".
QString upperCasedAZ(const QString& text) {
  QString out = text;
  for (QChar& c : out)
    if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 'a' + 'A');
  return out;
}

}  // namespace

QString likeText(const QString& text) {
  QString out = text;
  out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
  return out;
}

NameSearch::NameSearch(const QString& text, const SearchStyle& style)
    : m_text(text), m_like(likeText(style.upperCaseAZ ? upperCasedAZ(text) : text)), m_style(style) {}

QString NameSearch::pattern(SearchAttempt attempt) const {
  // With the default prefix, "SILVA" gives "%SILVA" here and "%SILVA%" below.
  if (attempt == SearchAttempt::EndsWith) return m_style.endsWithPrefix + m_like;
  return QLatin1Char('%') + m_like + QLatin1Char('%');
}

SearchAttempt NameSearch::run(const std::function<bool(SearchAttempt, const QString&)>& open) const {
  if (open(SearchAttempt::EndsWith, pattern(SearchAttempt::EndsWith))) return SearchAttempt::EndsWith;
  if (m_style.onceWithoutText && m_text.isEmpty()) return SearchAttempt::EndsWith;
  // The result is ignored: Contains is returned even when no row was found, so callers must check
  // the dataset itself.
  open(SearchAttempt::Contains, pattern(SearchAttempt::Contains));
  return SearchAttempt::Contains;
}

SearchAttempt openNameSearch(Dataset& dataset, const NameSearch& search, const SearchStatement& statement) {
  try {
    return search.run([&](SearchAttempt attempt, const QString& pattern) {
      dataset.close();
      // This drops the previous attempt's parameters too, so the callback must set each one again.
      dataset.query().clear();
      statement(dataset.query(), attempt, pattern);
      dataset.open();
      return !dataset.isEmpty();
    });
  } catch (...) {
    dataset.close();  // a failed search leaves no list behind
    throw;
  }
}

}  // namespace velorin::db
