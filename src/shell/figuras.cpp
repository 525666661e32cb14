/*
 * Paints the main window's icons and backgrounds in code. Each icon function passes a drawing
 * lambda to pintar, which supplies a transparent square and a painter scaled to 48 units, then
 * wraps the result in a QIcon. The lambdas share the motifs pessoa and folha, which leave their
 * own pen and brush set, so a caller must choose its own again before drawing more. Rede works in
 * a 32-unit space instead, and the Fundo functions start from ui::verticalGradient. Nothing is
 * cached: each call paints afresh.
 */
#include "shell/figuras.h"

#include "platform/ui/window.h"

#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace velorin::shell::figuras {

namespace {

const QColor kAzul(38, 92, 148);
const QColor kLaranja(232, 140, 48);

// A picture painted on a transparent square of `lado` pixels, in a 48-unit coordinate space.
QIcon pintar(const std::function<void(QPainter&)>& desenho, int lado = 48) {
  QPixmap px(lado, lado);
  px.fill(Qt::transparent);
  QPainter p(&px);
  p.setRenderHint(QPainter::Antialiasing);
  // The scale applies to pen widths too: at 18 pixels the factor is 0.375, so a pen of 4 units
  // comes out 1.5 pixels wide.
  p.scale(lado / 48.0, lado / 48.0);
  desenho(p);
  return QIcon(px);
}

// The figure reaches from 15 units above centro to 12 below, times escala. For centre (17, 25) and
// scale 0.8 the head is centred at (17, 17.8) with radius 4.8, and the shoulders run from x 8.2 to
// 25.8 at y 34.6.
void pessoa(QPainter& p, const QPointF& centro, qreal escala, const QColor& cor) {
  p.setPen(Qt::NoPen);
  p.setBrush(cor);
  p.drawEllipse(centro + QPointF(0, -9 * escala), 6 * escala, 6 * escala);
  QPainterPath corpo;
  corpo.moveTo(centro + QPointF(-11 * escala, 12 * escala));
  // The control points lie at -3, but the curve itself rises only to 0.75 below the centre. That
  // leaves a gap under the head, whose lower edge is at -3.
  corpo.cubicTo(centro + QPointF(-11 * escala, -3 * escala), centro + QPointF(11 * escala, -3 * escala),
                centro + QPointF(11 * escala, 12 * escala));
  corpo.closeSubpath();
  p.drawPath(corpo);
}

// The top right corner is cut by 8 units, so r must be wider and taller than that. The 2-unit pen
// is centred on the outline and reaches one unit outside r.
void folha(QPainter& p, const QRectF& r, const QColor& borda) {
  p.setPen(QPen(borda, 2));
  p.setBrush(Qt::white);
  QPainterPath f;
  f.moveTo(r.topLeft());
  f.lineTo(r.right() - 8, r.top());
  f.lineTo(r.right(), r.top() + 8);
  f.lineTo(r.bottomRight());
  f.lineTo(r.bottomLeft());
  f.closeSubpath();
  p.drawPath(f);
}

}  // namespace

