#pragma once

#include <QColor>
#include <QStyle>

class QString;
class QToolButton;
class QWidget;

namespace velorin::staff {

// The colour of the button column, also of the bars of the notes tab.
inline const QColor kTerracota(208, 129, 102);

// The terracotta column at the right of the staff record screen's pages: fixed width, white
// narrow texts, its buttons a picture over the caption, flat, taking no focus (the focus stays
// in the boxes, as with flat picture buttons).
QWidget* ColunaBotoes(QWidget* parent);
QToolButton* BotaoColuna(QWidget* coluna, const QString& texto, QStyle::StandardPixmap figura);

}  // namespace velorin::staff
