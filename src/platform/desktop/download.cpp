/*
 * Fetches a URL into a local file, holding the caller in a nested event loop until the reply ends.
 * The reply's signals run lambdas over shared locals: one gives up on an announced length above
 * the limit, the other appends chunks to an AtomicFile. The outcome is settled after the loop: a
 * file error is thrown, a failed transfer cancels the file, and a complete one is committed.
 */
#include "platform/desktop/download.h"

#include "platform/files/wholefile.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>
#include <optional>

namespace velorin::desktop {

namespace {

class SystemProxies : public QNetworkProxyFactory {
 public:
  QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override {
    return systemProxyForQuery(query);
  }
};

}  // namespace

bool downloadFile(const QUrl& url, const QString& filePath, const DownloadOptions& options) {
  if (!url.isValid() || url.isRelative()) return false;

  QNetworkAccessManager manager;
  manager.setProxyFactory(new SystemProxies);  // the manager owns it
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  // Limits the time without progress, not the whole download: a slow transfer goes on while bytes
  // keep coming.
  request.setTransferTimeout(options.stallTimeoutMs);
  if (!options.userAgent.isEmpty()) request.setHeader(QNetworkRequest::UserAgentHeader, options.userAgent);

  // Declared after the manager, so it is destroyed first.
  std::unique_ptr<QNetworkReply> reply(manager.get(request));
  files::AtomicFile file(filePath);
  std::optional<files::FileError> fileError;
  bool statusOk = false;
  bool tooLarge = false;
  qint64 received = 0;

  auto httpStatusOk = [&] {
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Non-HTTP schemes carry no status.
    return !status.isValid() || (status.toInt() >= 200 && status.toInt() < 300);
  };
  // The local file is created once the resource answered; each chunk is appended as it comes.
  // A failure of the file is kept for after the event loop, which no exception may cross.
  auto store = [&] {
    if (fileError) return;
    try {
      if (!file.isOpen()) {
        // Judged before the file is opened, so the body of a 404 is never stored.
        statusOk = httpStatusOk();
        if (!statusOk) return;
        file.open();
      }
      if (!statusOk || tooLarge) return;
      const QByteArray chunk = reply->readAll();
      // Real bytes are counted too, as the announced length may be missing.
      received += chunk.size();
      if (received > options.maxBytes) {
        tooLarge = true;
        reply->abort();
        return;
      }
      file.write(chunk);
    } catch (const files::FileError& e) {
      fileError = e;
      reply->abort();
    }
  };
  // A resource announced larger than allowed is not fetched at all.
  auto checkAnnounced = [&] {
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > options.maxBytes) {
      tooLarge = true;
      reply->abort();
    }
  };

  QEventLoop loop;
  QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, checkAnnounced);
  QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, store);
  QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
  // A reply already finished would never quit the loop.
  if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);

  const bool transferred = reply->error() == QNetworkReply::NoError && !tooLarge;
  // Takes the last bytes and creates the file for an empty body, which brings no readyRead(). It
  // can still set tooLarge, hence the second test below.
  if (transferred) store();
  if (fileError) throw *fileError;
  if (!transferred || !statusOk || tooLarge) {
    file.cancel();
    return false;
  }
  file.commit();
  return true;
}

}  // namespace velorin::desktop
