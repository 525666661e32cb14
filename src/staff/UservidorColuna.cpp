/*
 * Builds the narrow button column and the buttons that go in it. A page calls ColunaBotoes first
 * and hands the result to BotaoColuna as the parent. The stylesheet is set once, on the column,
 * and Qt applies it to the child buttons as well.
 */
#include "staff/UservidorColuna.h"

#include "platform/ui/window.h"

#include <QString>
#include <QToolButton>
#include <QWidget>

namespace velorin::staff {

namespace {

constexpr int kLargura = 70;
constexpr int kAlturaBotao = 60;

}  // namespace

QWidget* ColunaBotoes(QWidget* parent) {
  auto* coluna = new QWidget(parent);
  coluna->setObjectName(QStringLiteral("PBotoes"));
  coluna->setFixedWidth(kLargura);
  ui::fillBackground(coluna, kTerracota);
  coluna->setFont(ui::arialNarrowFont(12));
  coluna->setStyleSheet(QStringLiteral("QToolButton { color: white; border: none; }"
                                       "QToolButton:disabled { color: #EBC9BD; }"
                                       "QCheckBox { color: white; }"));
  return coluna;
}

QToolButton* BotaoColuna(QWidget* coluna, const QString& texto, QStyle::StandardPixmap figura) {
  auto* b = new QToolButton(coluna);
  // The object name is "bt" plus the caption, so "Salvar" gives "btSalvar"; changing a caption
  // renames the button too.
  b->setObjectName(QStringLiteral("bt") + texto);
  b->setText(texto);
  b->setIcon(coluna->style()->standardIcon(figura));
  b->setIconSize(QSize(24, 24));
  b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  b->setAutoRaise(true);
  b->setFixedSize(kLargura, kAlturaBotao);
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}

}  // namespace velorin::staff
