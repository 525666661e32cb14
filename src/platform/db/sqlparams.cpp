/*
 * Rewrites named SQL parameters as PostgreSQL's numbered ones in a single left-to-right scan. At
 * each position the scan recognises what starts there: quoted text, comments, dollar-quoted bodies
 * and casts are copied whole, while a parameter is replaced by its number. Each branch leaves the
 * index past what it consumed, so the inside of a literal or comment is not scanned for
 * parameters.
 */
#include "platform/db/sqlparams.h"

namespace velorin::db {

namespace {

bool isNameStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// Index just past a quoted run that starts at `i` with `quote`; a doubled quote stays inside.
qsizetype skipQuoted(const QString& s, qsizetype i, QChar quote, bool backslashEscapes) {
  const qsizetype n = s.size();
  for (++i; i < n; ++i) {
    const QChar c = s[i];
    if (backslashEscapes && c == QLatin1Char('\\')) {
      // The escaped character is skipped so that `\'` doesn't close the string. A backslash at the
      // very end moves past `n`, which also ends the loop.
      ++i;
    } else if (c == quote) {
      if (i + 1 < n && s[i + 1] == quote) {
        ++i;
      } else {
        return i + 1;
      }
    }
  }
  return n;
}

// A dollar-quote tag ($$ or $tag$) starting at `i`, or an empty string.
QString dollarTag(const QString& s, qsizetype i) {
  qsizetype j = i + 1;
  if (j < s.size() && s[j] == QLatin1Char('$')) return QStringLiteral("$$");
  // A tag can't begin with a digit, so `$1` gives no tag.
  if (j >= s.size() || !isNameStart(s[j])) return {};
  while (j < s.size() && isNameChar(s[j])) ++j;
  if (j < s.size() && s[j] == QLatin1Char('$')) return s.mid(i, j - i + 1);
  return {};
}

}  // namespace

TranslatedSql translateNamedParameters(const QString& sql) {
  TranslatedSql out;
  out.text.reserve(sql.size() + 16);
  const qsizetype n = sql.size();
  qsizetype i = 0;
  auto copyTo = [&](qsizetype end) {
    out.text.append(QStringView(sql).mid(i, end - i));
    i = end;
  };
  while (i < n) {
    const QChar c = sql[i];
    const QChar next = i + 1 < n ? sql[i + 1] : QChar();
    if (c == QLatin1Char('\'')) {
      // E'…' strings take backslash escapes.
      const bool escaped = i > 0 && (sql[i - 1] == QLatin1Char('E') || sql[i - 1] == QLatin1Char('e')) &&
                           (i < 2 || !isNameChar(sql[i - 2]));
      copyTo(skipQuoted(sql, i, c, escaped));
    } else if (c == QLatin1Char('"')) {
      copyTo(skipQuoted(sql, i, c, false));
    } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
      const qsizetype end = sql.indexOf(QLatin1Char('\n'), i);
      copyTo(end < 0 ? n : end);
    } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
      qsizetype j = i + 2;
      int depth = 1;
      while (j < n && depth > 0) {
        if (sql[j] == QLatin1Char('/') && j + 1 < n && sql[j + 1] == QLatin1Char('*')) {
          ++depth;
          j += 2;
        } else if (sql[j] == QLatin1Char('*') && j + 1 < n && sql[j + 1] == QLatin1Char('/')) {
          --depth;
          j += 2;
        } else {
          ++j;
        }
      }
      copyTo(j);
    } else if (c == QLatin1Char('$') && (i == 0 || !isNameChar(sql[i - 1]))) {
      const QString tag = dollarTag(sql, i);
      if (tag.isEmpty()) {
        copyTo(i + 1);
      } else {
        // Only the same tag closes the body, so a `$$` inside `$f$ … $f$` doesn't end it.
        const qsizetype close = sql.indexOf(tag, i + tag.size());
        copyTo(close < 0 ? n : close + tag.size());
      }
    } else if (c == QLatin1Char(':') && next == QLatin1Char(':')) {
      // Both colons go at once; otherwise the second one in `x::int` would be read as the
      // parameter `:int`.
      copyTo(i + 2);
    } else if (c == QLatin1Char(':') && isNameStart(next)) {
      qsizetype j = i + 1;
      while (j < n && isNameChar(sql[j])) ++j;
      const QString name = sql.mid(i + 1, j - i - 1).toUpper();
      // `:id, :name, :ID` becomes `$1, $2, $1` with the names ID and NAME.
      qsizetype index = out.names.indexOf(name);
      if (index < 0) {
        out.names.append(name);
        index = out.names.size() - 1;
      }
      out.text.append(QLatin1Char('$')).append(QString::number(index + 1));
      i = j;
    } else {
      copyTo(i + 1);
    }
  }
  return out;
}

}  // namespace velorin::db
