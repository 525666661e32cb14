// The photo frame bound to `servidores.imagem`: a phone's photo tagged with its EXIF orientation
// shows upright, small ones decoded at once and large ones away from the screen at the frame's
// size.
#include "platform/db/dataset.h"
#include "platform/image/photo.h"
#include "platform/ui/binding.h"
#include "platform/ui/fieldform.h"
#include "platform/ui/pictureframe.h"
#include "support/modal_helper.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QVBoxLayout>
#include <QWidget>

namespace {

using namespace velorin;
using db::Dataset;
using db::Param;
using ui::FieldKind;

// An upright portrait photo, red above and blue below, with a little grain; `w` x `h` upright.
QImage upright(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  quint32 grain = 777;
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const int g = int((grain = grain * 1664525u + 1013904223u) >> 27);  // 0..31
      line[x] = y < h / 2 ? qRgb(224 + g, g, g) : qRgb(g, g, 224 + g);
    }
  }
  return img;
}

// The stored pixels of `u` for the EXIF orientation `o`, and the JPEG file with that tag.
QByteArray phoneJpeg(const QImage& u, int o) {
  const int W = u.width(), H = u.height();
  QImage s(o >= 5 ? QSize(H, W) : QSize(W, H), QImage::Format_RGB32);
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x) {
      QPoint p;
      switch (o) {
        case 3: p = {W - 1 - x, H - 1 - y}; break;
        case 6: p = {W - 1 - y, x}; break;
        case 7: p = {W - 1 - y, H - 1 - x}; break;
        case 8: p = {y, H - 1 - x}; break;
        default: p = {x, y}; break;
      }
      s.setPixel(x, y, u.pixel(p));
    }
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(s.save(&buffer, "JPEG", 90));
  // APP1 "Exif", a little-endian TIFF block with one entry: Orientation (0x0112), SHORT.
  QByteArray exif("\xFF\xE1\x00\x22" "Exif\0\0" "II\x2A\x00\x08\x00\x00\x00" "\x01\x00" "\x12\x01\x03\x00\x01\x00\x00\x00"
                  "\x00\x00\x00\x00" "\x00\x00\x00\x00",
                  36);
  exif[28] = char(o);
  return jpeg.left(2) + exif + jpeg.mid(2);
}

struct Case {
  const char* name;
  int orientation;
  QSize upright;
  bool background;  // large enough to be decoded away from the screen
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class PhotoFrame : public test::DbTest, public ::testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    ds = std::make_unique<Dataset>(*session);
    source = std::make_unique<ui::DataSource>(*ds);
    form = new ui::FieldForm(*source);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(form->grid({{.caption = "Foto", .column = "imagem", .kind = FieldKind::Picture}}));
    window.resize(300, 400);
    window.show();
  }
  void TearDown() override {
    source.reset();
    ds.reset();
    DbTest::TearDown();
  }

  QWidget window;
  std::unique_ptr<Dataset> ds;
  std::unique_ptr<ui::DataSource> source;
  ui::FieldForm* form = nullptr;
};

TEST_P(PhotoFrame, a_phone_photo_shows_upright) {
  const Case& c = GetParam();
  const QByteArray stored = image::encodePhoto(phoneJpeg(upright(c.upright.width(), c.upright.height()), c.orientation));
  ASSERT_EQ(stored.size() >= ui::PictureBinding::kBackgroundBytes, c.background) << "precondition: " << stored.size();
  const int codigo = scalar(QStringLiteral("insert into servidores (nome, imagem) values ('Ana', :i) returning codigo"),
                            {{"i", Param::bytes(stored)}})
                         .toInt();
  auto* binding = form->binding<ui::PictureBinding>(QStringLiteral("imagem"));
  ASSERT_NE(binding, nullptr);
  ds->setSql(QStringLiteral("select * from servidores where codigo =:cd"));
  ds->setParam(QStringLiteral("cd"), Param::integer(codigo));
  ds->open();
  ASSERT_TRUE(test::waitFor([&] { return !binding->isDecoding(); }));

  const QImage kept = binding->frame()->image();
  ASSERT_FALSE(kept.isNull());
  EXPECT_LT(kept.width(), kept.height()) << "standing, not lying on its side";
  EXPECT_NEAR(kept.width() * 4.0 / 3.0, kept.height(), 2.0);
  if (c.background) {
    const QSize frame = binding->frame()->contentsRect().size();
    EXPECT_TRUE(kept.width() <= frame.width() * 2 && kept.height() <= frame.height() * 2)
        << kept.width() << "x" << kept.height() << " for a frame of " << frame.width() << "x" << frame.height();
  }
  // As the clerk sees it: red in the upper part of the frame, blue in the lower.
  const QRect area = binding->frame()->contentsRect();
  const int shownHeight = kept.size().scaled(area.size(), Qt::KeepAspectRatio).height();
  const QImage seen = binding->frame()->grab().toImage();
  const QColor above = seen.pixelColor(area.center() - QPoint(0, shownHeight / 4));
  const QColor below = seen.pixelColor(area.center() + QPoint(0, shownHeight / 4));
  EXPECT_TRUE(above.red() > 180 && above.blue() < 80) << above.name().toStdString();
  EXPECT_TRUE(below.blue() > 180 && below.red() < 80) << below.name().toStdString();
  // The stored bytes stay as they were.
  EXPECT_EQ(scalar(QStringLiteral("select imagem from servidores where codigo = :c"), {{"c", Param::integer(codigo)}})
                .toByteArray(),
            stored);
}

INSTANTIATE_TEST_SUITE_P(
    Orientations, PhotoFrame,
    ::testing::Values(Case{"small_turned_right_6", 6, {60, 80}, false}, Case{"small_turned_left_8", 8, {60, 80}, false},
                      Case{"small_upside_down_3", 3, {60, 80}, false},
                      Case{"camera_turned_right_6", 6, {1500, 2000}, true},
                      Case{"camera_turned_left_8", 8, {1500, 2000}, true},
                      Case{"camera_transverse_7", 7, {1500, 2000}, true}),
    [](const auto& c) { return std::string(c.param.name); });

}  // namespace
