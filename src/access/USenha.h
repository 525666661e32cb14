#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace velorin::access {

// A password box: every character shown as "#", letters turned to upper case as they are
// typed or pasted, at most `maximo` characters.
void ConfigurarCaixaSenha(QLineEdit* caixa, int maximo);

// The stored form of a password as typed (upper-cased here too): its bcrypt hash, or an empty
// text for an empty password, which means "no new password".
QString SenhaParaGravar(const QString& digitada);

// The password a user types to show that it is his or her own record before setting a new one:
// one box and "Confirmar". Borderless, like the password change dialog; it closes only through
// "Confirmar" (Accepted, the typed password upper-cased in `senha()`) or the close button.
class TfrmSenhaAtual : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmSenhaAtual(QWidget* parent = nullptr);

  QLabel* PTitulo;
  QToolButton* btFechar;
  QLabel* lbSenha;
  QLineEdit* EditSenha;
  QPushButton* btConfirmar;
  QLabel* PRodape;

  QString senha() const;
  // Esc and the window system's close do nothing.
  void reject() override {}
};

// The password change dialog: asks for a new password twice and, when both agree, leaves its
// stored form in SenhaUsuario for the opener to write. It never touches the database.
// Borderless; it closes only through "Confirmar" with equal entries or the close button.
class TfrmSenhaAlterar : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmSenhaAlterar(QWidget* parent = nullptr);

  static constexpr int MaximoSenha = 20;

  QLabel* PTitulo;
  QToolButton* btFechar;
  QLabel* lbSenha;
  QLineEdit* EditSenha;
  QLabel* lbConfSenha;
  QLineEdit* EditConfSenha;
  QPushButton* btConfirmar;
  QLabel* PRodape;

  // Esc and the window system's close do nothing.
  void reject() override {}

 private:
  void btConfirmarClick();
  void btFecharClick();
};

}  // namespace velorin::access
