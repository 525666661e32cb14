// The stored photo layout of servidores.imagem and its decoding.
#include "platform/image/photo.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

namespace velorin::image {
namespace {

QByteArray pictureFile(const char* format, QSize size = {40, 30}) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(QColor(30, 120, 200));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&buffer, format));
  return bytes;
}

TEST(Photo, stored_layout_starts_with_length_and_kind) {
  const QByteArray jpeg = pictureFile("JPEG");
  const QByteArray stored = encodePhoto(jpeg);
  EXPECT_EQ(stored.left(8), QByteArray("\x04\x00\x00\x00jpeg", 8));
  EXPECT_EQ(stored.mid(8), jpeg);
  const PhotoParts parts = splitPhoto(stored);
  EXPECT_EQ(parts.kind, QStringLiteral("jpeg"));
  EXPECT_EQ(parts.picture, jpeg);
}

struct DecodeCase {
  const char* name;
  std::function<QByteArray()> stored;
  bool decodes;
};
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class PhotoDecoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(PhotoDecoding, yields_a_picture_or_nothing) {
  const QImage image = decodePhoto(GetParam().stored());
  EXPECT_EQ(!image.isNull(), GetParam().decodes);
  if (GetParam().decodes) {
    EXPECT_EQ(image.size(), QSize(40, 30));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Photo, PhotoDecoding,
    ::testing::Values(
        DecodeCase{"stored_jpeg", [] { return encodePhoto(pictureFile("JPEG")); }, true},
        DecodeCase{"bare_jpeg_without_header", [] { return pictureFile("JPEG"); }, true},
        DecodeCase{"bare_png_without_header", [] { return pictureFile("PNG"); }, true},
        DecodeCase{"png_stored_under_kind_jpeg", [] { return encodePhoto(pictureFile("PNG"), QStringLiteral("jpeg")); }, true},
        DecodeCase{"unknown_kind_text", [] { return encodePhoto(pictureFile("JPEG"), QStringLiteral("xyz")); }, true},
        DecodeCase{"empty_column", [] { return QByteArray(); }, false},
        DecodeCase{"header_only", [] { return encodePhoto({}); }, false},
        DecodeCase{"length_past_the_end", [] { return QByteArray("\xff\xff\xff\x7fjpeg", 8); }, false},
        DecodeCase{"truncated_jpeg", [] { return encodePhoto(pictureFile("JPEG").left(20)); }, false},
        DecodeCase{"garbage", [] { return QByteArray(300, '\x5a'); }, false}),
    [](const auto& tc) { return std::string(tc.param.name); });

// ---- Orientation -------------------------------------------------------------------------------

// An upright picture whose four quarters tell every turn and mirror apart.
constexpr int kW = 160, kH = 80;
const QRgb kQuarters[2][2] = {{qRgb(220, 20, 20), qRgb(20, 200, 20)},    // top: red, green
                              {qRgb(20, 20, 220), qRgb(240, 240, 20)}};  // bottom: blue, yellow

QRgb upright(int x, int y) { return kQuarters[y >= kH / 2][x >= kW / 2]; }

// The pixels a camera stores for the upright picture when it records `orientation` (EXIF 0x0112):
// stored pixel (x, y) is the upright one the tag sends it to.
QImage storedFor(int orientation) {
  const bool turned = orientation >= 5;
  QImage s(turned ? QSize(kH, kW) : QSize(kW, kH), QImage::Format_RGB32);
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x) {
      QPoint u;
      switch (orientation) {
        case 1: u = {x, y}; break;
        case 2: u = {kW - 1 - x, y}; break;
        case 3: u = {kW - 1 - x, kH - 1 - y}; break;
        case 4: u = {x, kH - 1 - y}; break;
        case 5: u = {y, x}; break;
        case 6: u = {kW - 1 - y, x}; break;
        case 7: u = {kW - 1 - y, kH - 1 - x}; break;
        case 8: u = {y, kH - 1 - x}; break;
      }
      s.setPixel(x, y, upright(u.x(), u.y()));
    }
  return s;
}

