#pragma once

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
// leaves them as they were.
class PictureBinding : public FieldBinding {
  Q_OBJECT
 public:
  PictureBinding(DataSource& source, PictureFrame* frame, const QString& field);
  PictureFrame* frame() const { return static_cast<PictureFrame*>(widget()); }
  void load() override;

 Q_SIGNALS:
  void pictureChanged(const QImage& image);  // another photo was decoded (null: none)

 private:
  QByteArray m_shown;  // the bytes the frame shows
};

}  // namespace velorin::ui
