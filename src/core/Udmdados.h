#pragma once

#include "core/cpfcnpj.h"
#include "platform/db/dataset.h"
#include "platform/db/session.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

namespace velorin::ui {
class WaitNotice;
}

namespace velorin::core {

// The data module: owns the one database session of the process (every query of every screen
// runs on DataBase), reads the server's date once, and watches the session every 3 s,
// reconnecting silently when the server is back and asking the user while it is not. Statements
// wait for the server with the window alive and the notice that offers to cancel; a connection
// that a statement lost is looked at by the watch at once. A tick that falls while a statement
// waits is skipped: the statement itself is talking to the server.
class TDmdados : public QObject {
  Q_OBJECT
 public:
  // The session's parameters; may throw ErroConfiguracao, which is reported like a failed
  // connection.
  using FonteParametros = std::function<db::ConnectionParams()>;

  // Creates the product folder, opens the session with the parameters of Velorin.ini and reads
  // DataServidor. A failure shows the connection-failure message ("Encerrar" ends the program),
  // which says which [Sessao] setting and why when the fault lies in the TLS settings, and
  // leaves the module alive with the session closed. Every opening, the watch's reconnection
  // too, tries the servers of Host in order and keeps the first that accepts writes.
  explicit TDmdados(QObject* parent = nullptr);
  explicit TDmdados(FonteParametros parametros, QObject* parent = nullptr);
  ~TDmdados() override;
  TDmdados(const TDmdados&) = delete;
  TDmdados& operator=(const TDmdados&) = delete;

  db::Session DataBase;
  db::Dataset sqlDataServidor;
  QTimer TConexao;

  static constexpr int IntervaloConexaoMs = 3000;
  // A ping that gets no answer within this time counts as a lost connection, and so does a
  // statement whose server answers neither it nor its cancel within this time.
  static constexpr int LimitePingMs = 2000;

  // The self-inverse scrambling of stored passwords: every byte of the text's UTF-8 form XOR
  // the build's mask, on at most 255 bytes (cut before a character that would not fit whole).
  static QString Embaralha(const QString& texto);
  // Check digits of a CPF (at least 11 characters) and a CNPJ (at least 14), as the widget-free
  // core::ValidaCPF and core::ValidaCNPJ check them.
  static bool ValidaCPF(const QString& cpf) { return core::ValidaCPF(cpf); }
  static bool ValidaCNPJ(const QString& cnpj) { return core::ValidaCNPJ(cnpj); }

  // Logs the user out and shows the login window until someone logs in (or the program ends).
  void TrocarUsuario();

 private:
  void DataModuleCreate(const FonteParametros& parametros);
  void DataModuleDestroy();
  void DataBaseAfterConnect();
  void TConexaoTimer();
  void LerDataServidor();

  std::unique_ptr<ui::WaitNotice> m_espera;
  bool m_criando = false;
  bool m_verificando = false;  // a tick is talking to the server or to the user
};

// The data module of the running program (null before its creation and after its end).
extern TDmdados* Dmdados;

}  // namespace velorin::core
