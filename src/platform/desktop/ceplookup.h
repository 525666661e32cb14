#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace velorin::desktop {

// The eight digits of a typed CEP ("01001-000", "01001000", " 01.001-000 "); empty when the
// text holds anything but digits, blanks, dots and dashes, or not exactly eight digits.
QString cepDigits(const QString& typed);
// Eight digits as shown on screen: "01001000" gives "01001-000". Other texts come back as given.
QString formatCep(const QString& digits);

// True for an https address, or an http one whose host is a loopback address (a test server or
// a local mirror): nothing else may carry the lookup.
bool isAllowedCepServiceUrl(const QUrl& url);
// The address asked for `digits`: the template with every "%1" replaced by them. An invalid QUrl
// when the template lacks "%1" or the address is not allowed.
QUrl cepRequestUrl(const QString& addressTemplate, const QString& digits);

// What the service said of the place, each text as it came, blanks collapsed and control
// characters dropped; empty when absent.
struct CepAddress {
  QString cep{};
  QString street{};    // logradouro
  QString district{};  // bairro
  QString city{};      // localidade
  QString state{};     // uf
};

struct CepResult {
  enum class Status {
    Found,           // `address` holds the answer
    NotFound,        // the service does not know the CEP
    InvalidCep,      // the typed text is not eight digits: nothing was asked
    AddressRefused,  // the service address set is not allowed: nothing was asked
    RedirectRefused,   // the service sent the lookup on to an address that is not allowed (plain http)
    TooManyRedirects,  // the service kept sending the lookup on (a redirect loop)
    Timeout,         // no whole answer within the time limit
    NoNetwork,       // the service could not be reached
    HttpError,       // an error status (`httpStatus`)
    Malformed,       // an answer that is not the service's JSON, or one for another CEP
    TooLarge,        // an answer above the size limit, given up without reading it all
  };
  Status status = Status::Malformed;
  int httpStatus = 0;  // the HTTP status, when one came
  CepAddress address{};
  bool found() const { return status == Status::Found; }
};

// Reads a service answer for `digits`: {"cep","logradouro","bairro","localidade","uf"}, or
// {"erro": true} (also "true" as a string) for an unknown CEP.
CepResult parseCepAnswer(const QByteArray& body, const QString& digits);

struct CepLookupOptions {
  int timeoutMs = 5000;             // for the whole lookup, from start to the last byte
  qint64 maxAnswerBytes = 64 * 1024;
  QString userAgent{};
};

// One CEP lookup at a time over Qt Network, without blocking the event loop: start() returns at
// once and finished() follows exactly once per start, never from inside start() (also when
// nothing could be asked). Destroying the object, or abort(), gives the lookup up silently.
class CepLookup : public QObject {
  Q_OBJECT
 public:
  explicit CepLookup(QString addressTemplate, CepLookupOptions options = {}, QObject* parent = nullptr);
  ~CepLookup() override;

  // Looks the typed CEP up; a lookup still running is given up first.
  void start(const QString& typedCep);
  void abort();
  bool isRunning() const { return m_running; }

 Q_SIGNALS:
  void finished(const velorin::desktop::CepResult& result);

 private:
  void get(const QUrl& url);
  void finishLater(CepResult result);
  void finish(const CepResult& result);
  void readHeaders();
  void readAnswer();
  void replyFinished();
  void dropReply();

  QString m_template;
  CepLookupOptions m_options;
  QNetworkAccessManager* m_manager;
  QTimer* m_deadline;
  QPointer<QNetworkReply> m_reply;
  QString m_digits;
  QByteArray m_body;
  int m_httpStatus = 0;
  bool m_running = false;
  bool m_timedOut = false;
  bool m_tooLarge = false;
  bool m_redirectRefused = false;
  bool m_tooManyRedirects = false;
  int m_redirects = 0;
  quint64 m_generation = 0;  // tells a queued result of a lookup given up from the current one
};

}  // namespace velorin::desktop
