#include "platform/image/photo.h"

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>

namespace velorin::image {
namespace {

// A kind text is a file extension: a few ASCII letters or digits.
constexpr quint32 kMaxKindLength = 16;

bool isKindText(QByteArrayView text) {
  if (text.isEmpty()) return false;
  for (char c : text) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!ok) return false;
  }
  return true;
}

QImage readImage(QByteArrayView bytes, const QByteArray& format) {
  QByteArray data = QByteArray::fromRawData(bytes.data(), bytes.size());
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, format);
  // Without a format the reader recognises the content; with one it must match.
  reader.setDecideFormatFromContent(format.isEmpty());
  QImage image = reader.read();
  // The buffer points into memory we do not own: detach before it goes.
  if (!image.isNull()) image.detach();
  return image;
}

}  // namespace

PhotoParts splitPhoto(QByteArrayView stored) {
  PhotoParts parts;
  if (stored.size() >= 4) {
    const quint32 n = qFromLittleEndian<quint32>(stored.data());
    if (n > 0 && n <= kMaxKindLength && 4 + qsizetype(n) <= stored.size()) {
      const QByteArrayView kind = stored.sliced(4, n);
      if (isKindText(kind)) {
        parts.kind = QString::fromLatin1(kind.data(), kind.size());
        parts.picture = stored.sliced(4 + n).toByteArray();
        return parts;
      }
    }
  }
  parts.picture = stored.toByteArray();
  return parts;
}

QImage decodePhoto(QByteArrayView stored) {
  if (stored.isEmpty()) return {};
  const PhotoParts parts = splitPhoto(stored);
  if (!parts.kind.isEmpty()) {
    const QByteArray format = parts.kind.toLower().toLatin1();
    if (QImageReader::supportedImageFormats().contains(format)) {
      QImage image = readImage(parts.picture, format);
      if (!image.isNull()) return image;
    }
    // A wrong kind text: the picture bytes may still be recognisable.
    QImage image = readImage(parts.picture, {});
    if (!image.isNull()) return image;
  }
  return readImage(stored, {});
}

QByteArray encodePhoto(const QByteArray& pictureFile, const QString& kind) {
  const QByteArray kindText = kind.toLatin1();
  QByteArray out(4, '\0');
  qToLittleEndian<quint32>(static_cast<quint32>(kindText.size()), out.data());
  out += kindText;
  out += pictureFile;
  return out;
}

}  // namespace velorin::image
