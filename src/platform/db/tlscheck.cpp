/*
 * Finds out why a TLS connection to PostgreSQL would fail, first from the local files and then by
 * asking the server. Both checks resolve the mode and the root certificate through the same
 * helpers, so they judge the same settings, and both return a default ConnectionProblem when they
 * have nothing to report. The probe repeats the opening of a real connection: a plain TCP connect,
 * the TLS request, then a handshake whose certificate errors are sorted into problem kinds. A
 * separate function turns the resulting problem into a Portuguese sentence.
 */
#include "platform/db/tlscheck.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QNetworkProxy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>

#include <algorithm>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velorin::db {

namespace {

using Kind = ConnectionProblem::Kind;

// An explicit setting wins over PGSSLMODE, and with neither the mode is libpq's default, "prefer".
QString effectiveMode(const QString& mode) {
  if (!mode.isEmpty()) return mode;
  const QString env = qEnvironmentVariable("PGSSLMODE");
  return env.isEmpty() ? QStringLiteral("prefer") : env;
}

bool verifies(const QString& mode) { return mode.startsWith(QLatin1String("verify-")); }
bool requiresTls(const QString& mode) { return mode == QLatin1String("require") || verifies(mode); }

// A file of the settings: the keyword's value, else its environment variable, else the
// library's own default file (not named by anyone).
struct TlsFile {
  QString path;
  bool named = false;
};

// `named` records whether a setting or variable chose the path. With neither, "root.crt" on Unix
// resolves to ~/.postgresql/root.crt with `named` false, and checkTlsFiles then tolerates its
// absence outside the verifying modes.
TlsFile resolve(const QString& value, const char* env, const char* defaultName) {
  if (!value.isEmpty()) return {value, true};
  const QString fromEnv = qEnvironmentVariable(env);
  if (!fromEnv.isEmpty()) return {fromEnv, true};
#ifdef Q_OS_WIN
  const QString home = qEnvironmentVariable("APPDATA") + QStringLiteral("/postgresql/");
#else
  const QString home = QDir::homePath() + QStringLiteral("/.postgresql/");
#endif
  return {home + QLatin1String(defaultName), false};
}

TlsFile rootCertOf(const TlsSettings& tls) { return resolve(tls.rootCert, "PGSSLROOTCERT", "root.crt"); }

bool usable(const QFileInfo& f) { return f.isFile() && f.isReadable(); }

ConnectionProblem fileProblem(Kind kind, const QString& path) {
  ConnectionProblem p;
  p.kind = kind;
  p.file = QDir::toNativeSeparators(path);
  // A path that exists although it failed the check is reported as unreadable rather than missing;
  // this includes a directory.
  p.unreadable = QFileInfo::exists(path);
  return p;
}

// The library refuses a key that others may read: 0600 or less for the user's own file, 0640
// or less for one that root owns.
bool keyExposed(const QString& path) {
#ifdef Q_OS_WIN
  Q_UNUSED(path);
  return false;
#else
  struct stat st {};
  // A failed stat counts as not exposed; checkTlsFiles has already tested that the key is a
  // readable file.
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return false;
  // Mode 0640 passes for a file owned by root, because group read is not in its mask, but the same
  // mode on a user's own file is refused.
  const mode_t forbidden = st.st_uid == 0 ? (S_IWGRP | S_IXGRP | S_IRWXO) : (S_IRWXG | S_IRWXO);
  return (st.st_mode & forbidden) != 0;
#endif
}

}  // namespace

