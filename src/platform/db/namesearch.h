#pragma once

#include <QString>

#include <functional>

namespace velorin::db {

class Dataset;
class Query;

// The two attempts of a name search, in the order they run.
enum class SearchAttempt { EndsWith, Contains };

// How a screen writes the patterns of its name search (its statements stay its own).
struct SearchStyle {
  // Before the text in the first attempt's pattern: "%" or "%%", both any beginning.
  QString endsWithPrefix = QStringLiteral("%");
  // a–z become A–Z before the search, for names stored in capitals; other letters stay as typed.
  bool upperCaseAZ = false;
  // An empty text runs one attempt only: the screen's statement leaves the pattern out, so a
  // second attempt would be the same statement.
  bool onceWithoutText = false;
};

// The text as a LIKE or ILIKE pattern takes it: "%" and "_" typed stay wildcards; a backslash is
// matched as itself (LIKE would take it as its escape character, and refuse a text ending with one).
QString likeText(const QString& text);

// A name search in two attempts: the first finds the names that end with the text, the second,
// run only when the first found nothing, those that contain it.
class NameSearch {
 public:
  explicit NameSearch(const QString& text, const SearchStyle& style = SearchStyle());

  // The text as typed.
  const QString& text() const { return m_text; }
  // The pattern of an attempt: the first's prefix and the text, or "%", the text and "%".
  QString pattern(SearchAttempt attempt) const;

  // Runs the attempts in order: `open` runs one and tells whether it found a row; the second
  // runs only when the first found none. The attempt whose rows stand: the last one run.
  SearchAttempt run(const std::function<bool(SearchAttempt attempt, const QString& pattern)>& open) const;

 private:
  QString m_text;
  QString m_like;
  SearchStyle m_style;
};

// Sets an attempt's statement and parameters on a dataset's query, closed and cleared.
using SearchStatement = std::function<void(Query& query, SearchAttempt attempt, const QString& pattern)>;

// Opens `dataset` on the search: for each attempt the dataset is closed, its query cleared,
// `statement` fills it and it is opened; the second attempt only when the first found no row.
// Any failure leaves the dataset closed and is thrown on. The attempt whose rows are shown.
SearchAttempt openNameSearch(Dataset& dataset, const NameSearch& search, const SearchStatement& statement);

}  // namespace velorin::db
