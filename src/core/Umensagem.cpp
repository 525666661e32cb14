/*
 * Builds a fixed-size modal dialog and lets the caption of one button decide what pressing it
 * does. Mensagem is the way in: it builds the dialog, fills in title, text and caption, and then
 * runs it modally. Because the caption arrives after construction, FormShow reads it only when the
 * window is shown. Clicks and previewed keys meet in btOkClick, which compares the caption again
 * to choose between closing and ending the program.
 */
#include "core/Umensagem.h"

#include "platform/desktop/termination.h"
#include "platform/ui/keypreview.h"
#include "platform/ui/prompts.h"
#include "platform/ui/window.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace velorin::core {

TfrmMensagem::TfrmMensagem(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setWindowTitle(QStringLiteral("Aviso"));
  setFixedSize(347, 276);

  Psuperior = ui::captionBand(this, QRect(0, 0, 347, 26), QStringLiteral("Atenção"), 16, Qt::AlignCenter, Qt::red);
  Psuperior->setObjectName(QStringLiteral("Psuperior"));

  Msg = new QPlainTextEdit(this);
  Msg->setObjectName(QStringLiteral("Msg"));
  Msg->setGeometry(0, 26, 347, 174);
  Msg->setReadOnly(true);
  Msg->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  Msg->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Msg->setFont(ui::arialFont(13));
  QPalette mp = Msg->palette();
  mp.setColor(QPalette::Base, mp.color(QPalette::Button));
  mp.setColor(QPalette::Text, ui::kNavy);
  Msg->setPalette(mp);

  btOk = new QPushButton(QStringLiteral("Ok"), this);
  btOk->setObjectName(QStringLiteral("btOk"));
  btOk->setGeometry(128, 208, 89, 32);
  btOk->setDefault(true);

  btEncerrar = new QPushButton(QStringLiteral("Encerrar"), this);
  btEncerrar->setObjectName(QStringLiteral("btEncerrar"));
  btEncerrar->setGeometry(240, 208, 91, 32);
  // A push button in a dialog is auto-default and would take over the default role on gaining
  // focus; this keeps that role with btOk.
  btEncerrar->setAutoDefault(false);
  ui::setColour(btEncerrar, QPalette::ButtonText, Qt::red);
  btEncerrar->hide();

  PInferior = ui::colourBand(this, QRect(0, 252, 347, 24));
  PInferior->setObjectName(QStringLiteral("PInferior"));

  connect(btOk, &QPushButton::clicked, this, [this] { btOkClick(); });
  connect(btEncerrar, &QPushButton::clicked, this, [this] { btEncerrarClick(); });
  ui::installKeyPreview(this, [this](QKeyEvent* k) { return FormKeyDown(k); });
  btOk->setFocus();
}

void TfrmMensagem::setTexto(const QString& texto) {
  // m_texto keeps the text exactly as given for texto(), while the editor holds only the form made
  // for display.
  m_texto = texto;
  Msg->setPlainText(ui::displayText(texto));
}

void TfrmMensagem::showEvent(QShowEvent* event) {
  FormShow();
  QDialog::showEvent(event);
}

void TfrmMensagem::FormShow() {
  btEncerrar->setVisible(btOk->text() == QStringLiteral("Tentar"));
  ui::centerOnMainWindow(this);
}

void TfrmMensagem::closeEvent(QCloseEvent* event) {
  // Only the buttons and Esc end the dialog; the window system's close is refused.
  event->ignore();
}

bool TfrmMensagem::FormKeyDown(QKeyEvent* key) {
  switch (key->key()) {
    case Qt::Key_Escape:
      done(QDialog::Rejected);
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter goes to btOkClick even while btEncerrar has the focus, so ending the program from
      // there takes a click or the space bar.
      btOkClick();
      return true;
    default:
      return false;
  }
}

void TfrmMensagem::btOkClick() {
  // The caption must match exactly; with any other one the button does nothing and Esc remains the
  // way out.
  const QString acao = btOk->text();
  if (acao == QStringLiteral("Ok")) {
    done(QDialog::Accepted);
  } else if (acao == QStringLiteral("Encerrar")) {
    desktop::requestTermination();
  } else if (acao == QStringLiteral("Tentar")) {
    done(QDialog::Accepted);
  }
}

void TfrmMensagem::btEncerrarClick() { desktop::requestTermination(); }

// The dialog's result is not returned, so a caller offering "Tentar" cannot tell it from Esc.
void Mensagem(const QString& titulo, const QString& texto, const QString& botao) {
  TfrmMensagem frm;
  frm.Psuperior->setText(titulo);
  frm.setTexto(texto);
  frm.btOk->setText(botao);
  desktop::execModal(frm);
}

}  // namespace velorin::core
