#include "platform/ui/pictureframe.h"

#include "platform/image/photo.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QPainter>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

namespace velorin::ui {

namespace {

// A stored photo decoded no larger than it takes to fill `box` sharply (twice its size): a
// camera's twelve megapixels are read at an eighth of their size, in a fraction of the time and
// memory. The whole picture when it is no larger, or when it cannot be read scaled.
QImage decodeFor(const QByteArray& stored, QSize box) {
  const image::PhotoParts parts = image::splitPhoto(stored);
  if (!parts.kind.isEmpty() && !box.isEmpty()) {
    QBuffer buffer;
    buffer.setData(parts.picture);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, parts.kind.toLower().toLatin1());
    reader.setDecideFormatFromContent(false);
    const QSize whole = reader.size();
    const QSize enough = box * 2;
    if (whole.isValid() && (whole.width() > enough.width() || whole.height() > enough.height())) {
      reader.setScaledSize(whole.scaled(enough, Qt::KeepAspectRatio));
      const QImage image = reader.read();
      if (!image.isNull()) return image;
    }
  }
  return image::decodePhoto(stored);
}

}  // namespace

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
    QPointer<PictureBinding> self(this);
    QThreadPool::globalInstance()->start([self, turn, box, bytes = m_shown] {
      QImage decoded = decodeFor(bytes, box);
      QMetaObject::invokeMethod(
          QCoreApplication::instance(), [self, turn, decoded = std::move(decoded)] {
            if (self) self->show(turn, decoded);
          },
          Qt::QueuedConnection);
    });
  });
}

void PictureBinding::show(quint64 turn, const QImage& image) {
  if (turn != m_turn) return;  // another photo came meanwhile
  m_decoding = false;
  if (PictureFrame* f = frame()) f->setImage(image);
  Q_EMIT pictureChanged(image);
}

}  // namespace velorin::ui