ConnectionProblem checkTlsFiles(const TlsSettings& tls) {
  const QString mode = effectiveMode(tls.mode);
  if (mode == QLatin1String("disable")) return {};

  const TlsFile root = rootCertOf(tls);
  if ((root.named || verifies(mode)) && !usable(QFileInfo(root.path))) return fileProblem(Kind::RootCertMissing, root.path);

  // The library's own client files count only where TLS is required: elsewhere a fault in them
  // makes the library go on without TLS.
  const TlsFile cert = resolve(tls.cert, "PGSSLCERT", "postgresql.crt");
  const bool certUsed = cert.named || (requiresTls(mode) && QFileInfo::exists(cert.path));
  if (certUsed && !usable(QFileInfo(cert.path))) return fileProblem(Kind::ClientCertMissing, cert.path);

  const TlsFile key = resolve(tls.key, "PGSSLKEY", "postgresql.key");
  // "engine:name" is a key held by an OpenSSL engine, not a file.
  const bool engineKey = key.named && key.path.contains(QLatin1Char(':')) && !QFileInfo::exists(key.path);
  // A default key matters only together with a client certificate in use, while a named key is
  // checked on its own. An existing file with a colon in its path is still checked as a file.
  if ((key.named || certUsed) && !engineKey) {
    if (!usable(QFileInfo(key.path))) return fileProblem(Kind::ClientKeyMissing, key.path);
    if (keyExposed(key.path)) {
      ConnectionProblem p = fileProblem(Kind::ClientKeyExposed, key.path);
      // fileProblem set this because the file exists, but here the key can be read and its
      // permissions are the fault.
      p.unreadable = false;
      return p;
    }
  }
  return {};
}

ConnectionProblem probeTls(const QString& host, int port, const TlsSettings& tls, std::chrono::milliseconds timeout) {
  const QString mode = effectiveMode(tls.mode);
  // Without a host the library takes a local socket, where TLS is never spoken.
  if (!requiresTls(mode) || host.isEmpty() || host.startsWith(QLatin1Char('/'))) return {};
  QElapsedTimer clock;
  clock.start();
  // All waits share one deadline: with a timeout of 5000 ms and 1200 ms gone, the next wait gets
  // 3800. The floor of 1 matters because Qt takes -1 as waiting without limit.
  const auto left = [&] { return static_cast<int>(std::max<qint64>(1, timeout.count() - clock.elapsed())); };

  ConnectionProblem p;
  p.host = host;
  p.port = port;
  QSslSocket socket;
  // libpq connects directly, so an application-wide Qt proxy must not change which server answers.
  socket.setProxy(QNetworkProxy::NoProxy);
  socket.connectToHost(host, static_cast<quint16>(port));
  if (!socket.waitForConnected(left())) return {};
  // The request that opens every TLS session of the protocol: length 8, code 80877103.
  static const char kSslRequest[] = {0, 0, 0, 8, 0x04, static_cast<char>(0xd2), 0x16, 0x2f};
  socket.write(kSslRequest, sizeof kSslRequest);
  while (socket.bytesAvailable() < 1)
    if (!socket.waitForReadyRead(left())) return {};
  // The server answers with a single byte: 'S' to go on with TLS, 'N' to decline. Anything else
  // gives no verdict.
  char answer = 0;
  socket.getChar(&answer);
  if (answer == 'N') {
    p.kind = Kind::TlsNotOffered;
    return p;
  }
  if (answer != 'S') return {};

  const TlsFile root = rootCertOf(tls);
  // Without a root certificate "require" takes any certificate: nothing to check.
  if (!verifies(mode) && !QFileInfo::exists(root.path)) return {};
  if (!usable(QFileInfo(root.path))) return fileProblem(Kind::RootCertMissing, root.path);
  const QList<QSslCertificate> authorities = QSslCertificate::fromPath(root.path, QSsl::Pem);
  // The file was readable, so an empty list means that no PEM certificate was found in it.
  if (authorities.isEmpty()) return fileProblem(Kind::RootCertInvalid, root.path);
  if (!QSslSocket::supportsSsl()) return {};

  QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
  // This replaces Qt's default authorities; otherwise a certificate signed by a public authority
  // could pass although the root file doesn't vouch for it.
  conf.setCaCertificates(authorities);
  conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
  socket.setSslConfiguration(conf);
  socket.setPeerVerifyName(host);
  socket.startClientEncryption();
  // The result is not tested, because the error list below decides. A handshake that times out
  // without certificate errors therefore ends with no problem reported.
  socket.waitForEncrypted(left());

  bool untrusted = false;
  bool outOfDate = false;
  bool otherHost = false;
  QSslCertificate certificate = socket.peerCertificate();
  for (const QSslError& e : socket.sslHandshakeErrors()) {
    // After a failed handshake the socket may hold no peer certificate, so it is taken from an
    // error that carries one.
    if (certificate.isNull()) certificate = e.certificate();
    switch (e.error()) {
      case QSslError::HostNameMismatch:
        otherHost = true;
        break;
      case QSslError::CertificateExpired:
      case QSslError::CertificateNotYetValid:
        outOfDate = true;
        break;
      default:
        // Every error other than a wrong name or date lands here, for example a self-signed
        // certificate or an unknown issuer.
        untrusted = true;
    }
  }
  socket.abort();
  // One problem is reported, in this order: a certificate that is both untrusted and expired is
  // shown as untrusted.
  if (untrusted) {
    p.kind = Kind::CertificateNotTrusted;
    p.file = QDir::toNativeSeparators(root.path);
  } else if (outOfDate) {
    p.kind = Kind::CertificateOutOfDate;
  } else if (otherHost && mode == QLatin1String("verify-full")) {
    // Only verify-full compares host names; in the other modes a mismatch alone leaves the kind at
    // its default.
    p.kind = Kind::CertificateForOtherHost;
    QStringList names;
    const auto alternatives = certificate.subjectAlternativeNames();
    for (auto it = alternatives.cbegin(); it != alternatives.cend(); ++it)
      if (it.key() == QSsl::DnsEntry || it.key() == QSsl::IpAddressEntry) names << it.value();
    // The common name serves only when the certificate lists no DNS or IP alternatives.
    if (names.isEmpty()) names = certificate.subjectInfo(QSslCertificate::CommonName);
    names.removeDuplicates();
    p.certificateNames = names.join(QStringLiteral(", "));
  }
  return p;
}

