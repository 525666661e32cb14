#pragma once

#include <QList>
#include <QWidget>

class QLineEdit;
class QPushButton;
class QToolButton;

namespace velorin::ui {
class DateBox;
class FieldForm;
class PictureFrame;
}  // namespace velorin::ui

namespace velorin::staff {

class TServidorDados;

// The tab "Dados Login" of the register page: what makes the servant a user of the system (user
// name, password, access end date, photo) and the way to the user's rights.
class TAbaLogin : public QWidget {
  Q_OBJECT
 public:
  explicit TAbaLogin(TServidorDados& dados, QWidget* parent = nullptr);

  ui::FieldForm* Campos;
  QLineEdit* DBEditApelido;
  QLineEdit* DBEditSenha;
  QToolButton* btSenha;
  ui::DateBox* DBDateVenci;
  ui::PictureFrame* DBImage;
  QToolButton* btCarregarImagem;
  QToolButton* btExcluirImagem;
  QToolButton* btWebcam;
  QPushButton* btAcessos;
  QLineEdit* DBEditDataCad;
  QLineEdit* DBEditDthAlter;

  // The controls Tab visits, in their order.
  QList<QWidget*> Paradas() const;

  // The key button beside "Senha": another user's password needs "alterar" and "permissoes";
  // one's own asks for the current password first.
  void btSenhaClick();
  // "Carregar Imagem".
  void btCarregarImagemClick();
  // "Excluir Imagem".
  void btExcluirImagemClick();
  // "Acessos".
  void btAcessosClick();

 private:
  // The current password of the user's own record, typed again; false (after saying why) when
  // it does not match or the user gave up.
  bool ConfereSenhaAtual();

  TServidorDados& m_dados;
  QList<QWidget*> m_paradas;
};

}  // namespace velorin::staff
