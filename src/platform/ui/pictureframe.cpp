#include "platform/ui/pictureframe.h"

#include "platform/image/photo.h"

#include <QPainter>

namespace velorin::ui {

PictureFrame::PictureFrame(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void PictureFrame::setImage(const QImage& image) {
  m_image = image;
  update();
}

void PictureFrame::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  if (m_image.isNull()) return;
  const QRect area = contentsRect();
  const QSize size = m_image.size().scaled(area.size(), Qt::KeepAspectRatio);
  QRect target(QPoint(0, 0), size);
  target.moveCenter(area.center());
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(target, m_image);
}

PictureBinding::PictureBinding(DataSource& source, PictureFrame* frame, const QString& field)
    : FieldBinding(source, frame, field) {}

void PictureBinding::load() {
  PictureFrame* f = frame();
  const db::Dataset* ds = dataset();
  if (!f) return;
  const QByteArrayView bytes = ds && ds->isOpen() && ds->hasField(field()) ? ds->rawBytes(field()) : QByteArrayView();
  if (bytes == QByteArrayView(m_shown)) return;
  m_shown = bytes.toByteArray();
  f->setImage(image::decodePhoto(bytes));
  Q_EMIT pictureChanged(f->image());
}

}  // namespace velorin::ui