// A JPEG file with an EXIF block (little-endian TIFF, one IFD entry) recording `orientation`.
QByteArray jpegTagged(int orientation, bool bigEndian = false) {
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(storedFor(orientation).save(&buffer, "JPEG", 95));
  QByteArray tiff;
  const auto u16 = [&](int v) {
    tiff.append(char(bigEndian ? v >> 8 : v & 0xFF));
    tiff.append(char(bigEndian ? v & 0xFF : v >> 8));
  };
  const auto u32 = [&](quint32 v) {
    for (int i = 0; i < 4; ++i) tiff.append(char((v >> (8 * (bigEndian ? 3 - i : i))) & 0xFF));
  };
  tiff += bigEndian ? QByteArray("MM", 2) : QByteArray("II", 2);
  u16(42);
  u32(8);
  u16(1);       // one entry
  u16(0x0112);  // Orientation
  u16(3);       // SHORT
  u32(1);
  u16(orientation);
  u16(0);
  u32(0);  // no next IFD
  const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
  QByteArray app1("\xFF\xE1", 2);
  app1.append(char((body.size() + 2) >> 8));
  app1.append(char((body.size() + 2) & 0xFF));
  return jpeg.left(2) + app1 + body + jpeg.mid(2);
}

// Whether each quarter of `image` shows its upright colour (JPEG shifts colours a little).
::testing::AssertionResult isUpright(const QImage& image) {
  if (image.isNull()) return ::testing::AssertionFailure() << "no image";
  if (image.width() <= image.height()) return ::testing::AssertionFailure() << "lying on its side";
  for (int qy = 0; qy < 2; ++qy)
    for (int qx = 0; qx < 2; ++qx) {
      const QColor got = image.pixelColor(image.width() * (1 + 2 * qx) / 4, image.height() * (1 + 2 * qy) / 4);
      const QColor want(kQuarters[qy][qx]);
      if (std::abs(got.red() - want.red()) > 40 || std::abs(got.green() - want.green()) > 40 ||
          std::abs(got.blue() - want.blue()) > 40)
        return ::testing::AssertionFailure() << "quarter (" << qx << "," << qy << ") is " << got.name().toStdString()
                                             << ", not " << want.name().toStdString();
    }
  return ::testing::AssertionSuccess();
}

struct OrientationCase {
  const char* name;
  int orientation;
};
void PrintTo(const OrientationCase& c, std::ostream* os) { *os << c.name; }

class PhotoOrientation : public ::testing::TestWithParam<OrientationCase> {};

TEST_P(PhotoOrientation, shows_upright_whole_and_read_for_a_frame) {
  const int o = GetParam().orientation;
  const QByteArray file = jpegTagged(o);
  const QByteArray stored = encodePhoto(file);
  const QImage whole = decodePhoto(stored);
  EXPECT_EQ(whole.size(), QSize(kW, kH));
  EXPECT_TRUE(isUpright(whole));
  // Read for a 20x20 frame: no more than twice the frame either way, the upright proportions.
  const QImage framed = decodePhoto(stored, QSize(20, 20));
  EXPECT_EQ(framed.size(), QSize(40, 20));
  EXPECT_TRUE(isUpright(framed));
  // Without the stored header, and with a big-endian EXIF block, the same.
  EXPECT_TRUE(isUpright(decodePhoto(file)));
  EXPECT_TRUE(isUpright(decodePhoto(encodePhoto(jpegTagged(o, true)), QSize(30, 30))));
  // The stored bytes stay as the file was.
  EXPECT_EQ(splitPhoto(stored).picture, file);
}

INSTANTIATE_TEST_SUITE_P(Photo, PhotoOrientation,
                         ::testing::Values(OrientationCase{"upright_1", 1}, OrientationCase{"mirrored_2", 2},
                                           OrientationCase{"upside_down_3", 3}, OrientationCase{"mirrored_upside_down_4", 4},
                                           OrientationCase{"transposed_5", 5}, OrientationCase{"turned_right_6", 6},
                                           OrientationCase{"transverse_7", 7}, OrientationCase{"turned_left_8", 8}),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST(Photo, a_picture_no_larger_than_the_frame_needs_is_read_whole) {
  const QByteArray stored = encodePhoto(jpegTagged(6));
  // Upright 160x80; a 100x50 frame needs up to 200x100: nothing to scale down.
  EXPECT_EQ(decodePhoto(stored, QSize(100, 50)).size(), QSize(kW, kH));
  // A frame of one pixel still gets a picture.
  EXPECT_FALSE(decodePhoto(stored, QSize(1, 1)).isNull());
}

}  // namespace
}  // namespace velorin::image
