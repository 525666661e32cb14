#include "platform/image/photo.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageIOHandler>
#include <QImageReader>
#include <QPointer>
#include <QThreadPool>
#include <QtEndian>

#include <cstring>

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

// The size to read a picture of `whole` pixels (as stored, before its orientation is applied) so
// that, upright, it fills `box` twice over; invalid when the whole picture is no larger.
QSize scaledSizeFor(QSize whole, bool turned, QSize box) {
  if (!whole.isValid() || box.isEmpty()) return {};
  const QSize upright = turned ? whole.transposed() : whole;
  const QSize enough = box * 2;
  if (upright.width() <= enough.width() && upright.height() <= enough.height()) return {};
  const QSize wanted = upright.scaled(enough, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
  return turned ? wanted.transposed() : wanted;
}

QImage readImage(QByteArrayView bytes, const QByteArray& format, QSize box = {}) {
  QByteArray data = QByteArray::fromRawData(bytes.data(), bytes.size());
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, format);
  // Without a format the reader recognises the content; with one it must match.
  reader.setDecideFormatFromContent(format.isEmpty());
  // Upright as the camera saw it: the reader applies the picture's own orientation after
  // decoding, and a size asked for is the stored picture's, before that turn.
  reader.setAutoTransform(true);
  if (!box.isEmpty()) {
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    const QSize scaled = scaledSizeFor(reader.size(), turned, box);
    if (scaled.isValid()) reader.setScaledSize(scaled);
  }
  QImage image = reader.read();
  // The buffer points into memory we do not own: detach before it goes.
  if (!image.isNull()) image.detach();
  return image;
}

quint8 byteAt(QByteArrayView f, qsizetype i) { return static_cast<quint8>(f[i]); }

// Walks a JPEG file's markers from its start: the segments by their lengths, the entropy-coded
// data after each start of scan up to the next marker (stuffed 00 and restart markers belong to
// the data). True once the end-of-image marker is reached. Stray bytes between segments are
// passed over, as decoders pass over them.
bool reachesEndOfImage(QByteArrayView f) {
  const qsizetype n = f.size();
  qsizetype i = 2;  // after the start-of-image marker
  const auto nextFF = [&](qsizetype from) {
    const void* p = from < n ? std::memchr(f.data() + from, 0xFF, static_cast<size_t>(n - from)) : nullptr;
    return p ? static_cast<const char*>(p) - f.data() : n;
  };
  for (;;) {
    i = nextFF(i);
    while (i < n && byteAt(f, i) == 0xFF) ++i;  // fill bytes before a marker
    if (i >= n) return false;
    const quint8 marker = byteAt(f, i++);
    if (marker == 0xD9) return true;
    if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
    if (i + 2 > n) return false;
    const qsizetype length = (qsizetype(byteAt(f, i)) << 8) | byteAt(f, i + 1);
    if (length < 2 || i + length > n) return false;
    i += length;
    if (marker != 0xDA) continue;
    for (;;) {  // the scan's data, up to a marker that is not part of it
      i = nextFF(i);
      if (i + 1 >= n) return false;
      const quint8 next = byteAt(f, i + 1);
      if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
        i += 2;
      } else if (next == 0xFF) {
        ++i;
      } else {
        break;
      }
    }
  }
}

// The size a JPEG file declares in its frame header (SOFn), read from the markers themselves:
// the decoder refuses to tell a size past its own limit (65500 pixels a side). Invalid when the
// header is not reached.
QSize declaredSize(QByteArrayView f) {
  const qsizetype n = f.size();
  qsizetype i = 2;
  while (i + 4 <= n) {
    if (byteAt(f, i) != 0xFF) return {};
    const quint8 marker = byteAt(f, i + 1);
    if (marker == 0xFF) {  // fill byte
      ++i;
      continue;
    }
    const qsizetype length = (qsizetype(byteAt(f, i + 2)) << 8) | byteAt(f, i + 3);
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (i + 9 > n) return {};
      const int height = (int(byteAt(f, i + 5)) << 8) | byteAt(f, i + 6);
      const int width = (int(byteAt(f, i + 7)) << 8) | byteAt(f, i + 8);
      return QSize(width, height);
    }
    if (marker == 0xDA || marker == 0xD9 || length < 2) return {};
    i += 2 + length;
  }
  return {};
}

}  // namespace

qint64 maxPhotoPixels() {
  const qint64 megabytes = QImageReader::allocationLimit() > 0 ? QImageReader::allocationLimit() : 128;
  return megabytes * 1024 * 1024 / 4;
}

JpegCheckResult checkJpegPicture(QByteArrayView file) {
  JpegCheckResult r;
  const bool startsAsJpeg = file.size() >= 3 && byteAt(file, 0) == 0xFF && byteAt(file, 1) == 0xD8 &&
                            byteAt(file, 2) == 0xFF;
  if (!startsAsJpeg) {
    r.problem = JpegCheck::NotJpeg;
    return r;
  }
  QByteArray data = QByteArray::fromRawData(file.data(), file.size());
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "jpeg");
  reader.setDecideFormatFromContent(false);
  r.size = reader.size();
  if (!r.size.isValid()) {
    // A size the decoder will not even report: told as the size it is, not as a damaged file.
    const QSize declared = declaredSize(file);
    if (declared.isValid() && qint64(declared.width()) * declared.height() > maxPhotoPixels()) {
      r.size = declared;
      r.problem = JpegCheck::TooLarge;
    } else {
      r.problem = reachesEndOfImage(file) ? JpegCheck::Undecodable : JpegCheck::Truncated;
    }
  } else if (qint64(r.size.width()) * r.size.height() > maxPhotoPixels()) {
    r.problem = JpegCheck::TooLarge;
  } else if (!reachesEndOfImage(file)) {
    r.problem = JpegCheck::Truncated;
  } else if (decodePhoto(encodePhoto(file.toByteArray())).isNull()) {
    r.problem = JpegCheck::Undecodable;
  }
  return r;
}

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

QImage decodePhoto(QByteArrayView stored, QSize box) {
  if (stored.isEmpty()) return {};
  const PhotoParts parts = splitPhoto(stored);
  if (!parts.kind.isEmpty()) {
    const QByteArray format = parts.kind.toLower().toLatin1();
    if (QImageReader::supportedImageFormats().contains(format)) {
      QImage image = readImage(parts.picture, format, box);
      if (!image.isNull()) return image;
    }
    // A wrong kind text: the picture bytes may still be recognisable.
    QImage image = readImage(parts.picture, {}, box);
    if (!image.isNull()) return image;
  }
  return readImage(stored, {}, box);
}

void decodePhotoInBackground(QByteArray stored, QSize box, QObject* receiver, std::function<void(QImage)> done) {
  QPointer<QObject> alive(receiver);
  QThreadPool::globalInstance()->start([alive, box, stored = std::move(stored), done = std::move(done)] {
    QImage decoded = decodePhoto(stored, box);
    // Handed over on the application's thread, where whether the receiver still lives is known
    // for certain.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [alive, done, decoded = std::move(decoded)] {
          if (alive) done(decoded);
        },
        Qt::QueuedConnection);
  });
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
