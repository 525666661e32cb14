/*
 * Turns a typed CEP into a web request and the answer into a CepResult. start() reduces the text
 * to digits, builds the address and calls get(), which runs again for a followed redirect. The
 * reply's signals fill m_httpStatus and m_body; replyFinished() then picks the status and ends
 * through finish(). One deadline spans the whole chain, while body, status and size flag start
 * afresh with each request. abort() moves m_generation on, so that a result still queued is
 * dropped.
 */
#include "platform/desktop/ceplookup.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace velorin::desktop {

namespace {

bool isLoopbackHost(const QString& host) {
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
  QHostAddress address;
  return address.setAddress(host) && address.isLoopback();
}

// The system's proxies, except for a loopback service, which no proxy can reach.
class CepProxies : public QNetworkProxyFactory {
 public:
  QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override {
    if (isLoopbackHost(query.peerHostName())) return {QNetworkProxy(QNetworkProxy::NoProxy)};
    return systemProxyForQuery(query);
  }
};

// QChar::isDigit() would also take digits of other scripts, which must not reach the request
// address.
bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// The fourth redirect ends the lookup, so get() runs at most four times per start().
constexpr int kMaxRedirects = 3;

}  // namespace

QString cepDigits(const QString& typed) {
  QString digits;
  for (const QChar c : typed) {
    if (isAsciiDigit(c))
      digits += c;
    else if (!c.isSpace() && c != QLatin1Char('.') && c != QLatin1Char('-'))
      return {};
  }
  return digits.size() == 8 ? digits : QString();
}

QString formatCep(const QString& digits) {
  if (digits.size() != 8 || !std::all_of(digits.begin(), digits.end(), isAsciiDigit)) return digits;
  return digits.left(5) + QLatin1Char('-') + digits.mid(5);
}

bool isAllowedCepServiceUrl(const QUrl& url) {
  if (!url.isValid() || url.isRelative() || url.host().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  return scheme == QLatin1String("https") || (scheme == QLatin1String("http") && isLoopbackHost(url.host()));
}

QUrl cepRequestUrl(const QString& addressTemplate, const QString& digits) {
  QString text = addressTemplate.trimmed();
  if (!text.contains(QLatin1String("%1"))) return {};
  text.replace(QLatin1String("%1"), digits);
  // Strict parsing refuses a template with, say, a blank inside it, which the default mode would
  // repair.
  const QUrl url(text, QUrl::StrictMode);
  return isAllowedCepServiceUrl(url) ? url : QUrl();
}

CepResult parseCepAnswer(const QByteArray& body, const QString& digits) {
  CepResult result;
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(body, &error);
  // The result starts as Malformed, so returning it untouched reports exactly that.
  if (error.error != QJsonParseError::NoError || !document.isObject()) return result;
  const QJsonObject answer = document.object();

  // "erro": false is no refusal: reading goes on to the address fields.
  const QJsonValue unknown = answer.value(QLatin1String("erro"));
  if ((unknown.isBool() && unknown.toBool()) ||
      (unknown.isString() && unknown.toString().trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)) {
    result.status = CepResult::Status::NotFound;
    return result;
  }

  bool anyText = false;
  bool wrongType = false;
  // A missing or null key just leaves its field empty, but {"uf": 35} makes the whole answer
  // Malformed.
  const auto text = [&](const char* key) {
    const QJsonValue v = answer.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) return QString();
    if (!v.isString()) {
      wrongType = true;
      return QString();
    }
    anyText = true;
    // A control character (a NUL) in an answer is no part of an address: it would cut the text
    // where it is stored.
    QString t = v.toString();
    // Tabs and line breaks are kept here so that simplified() makes them one blank: "Rua\tA"
    // becomes "Rua A", not "RuaA".
    t.removeIf([](QChar c) { return c.category() == QChar::Other_Control && !c.isSpace(); });
    return t.simplified();
  };
  result.address.cep = text("cep");
  result.address.street = text("logradouro");
  result.address.district = text("bairro");
  result.address.city = text("localidade");
  result.address.state = text("uf");
  // An answer about another CEP (a confused mirror) must not fill this one's address.
  if (wrongType || !anyText || (!result.address.cep.isEmpty() && cepDigits(result.address.cep) != digits)) {
    result.address = {};
    return result;
  }
  result.status = CepResult::Status::Found;
  return result;
}

CepLookup::CepLookup(QString addressTemplate, CepLookupOptions options, QObject* parent)
    : QObject(parent),
      m_template(std::move(addressTemplate)),
      m_options(std::move(options)),
      m_manager(new QNetworkAccessManager(this)),
      m_deadline(new QTimer(this)) {
  m_manager->setProxyFactory(new CepProxies);  // the manager owns it
  m_deadline->setSingleShot(true);
  connect(m_deadline, &QTimer::timeout, this, [this] {
    // Set before abort(), because replyFinished() runs inside that call and reads the flag to tell
    // a timeout from a lost network.
    m_timedOut = true;
    if (m_reply) m_reply->abort();  // finishes the reply at once
  });
}

CepLookup::~CepLookup() { abort(); }

void CepLookup::start(const QString& typedCep) {
  abort();
  // Set after abort(), which clears it, and before finishLater(), whose queued call does nothing
  // unless it is true.
  m_running = true;
  m_digits = cepDigits(typedCep);
  if (m_digits.isEmpty()) return finishLater({.status = CepResult::Status::InvalidCep});
  const QUrl url = cepRequestUrl(m_template, m_digits);
  if (!url.isValid()) return finishLater({.status = CepResult::Status::AddressRefused});

  m_redirectRefused = m_tooManyRedirects = false;
  m_redirects = 0;
  m_timedOut = false;
  get(url);
  // Started here and not in get(), so redirects share the limit: of 5000 ms, a first request that
  // takes 3000 leaves 2000 for the next.
  m_deadline->start(m_options.timeoutMs);
}