QString tlsFileText(const ConnectionProblem& p) {
  const QString how = p.unreadable ? QStringLiteral("não pode ser lido") : QStringLiteral("não existe");
  switch (p.kind) {
    case Kind::RootCertMissing:
      // The two-argument arg() fills both places in one pass, so a "%2" inside the path is not
      // replaced by the second text.
      return QStringLiteral("O certificado raiz %1 (sslrootcert) %2.").arg(p.file, how);
    case Kind::RootCertInvalid:
      return QStringLiteral("O arquivo %1 (sslrootcert) não contém certificado.").arg(p.file);
    case Kind::ClientCertMissing:
      return QStringLiteral("O certificado do cliente %1 (sslcert) %2.").arg(p.file, how);
    case Kind::ClientKeyMissing:
      return QStringLiteral("A chave do certificado do cliente %1 (sslkey) %2.").arg(p.file, how);
    case Kind::ClientKeyExposed:
      return QStringLiteral("A chave %1 (sslkey) pode ser lida por outros usuários.").arg(p.file);
    case Kind::TlsNotOffered:
      return QStringLiteral("O servidor %1 não oferece TLS.").arg(p.host);
    case Kind::CertificateNotTrusted:
      return QStringLiteral("O certificado do servidor %1 não é assinado por %2 (sslrootcert).").arg(p.host, p.file);
    case Kind::CertificateOutOfDate:
      return QStringLiteral("O certificado do servidor %1 está fora da validade.").arg(p.host);
    case Kind::CertificateForOtherHost:
      return QStringLiteral("O certificado do servidor é de %1, não de %2.").arg(p.certificateNames, p.host);
    case Kind::None:
      break;
  }
  return {};
}

}  // namespace velorin::db
