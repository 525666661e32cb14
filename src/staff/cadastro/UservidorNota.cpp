#include "staff/cadastro/UservidorNota.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace velorin::staff {

namespace {

// The text's lines laid out from the top of a box of that size, as many as start inside it:
// the one the box cuts included. Line breaks typed in the note (LF, CR LF, CR) break lines.
void Diagrama(QTextLayout& layout, const QString& texto, const QFont& fonte, const QSize& caixa) {
  // Only the beginning of a long note can show: the lines that fit, at most a few characters to
  // each pixel of a line, so that a note of any length costs the same to draw.
  const QFontMetrics fm(fonte);
  const qsizetype cabe = qsizetype(caixa.height() / std::max(1, fm.height()) + 1) * (caixa.width() + 1) * 4;
  qsizetype fim = std::min(texto.size(), cabe);
  if (fim < texto.size() && fim > 0 && texto.at(fim - 1).isHighSurrogate()) --fim;
  QString t = texto.left(fim);
  t.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
  t.replace(QLatin1Char('\r'), QChar::LineSeparator);
  t.replace(QLatin1Char('\n'), QChar::LineSeparator);
  layout.setText(t);
  layout.setFont(fonte);
  QTextOption opcao;
  opcao.setWrapMode(QTextOption::WordWrap);
  layout.setTextOption(opcao);
  layout.beginLayout();
  qreal y = 0;
  while (y < caixa.height()) {
    QTextLine linha = layout.createLine();
    if (!linha.isValid()) break;
    linha.setLineWidth(caixa.width());
    linha.setPosition(QPointF(0, y));
    y += linha.height();
  }
  layout.endLayout();
}

QRect CaixaDoTexto(const QRect& area) { return area.adjusted(0, 0, 0, -kFolgaNota); }

}  // namespace

void DesenhaNota(QPainter& painter, const QRect& area, const QString& texto) {
  const QRect caixa = CaixaDoTexto(area);
  if (texto.isEmpty() || caixa.isEmpty()) return;
  QTextLayout layout;
  Diagrama(layout, texto, painter.font(), caixa.size());
  painter.save();
  painter.setClipRect(caixa, Qt::IntersectClip);
  layout.draw(&painter, caixa.topLeft());
  painter.restore();
}

QStringList LinhasDaNota(const QString& texto, const QFont& fonte, const QSize& area) {
  const QSize caixa = CaixaDoTexto(QRect(QPoint(0, 0), area)).size();
  QStringList linhas;
  if (texto.isEmpty() || caixa.isEmpty()) return linhas;
  QTextLayout layout;
  Diagrama(layout, texto, fonte, caixa);
  const QString t = layout.text();
  for (int i = 0; i < layout.lineCount(); ++i) {
    const QTextLine l = layout.lineAt(i);
    linhas << t.mid(l.textStart(), l.textLength());
  }
  return linhas;
}

}  // namespace velorin::staff