QIcon Servidor() {
  return pintar([](QPainter& p) {
    p.setPen(QPen(kAzul, 2));
    p.setBrush(QColor(226, 236, 248));
    p.drawRoundedRect(QRectF(4, 8, 40, 32), 4, 4);
    pessoa(p, QPointF(17, 25), 0.8, kAzul);
    // pessoa leaves the painter with no pen, so without this one the rows would not show.
    p.setPen(QPen(kAzul, 2.5, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 3; ++i) p.drawLine(QPointF(28, 18 + i * 7), QPointF(39, 18 + i * 7));
  });
}

QIcon Secretaria() {
  return pintar([](QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(kAzul);
    QPainterPath telhado;
    telhado.moveTo(4, 16);
    telhado.lineTo(24, 5);
    telhado.lineTo(44, 16);
    telhado.closeSubpath();
    p.drawPath(telhado);
    p.drawRect(QRectF(4, 40, 40, 4));
    p.setBrush(QColor(200, 212, 228));
    // The columns start at x 8, 17.5, 27 and 36.5 and stand from y 18 to 39, clear of the roof's
    // edge at 16 and the base at 40.
    for (int i = 0; i < 4; ++i) p.drawRect(QRectF(8 + i * 9.5, 18, 5, 21));
  });
}

QIcon Setor() {
  return pintar([](QPainter& p) {
    p.setPen(QPen(ui::kBandGreen.darker(130), 2));
    p.setBrush(QColor(222, 242, 226));
    p.drawRoundedRect(QRectF(17, 4, 14, 12), 2, 2);
    p.drawRoundedRect(QRectF(3, 32, 14, 12), 2, 2);
    p.drawRoundedRect(QRectF(31, 32, 14, 12), 2, 2);
    p.setBrush(Qt::NoBrush);
    // The connectors follow the boxes: down from the top box's lower edge at y 16, across between
    // the lower boxes' middles at x 10 and 38, then down to their tops at y 32. Moving a box means
    // moving its lines.
    p.drawLine(QPointF(24, 16), QPointF(24, 24));
    p.drawLine(QPointF(10, 24), QPointF(38, 24));
    p.drawLine(QPointF(10, 24), QPointF(10, 32));
    p.drawLine(QPointF(38, 24), QPointF(38, 32));
  });
}

QIcon Cargo() {
  return pintar([](QPainter& p) {
    p.setPen(QPen(QColor(110, 70, 30), 2));
    p.setBrush(Qt::NoBrush);
    // The handle is drawn before the case, whose top edge at y 15 covers the handle's lower end at
    // 16.
    p.drawRoundedRect(QRectF(18, 8, 12, 8), 2, 2);
    p.setBrush(QColor(160, 104, 52));
    p.drawRoundedRect(QRectF(5, 15, 38, 26), 4, 4);
    p.setPen(QPen(QColor(110, 70, 30), 2));
    p.drawLine(QPointF(5, 26), QPointF(43, 26));
    p.setBrush(QColor(240, 200, 90));
    p.drawRect(QRectF(21, 23, 6, 6));
  });
}

QIcon TipoDoc() {
  return pintar([](QPainter& p) {
    folha(p, QRectF(10, 4, 28, 40), kAzul);
    p.setPen(QPen(kLaranja, 3, Qt::SolidLine, Qt::RoundCap));
    // Rows fall at y 16, 23, 30 and 37; the last stops at x 26 instead of 33, like the end of a
    // paragraph.
    for (int i = 0; i < 4; ++i) p.drawLine(QPointF(15, 16 + i * 7), QPointF(i == 3 ? 26 : 33, 16 + i * 7));
  });
}

QIcon RelServidores() {
  return pintar([](QPainter& p) {
    folha(p, QRectF(8, 4, 30, 40), ui::kBandGreen.darker(130));
    pessoa(p, QPointF(17, 22), 0.55, kAzul);
    p.setPen(QPen(kAzul, 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(24, 17), QPointF(33, 17));
    p.drawLine(QPointF(24, 24), QPointF(33, 24));
    p.drawLine(QPointF(13, 34), QPointF(33, 34));
  });
}

QIcon Aniversariantes() {
  return pintar([](QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(236, 120, 150));
    p.drawRoundedRect(QRectF(6, 24, 36, 18), 3, 3);
    p.setBrush(QColor(250, 236, 214));
    p.drawRect(QRectF(6, 30, 36, 4));
    p.setBrush(QColor(120, 170, 230));
    for (int i = 0; i < 3; ++i) p.drawRect(QRectF(13 + i * 10, 12, 3, 12));
    p.setBrush(kLaranja);
    // Each flame is centred on its candle: the first candle spans x 13 to 16, so its flame sits at
    // 14.5, and both loops use the same spacing of 10.
    for (int i = 0; i < 3; ++i) p.drawEllipse(QPointF(14.5 + i * 10, 9), 2.2, 3.2);
  });
}

QIcon Secretarias() {
  return pintar([](QPainter& p) {
    folha(p, QRectF(8, 4, 30, 40), kAzul);
  });
}

QIcon Auditoria() {
  return pintar([](QPainter& p) {
    folha(p, QRectF(6, 4, 28, 38), kAzul);
    p.setPen(QPen(kLaranja, 2.5, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 3; ++i) p.drawLine(QPointF(11, 13 + i * 7), QPointF(27, 13 + i * 7));
    p.setPen(QPen(QColor(60, 60, 60), 3.5, Qt::SolidLine, Qt::RoundCap));
    // The lens is partly transparent, so the end of the lowest row shows through it; it must be
    // drawn after the sheet and rows.
    p.setBrush(QColor(255, 255, 255, 170));
    p.drawEllipse(QPointF(30, 30), 8, 8);
    p.drawLine(QPointF(36, 36), QPointF(43, 43));
  });
}

QIcon Suporte() {
  return pintar([](QPainter& p) {
    p.setPen(QPen(kAzul, 4, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Qt measures arcs in sixteenths of a degree, anticlockwise from three o'clock, so this is the
    // upper half of the circle.
    p.drawArc(QRectF(8, 6, 32, 32), 0, 180 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(kAzul);
    p.drawRoundedRect(QRectF(5, 20, 9, 15), 3, 3);
    p.drawRoundedRect(QRectF(34, 20, 9, 15), 3, 3);
    p.setPen(QPen(kAzul, 2.5, Qt::SolidLine, Qt::RoundCap));
    // From six o'clock round to three o'clock: the arc begins at (26, 42), beside the orange
    // ellipse drawn below.
    p.drawArc(QRectF(14, 22, 24, 20), 270 * 16, 90 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(kLaranja);
    p.drawEllipse(QPointF(25, 42), 3, 2.5);
  });
}

QIcon Menu() {
  return pintar([](QPainter& p) {
    // White strokes on a transparent ground show only against a darker background.
    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 3; ++i) p.drawLine(QPointF(12, 15 + i * 9), QPointF(36, 15 + i * 9));
  }, 32);
}

QIcon TrocarUsuario() {
  return pintar([](QPainter& p) {
    pessoa(p, QPointF(20, 26), 1.1, kAzul);
    p.setPen(QPen(ui::kBandGreen.darker(120), 4, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // The arc runs from 30 to 280 degrees, leaving the lower right open; the short stroke that
    // follows marks its upper end.
    p.drawArc(QRectF(28, 6, 16, 16), 30 * 16, 250 * 16);
    p.drawLine(QPointF(42, 8), QPointF(42.5, 15));
  }, 18);
}

QPixmap Rede(const QSize& tamanho) {
  QPixmap px(tamanho);
  px.fill(Qt::transparent);
  QPainter p(&px);
  p.setRenderHint(QPainter::Antialiasing);
  // Width and height scale separately, so a size that is not square stretches the drawing instead
  // of cropping it.
  p.scale(tamanho.width() / 32.0, tamanho.height() / 32.0);
  p.setPen(QPen(QColor(60, 60, 60), 1.5));
  p.setBrush(QColor(210, 226, 246));
  p.drawRect(QRectF(4, 4, 24, 16));
  p.setBrush(QColor(60, 60, 60));
  p.drawRect(QRectF(13, 20, 6, 4));
  p.drawLine(QPointF(4, 28), QPointF(28, 28));
  p.drawLine(QPointF(16, 24), QPointF(16, 28));
  return px;
}

QPixmap FundoSuperior(const QSize& tamanho) {
  QPixmap px = ui::verticalGradient(tamanho, {{0.0, QColor(44, 110, 60)}, {1.0, QColor(24, 70, 40)}});
  // The temporary painter ends with this statement, so painting on px is finished before it is
  // returned.
  QPainter(&px).fillRect(QRect(0, tamanho.height() - 2, tamanho.width(), 2), ui::kBandGreen);
  return px;
}

QPixmap FundoPaginas(const QSize& tamanho) {
  return ui::verticalGradient(tamanho, {{0.0, QColor(250, 252, 254)}, {1.0, QColor(214, 228, 240)}});
}

QPixmap FundoInferior(const QSize& tamanho) {
  QPixmap px = ui::verticalGradient(tamanho, {{0.0, QColor(246, 242, 232)}, {1.0, QColor(222, 214, 196)}});
  QPainter(&px).fillRect(QRect(0, 0, tamanho.width(), 1), QColor(180, 170, 150));
  return px;
}

}  // namespace velorin::shell::figuras
