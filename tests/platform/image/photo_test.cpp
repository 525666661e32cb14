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

}  // namespace
}  // namespace velorin::image
