#pragma once

#include "platform/db/session.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace velorin::test {

// PostgreSQL servers a test starts for itself (servidores_proprios.sh beside this file) in a
// folder of its own, stopped and removed when it ends: a server with TLS, or a primary and its
// streaming standby. A failure to start fails the test.
class ServidoresProprios {
 public:
  ServidoresProprios();
  ~ServidoresProprios();
  ServidoresProprios(const ServidoresProprios&) = delete;
  ServidoresProprios& operator=(const ServidoresProprios&) = delete;

  // Starts "tls", "primario" or "reserva"; its port, 0 when it failed.
  int iniciar(const QString& servidor);
  // Runs another command of the script (parar NOME, promover, failover); false when it failed.
  bool executar(const QStringList& argumentos);

  // A file of the certificates the TLS server was given (ca.crt, outra-ca.crt, cliente.crt…).
  QString certificado(const QString& nome) const;
  // A superuser session's parameters over the server's local socket, without a password.
  db::ConnectionParams local(const QString& servidor, const QString& banco = QStringLiteral("postgres")) const;

 private:
  QString m_script;
  QTemporaryDir m_pasta;
  QString m_raiz;  // below the temporary folder, readable by the servers' user
  QString m_saida;  // what the last command printed
};

}  // namespace velorin::test
