#pragma once

#include "platform/db/dataset.h"

#include <QDialog>
#include <QImage>
#include <QString>
#include <QVariant>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace velorin::access {

// How a typed password (upper-cased) meets a servant's stored `senha`.
enum class ConferenciaSenha {
  Recusada,
  Confere,        // against the stored bcrypt hash
  ConfereLegada,  // against a legacy scrambled value, which is to be replaced by a hash
};

// `armazenada` is the column as stored, `armazenadaMaiuscula` the server's upper() of it, which
// is what a legacy scrambled value is compared with. NULL or empty never matches.
ConferenciaSenha ConfereSenha(const QString& digitada, const QVariant& armazenada,
                              const QVariant& armazenadaMaiuscula);

// The typed password (upper-cased) against the stored one of the servant `codigo`, read now.
ConferenciaSenha ConfereSenhaDoServidor(db::Session& sessao, int codigo, const QString& digitada);

// The login window: identifies the user of the session by the code of his or her servant row
// and its password. A successful "Entrar" fills DadosUsuario and closes the window; a wrong
// password ends the program. While the main window exists the window does not close until
// someone logs in (or the program ends). Needs the data module's session.
class TfrmLogin : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmLogin(QWidget* parent = nullptr);
  ~TfrmLogin() override;

  static constexpr int MaximoSenha = 30;

  QLabel* PTopo;
  QToolButton* btConfig;
  QTabWidget* PageControl1;
  QWidget* TabLogin;
  QLabel* DBImage1;  // the looked-up user's photo over the default picture
  QLabel* lbCodigo;
  QLineEdit* EditIdusuario;
  QLineEdit* EditUsuario;
  QLabel* lbSenha;
  QLineEdit* EditSenha;
  QToolButton* btTrocarSenha;
  QPushButton* btEntrar;
  QLabel* lbVelorin;
  QLabel* lbVersao;
  QLabel* PRodape;

  db::Dataset sqlservidores;

  // The photo of the looked-up row as kept, read no larger than the frame needs; null when
  // there is none, it cannot be read or it is still being decoded.
  const QImage& foto() const { return m_foto; }
  // A large photo is being decoded away from the window; fotoMostrada tells when it shows.
  bool decodificandoFoto() const { return m_decodificandoFoto; }

 Q_SIGNALS:
  void fotoMostrada();  // the frame shows the looked-up row's photo, or the default picture

 public:

  void done(int resultado) override;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormCreate();
  void FormShow();
  void EditIdusuarioExit();
  void btEntrarClick();
  void btConfigClick();
  void btTrocarSenhaClick();

  // The typed code and password against the servant's row; the result and, on a legacy
  // match, the stored value to be replaced.
  struct Conferencia {
    ConferenciaSenha resultado = ConferenciaSenha::Recusada;
    QString armazenada;
    QString bloqueio;  // why the user may not use the system now (inactive, past the end date)
  };
  Conferencia ConfereUsuario(const QString& codigo, const QString& senha);
  void AtualizarHashLegado(const QString& codigo, const QString& senha, const QString& antiga);
  void AbrirServidor(const QString& codigo);
  void MostrarFoto();
  void PintarFoto(quint64 vez, const QImage& foto);
  bool PodeFechar() const;

  QImage m_foto;
  quint64 m_vezFoto = 0;  // which lookup's photo the frame is to show
  bool m_decodificandoFoto = false;
};

}  // namespace velorin::access
