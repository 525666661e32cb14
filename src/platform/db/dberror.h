#pragma once

#include <QString>
#include <stdexcept>

namespace velorin::db {

// A failure reported by the database or the client library. `serverText` is the
// server's own message (primary text, with detail and hint when present), which
// screens show as it stands.
class DbError : public std::runtime_error {
 public:
  explicit DbError(const QString& serverText, const QString& sqlState = {});

  const QString& serverText() const noexcept { return m_text; }
  // Five-character SQLSTATE, empty when the failure happened on the client side.
  const QString& sqlState() const noexcept { return m_sqlState; }

  bool isForeignKeyViolation() const { return m_sqlState == QLatin1String("23503"); }
  // The connection itself failed (class 08, or no SQLSTATE at all after a lost link).
  bool isConnectionFailure() const { return m_sqlState.startsWith(QLatin1String("08")); }
  // The connection failed after the whole statement was sent and before its answer came: the
  // server may or may not have carried it out.
  bool isInDoubt() const { return m_sqlState == QLatin1String("08007"); }
  // The statement was cancelled (by the user, through the session's cancel).
  bool isCancelled() const { return m_sqlState == QLatin1String("57014"); }

 private:
  QString m_text;
  QString m_sqlState;
};

}  // namespace velorin::db
