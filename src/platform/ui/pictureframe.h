#pragma once

#include "platform/image/photo.h"
#include "platform/ui/binding.h"

#include <QByteArray>
#include <QFrame>
#include <QImage>

namespace velorin::ui {

// A frame that shows a picture stretched to fit it, keeping its proportions, centred.
class PictureFrame : public QFrame {
  Q_OBJECT
 public:
  explicit PictureFrame(QWidget* parent = nullptr);

  const QImage& image() const { return m_image; }
  void setImage(const QImage& image);
  QSize sizeHint() const override { return {120, 150}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage m_image;
};

// A picture frame bound to a bytes field holding a stored photo (see velorin::image). The photo
// is decoded only when the field's bytes change, not at every change of state or row that
// leaves them as they were. A large photo (a camera's, megabytes) is decoded away from the
// user-interface thread, once the record is shown, and only as large as the frame needs: the
// record shows at once with the frame empty, the photo a moment later; a photo replaced
// meanwhile is never shown.
class PictureBinding : public FieldBinding {
  Q_OBJECT
 public:
  // Photos from this size on are decoded in the background.
  static constexpr qsizetype kBackgroundBytes = image::kBackgroundDecodeBytes;

  PictureBinding(DataSource& source, PictureFrame* frame, const QString& field);
  PictureFrame* frame() const { return static_cast<PictureFrame*>(widget()); }
  void load() override;
  // A photo is being decoded in the background; pictureChanged tells when it shows.
  bool isDecoding() const { return m_decoding; }

 Q_SIGNALS:
  void pictureChanged(const QImage& image);  // another photo was decoded (null: none)

 private:
  void show(quint64 turn, const QImage& image);

  QByteArray m_shown;         // the bytes the frame shows
  QByteArrayView m_pending;   // the dataset's bytes of a large photo, until they are copied
  bool m_waiting = false;     // m_pending holds the latest bytes
  quint64 m_turn = 0;         // which decoding is the latest
  bool m_decoding = false;
};

}  // namespace velorin::ui
