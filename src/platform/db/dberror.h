#pragma once

#include <QString>
#include <stdexcept>

namespace velorin::db {

// Why a connection could not be made, when the cause lies in its TLS settings rather than in
// the network or the login: found before connecting (the files the settings name) or, after a
// failed connection, by asking the server itself (see diagnoseConnection).
struct ConnectionProblem {
  enum class Kind {
    None,
    TlsNotOffered,            // the mode requires TLS and the server does not offer it
    CertificateNotTrusted,    // the server's certificate is not signed by the root certificate
    CertificateOutOfDate,     // the server's certificate has expired or is not valid yet
    CertificateForOtherHost,  // the certificate does not name the host connected to
    RootCertMissing,          // the root certificate file is missing or cannot be read
    RootCertInvalid,          // the root certificate file holds no certificate
    ClientCertMissing,        // the client certificate file is missing or cannot be read
    ClientKeyMissing,         // the client certificate's key file is missing or cannot be read
    ClientKeyExposed,         // the key file may be read by other users
  };
  Kind kind = Kind::None;
  QString host;  // the server concerned
  int port = 0;
  QString file;  // the file concerned
  bool unreadable = false;   // the file exists but cannot be read
  QString certificateNames;  // the names the server's certificate is for, comma separated
  explicit operator bool() const { return kind != Kind::None; }
};

// A failure reported by the database or the client library. `serverText` is the
// server's own message (primary text, with detail and hint when present), which
// screens show as it stands.
class DbError : public std::runtime_error {
 public:
  explicit DbError(const QString& serverText, const QString& sqlState = {}, ConnectionProblem problem = {});

  const QString& serverText() const noexcept { return m_text; }
  // Five-character SQLSTATE, empty when the failure happened on the client side.
  const QString& sqlState() const noexcept { return m_sqlState; }
  // A connection refused before it was attempted, for a TLS file its settings name.
  const ConnectionProblem& connectionProblem() const noexcept { return m_problem; }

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
  ConnectionProblem m_problem;
};

}  // namespace velorin::db
