#pragma once

#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

class QPainter;

namespace velorin::staff {

// A note in its list cell: the text broken into lines at word boundaries to the width of `area`
// and cut at its edges, the last 2 pixels of `area` left clear. Draws with the painter's font
// and pen; lays out only the lines that can show.
inline constexpr int kFolgaNota = 2;
void DesenhaNota(QPainter& painter, const QRect& area, const QString& texto);
// The lines DesenhaNota shows of a text in a cell of that size, with that font.
QStringList LinhasDaNota(const QString& texto, const QFont& fonte, const QSize& area);

}  // namespace velorin::staff
