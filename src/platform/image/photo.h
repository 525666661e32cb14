#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

class QObject;

namespace velorin::image {

// The stored form of a servant's photo: a 4-byte little-endian length n, n bytes of the
// picture kind's text ("jpeg"), then the picture file's bytes.
struct PhotoParts {
  QString kind;       // as stored, e.g. "jpeg"; empty when the header is absent or unreadable
  QByteArray picture; // the picture file's bytes (the whole column when there is no header)
};

// Splits a stored photo into its kind and picture bytes. A column without a readable header
// (length that does not fit, a kind text that is not a short run of letters and digits) comes
// back whole, with an empty kind.
PhotoParts splitPhoto(QByteArrayView stored);

// Decodes a stored photo, upright: the orientation a camera records in the picture (EXIF, the
// eight turns and mirrors) is applied; the stored bytes stay as the file was. The kind chooses
// the decoder when it names a format Qt reads; otherwise, or when that fails, the whole column is
// decoded by recognising its content. A null image means no photo (empty, NULL or undecodable
// column).
// With a `box`, a larger picture is read no larger than it takes to fill the box sharply (twice
// its size, proportions kept): a camera's twelve megapixels come out at a fraction of the time
// and memory, and the full-size image is never made.
QImage decodePhoto(QByteArrayView stored, QSize box = {});

// Stored photos from this size on take long enough to decode (tens of milliseconds for a
// camera's) that a screen decodes them away from the user-interface thread.
inline constexpr qsizetype kBackgroundDecodeBytes = 256 * 1024;

// Decodes `stored` as decodePhoto(stored, box) on the thread pool and calls `done` with the
// image on the user-interface thread, unless `receiver` is gone by then.
void decodePhotoInBackground(QByteArray stored, QSize box, QObject* receiver, std::function<void(QImage)> done);

// The stored form of a picture file of the given kind ("jpeg").
QByteArray encodePhoto(const QByteArray& pictureFile, const QString& kind = QStringLiteral("jpeg"));

// Whether a file is a whole JPEG picture that decodePhoto shows once it is stored: what a photo
// must be before it is accepted.
enum class JpegCheck {
  Ok,
  NotJpeg,     // another kind of file (a PNG renamed .jpg, a text)
  Truncated,   // the picture stops before its end marker: cut short or damaged
  TooLarge,    // it declares more pixels than the decoder takes (a small file may declare millions)
  Undecodable, // whole, yet the decoder cannot read it
};
struct JpegCheckResult {
  JpegCheck problem = JpegCheck::Ok;
  QSize size;  // the size the picture declares, once its header was read
};
JpegCheckResult checkJpegPicture(QByteArrayView file);
// The most pixels a photo may have: what the image reader's allocation limit lets it decode
// into a 32-bit image.
qint64 maxPhotoPixels();

}  // namespace velorin::image
