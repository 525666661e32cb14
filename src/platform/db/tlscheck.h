#pragma once

#include "platform/db/dberror.h"

#include <QString>

#include <chrono>

namespace velorin::db {

// The TLS settings of one connection attempt as libpq's keywords hold them; an empty value is
// the library's default (its environment variable, or its file under ~/.postgresql).
struct TlsSettings {
  QString mode;      // sslmode
  QString rootCert;  // sslrootcert
  QString cert;      // sslcert
  QString key;       // sslkey
};

// The files the settings take, checked as the library will use them, and more strictly: a file
// the settings name must be there even where the library would go on without it (a client
// certificate, or a root certificate in a mode that does not require one).
ConnectionProblem checkTlsFiles(const TlsSettings& tls);

// Asks the server at host:port whether it speaks TLS and, where the library would check its
// certificate (the verifying modes, or any mode that requires TLS once a root certificate is
// there), checks it the same way. Sends nothing else: no user name, no password. None when the
// mode does not require TLS, the server cannot be reached in time, or its TLS shows no fault.
ConnectionProblem probeTls(const QString& host, int port, const TlsSettings& tls, std::chrono::milliseconds timeout);

// The problem in one sentence, naming the library's keyword.
QString tlsFileText(const ConnectionProblem& problem);

}  // namespace velorin::db