void CepLookup::get(const QUrl& url) {
  QNetworkRequest request(url);
  // Redirects are followed here, one reply each, so that each is checked against the same rule as
  // the configured address and counted whatever the connection does in between.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  request.setRawHeader("Accept", "application/json");
  // A compressed answer could swell past the limit before it is counted.
  request.setRawHeader("Accept-Encoding", "identity");
  if (!m_options.userAgent.isEmpty()) request.setHeader(QNetworkRequest::UserAgentHeader, m_options.userAgent);

  // What a redirect's own answer left behind must not mix with the next reply.
  m_body.clear();
  m_httpStatus = 0;
  m_tooLarge = false;
  m_reply = m_manager->get(request);
  // One byte above the limit, so that an oversized body can still show itself: with 65536 allowed,
  // the 65537th byte trips the check in readAnswer().
  m_reply->setReadBufferSize(m_options.maxAnswerBytes + 1);
  connect(m_reply, &QNetworkReply::metaDataChanged, this, &CepLookup::readHeaders);
  connect(m_reply, &QNetworkReply::readyRead, this, &CepLookup::readAnswer);
  connect(m_reply, &QNetworkReply::finished, this, &CepLookup::replyFinished);
}

void CepLookup::abort() {
  ++m_generation;
  m_running = false;
  m_deadline->stop();
  dropReply();
}

void CepLookup::finishLater(CepResult result) {
  // The zero timer waits for the event loop, so start() has returned before finished() is emitted;
  // with `this` as context the call dies with the object.
  QTimer::singleShot(0, this, [this, result = std::move(result), generation = m_generation] {
    if (generation == m_generation && m_running) finish(result);
  });
}

void CepLookup::finish(const CepResult& result) {
  m_deadline->stop();
  // The reply is dropped and m_running cleared before the signal, so a slot that calls start()
  // again finds the object idle.
  dropReply();
  m_running = false;
  Q_EMIT finished(result);
}

void CepLookup::readHeaders() {
  const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (status.isValid()) m_httpStatus = status.toInt();
  // A body announced too large is not worth waiting for.
  const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
  if (length.isValid() && length.toLongLong() > m_options.maxAnswerBytes) {
    m_tooLarge = true;
    m_reply->abort();
  }
}

void CepLookup::readAnswer() {
  // m_reply is tested on every pass because the abort() below runs replyFinished(), which drops
  // the reply.
  while (m_reply && !m_tooLarge && m_reply->bytesAvailable() > 0) {
    // Reads what is left of the limit plus one byte: with 65536 allowed and 60000 held, at most
    // 5537, so m_body never exceeds the limit by more than one.
    m_body += m_reply->read(m_options.maxAnswerBytes - m_body.size() + 1);
    if (m_body.size() > m_options.maxAnswerBytes) {
      m_tooLarge = true;
      m_reply->abort();
    }
  }
}

void CepLookup::replyFinished() {
  if (!m_reply) return;
  const QNetworkReply::NetworkError error = m_reply->error();
  // Takes the bytes still buffered; after a network error the body is never parsed, so they are
  // left.
  if (error == QNetworkReply::NoError) readAnswer();

  const QVariant target = m_reply->attribute(QNetworkRequest::RedirectionTargetAttribute);
  if (!m_timedOut && m_httpStatus >= 300 && m_httpStatus < 400 && target.isValid()) {
    // A relative target such as "/ws/1" is resolved against the address that sent it, before the
    // rule is applied.
    const QUrl next = m_reply->url().resolved(target.toUrl());
    if (++m_redirects > kMaxRedirects)
      m_tooManyRedirects = true;
    else if (!isAllowedCepServiceUrl(next))
      m_redirectRefused = true;
    else {
      // Must come before get(), which overwrites m_reply.
      dropReply();
      return get(next);
    }
  }

  CepResult result;
  result.httpStatus = m_httpStatus;
  using Status = CepResult::Status;
  // The order matters where several cases hold: a refused redirect also has a 3xx status and would
  // otherwise count as HttpError, and a 404 with an oversized body stays an HttpError.
  if (m_redirectRefused)
    result.status = Status::RedirectRefused;
  else if (m_tooManyRedirects)
    result.status = Status::TooManyRedirects;
  else if (m_httpStatus >= 100 && m_httpStatus < 200)
    // Ended before a final status came (the connection closed under a follow-up request): no
    // answer, not an error answer.
    result.status = Status::NoNetwork;
  else if (m_httpStatus != 0 && (m_httpStatus < 200 || m_httpStatus >= 300))
    result.status = Status::HttpError;
  else if (m_tooLarge)
    result.status = Status::TooLarge;
  else if (m_timedOut || error == QNetworkReply::TimeoutError)
    result.status = Status::Timeout;
  else if (error != QNetworkReply::NoError)
    result.status = Status::NoNetwork;
  else {
    result = parseCepAnswer(m_body, m_digits);
    // The parser returned a fresh result, so the status is set again.
    result.httpStatus = m_httpStatus;
  }
  finish(result);
}

void CepLookup::dropReply() {
  if (!m_reply) return;
  // m_reply is cleared and the signals disconnected before abort(), or its finished() would enter
  // replyFinished() again. deleteLater() is needed because this can run inside a slot of the same
  // reply.
  QNetworkReply* reply = m_reply;
  m_reply = nullptr;
  reply->disconnect(this);
  reply->abort();
  reply->deleteLater();
}

}  // namespace velorin::desktop
