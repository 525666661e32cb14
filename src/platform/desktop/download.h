#pragma once

#include "platform/files/fileerror.h"

#include <QString>
#include <QUrl>

namespace velorin::desktop {

struct DownloadOptions {
  QString userAgent;
  // The transfer is given up when no data arrives for this long.
  int stallTimeoutMs = 30000;
  // A resource larger than this is refused: announced larger, it is not fetched at all; found
  // larger on the way, the transfer stops there.
  qint64 maxBytes = kDefaultMaxBytes;
  static constexpr qint64 kDefaultMaxBytes = 256LL * 1024 * 1024;
};

// Copies the resource at `url` into `filePath`, blocking user input until the transfer ends.
// The bytes go to a temporary file beside the target, which replaces the target only when
// the whole resource arrived with a success status: on any failure the target is left as it
// was (absent or the old file). Uses the system's proxy settings and follows redirects that
// do not lower security. Returns false when the address cannot be opened, answers with an
// error status, is larger than options.maxBytes or the transfer breaks off; throws files::FileError
// when the local file cannot be created or written.
bool downloadFile(const QUrl& url, const QString& filePath, const DownloadOptions& options = {});

}  // namespace velorin::desktop
