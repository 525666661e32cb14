#include "platform/desktop/download.h"

#include <QDir>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>

#include <memory>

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
  request.setTransferTimeout(options.stallTimeoutMs);
  if (!options.userAgent.isEmpty()) request.setHeader(QNetworkRequest::UserAgentHeader, options.userAgent);

  std::unique_ptr<QNetworkReply> reply(manager.get(request));
  QSaveFile file(filePath);
  QString fileError;
  bool statusOk = false;
  bool tooLarge = false;
  qint64 received = 0;

  auto httpStatusOk = [&] {
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Non-HTTP schemes carry no status.
    return !status.isValid() || (status.toInt() >= 200 && status.toInt() < 300);
  };
  // The local file is created once the resource answered; each chunk is appended as it comes.
  auto store = [&] {
    if (!fileError.isEmpty()) return;
    if (!file.isOpen()) {
      statusOk = httpStatusOk();
      if (!statusOk) return;
      if (!file.open(QIODevice::WriteOnly)) {
        fileError = file.errorString();
        reply->abort();
        return;
      }
    }
    if (!statusOk || tooLarge) return;
    const QByteArray chunk = reply->readAll();
    received += chunk.size();
    if (received > options.maxBytes) {
      tooLarge = true;
      reply->abort();
      return;
    }
    if (!chunk.isEmpty() && file.write(chunk) != chunk.size()) {
      fileError = file.errorString();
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
  if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);

  const bool transferred = reply->error() == QNetworkReply::NoError && !tooLarge;
  if (transferred) store();
  const auto failWith = [&](const QString& why) -> bool {
    file.cancelWriting();
    throw FileError(QStringLiteral("Não foi possível gravar o arquivo %1: %2")
                        .arg(QDir::toNativeSeparators(filePath), why));
  };
  if (!fileError.isEmpty()) return failWith(fileError);
  if (!transferred || !statusOk || tooLarge) {
    file.cancelWriting();
    return false;
  }
  if (!file.commit()) return failWith(file.errorString());
  return true;
}

}  // namespace velorin::desktop
