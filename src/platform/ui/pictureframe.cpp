#include "platform/ui/pictureframe.h"

#include "platform/image/photo.h"

#include <QPainter>
#include <QTimer>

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
  // The dataset's own bytes while their copy waits: every change that could free them loads
  // again first, so the same place and size are the same photo.
  if (m_waiting ? bytes.data() == m_pending.data() && bytes.size() == m_pending.size()
                : bytes == QByteArrayView(m_shown))
    return;
  const quint64 turn = ++m_turn;
  if (bytes.size() < kBackgroundBytes) {
    m_waiting = false;
    m_shown = bytes.toByteArray();
    show(turn, image::decodePhoto(m_shown));
    return;
  }
  f->setImage({});  // not the previous record's photo meanwhile
  m_decoding = true;
  m_waiting = true;
  m_pending = bytes;
  // Once the record is on the screen: copying and decoding megabytes do not hold up what the user
  // waits for.
  QTimer::singleShot(0, this, [this, turn, box = f->contentsRect().size()] {
    if (turn != m_turn) return;
    m_shown = m_pending.toByteArray();
    m_waiting = false;
    image::decodePhotoInBackground(m_shown, box, this, [this, turn](const QImage& decoded) { show(turn, decoded); });
  });
}

void PictureBinding::show(quint64 turn, const QImage& image) {
  if (turn != m_turn) return;  // another photo came meanwhile
  m_decoding = false;
  if (PictureFrame* f = frame()) f->setImage(image);
  Q_EMIT pictureChanged(image);
}

}  // namespace velorin::ui
