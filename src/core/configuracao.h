#pragma once

#include "platform/db/session.h"
#include "platform/desktop/download.h"

#include <QString>

#include <stdexcept>

namespace velorin::core {

// A settings file whose content cannot be used; the text names the file and the value.
class ErroConfiguracao : public std::runtime_error {
 public:
  explicit ErroConfiguracao(const QString& texto) : std::runtime_error(texto.toStdString()), m_texto(texto) {}
  const QString& texto() const noexcept { return m_texto; }

 private:
  QString m_texto;
};

// Velorin.ini in the program folder: the deployment's settings. The session's password is not
// among them: libpq takes it from the user's password file (~/.pgpass).
struct ConfVelorin {
  // [Sessao] Host (one server, or several separated by commas: the first that accepts writes),
  // Port (one for all, or one for each server), Database, User, SslMode, and the TLS files
  // SslRootCert, SslCert, SslKey (relative to the folder of the file).
  db::ConnectionParams Sessao;
  QString SuporteEndereco;      // [Suporte] Endereco
  QString SuporteSha256;        // [Suporte] Sha256
  QString SuporteTelefone;      // [Suporte] Telefone
  // [Suporte] TamanhoMaximoMB: the largest support program fetched, in bytes; a value that is
  // not a positive whole number of megabytes keeps the default of 256 MB.
  qint64 SuporteTamanhoMaximo = desktop::DownloadOptions::kDefaultMaxBytes;
  QString SenhaPadrao;          // [Conexao] SenhaPadrao: the password of a new Conexao.ini
  QString CepEndereco;          // [CEP] Endereco: the CEP service, %1 for the digits; empty: no lookup

  // The largest files the staff record takes, read before them: a document ([Documentos]
  // TamanhoMaximoMB, 512 MB when absent) and a photo ([Foto] TamanhoMaximoMB, 10 MB when absent).
  // Each is a whole number of megabytes from 1 to MaximoArquivoMB, what a bytea column holds and
  // the server takes in one message.
  struct Limites {
    qint64 documento = qint64(512) << 20;
    qint64 foto = qint64(10) << 20;
  };
  Limites LimitesArquivos;
  static constexpr qint64 MaximoArquivoMB = 1023;

  static constexpr int PortaPadrao = 9980;
  // How long an attempt to reach the server may block the window.
  static constexpr int LimiteConexaoSegundos = 5;

  static QString caminhoPadrao();
  // Reads and checks the file; throws ErroConfiguracao naming the file when it is missing or
  // unreadable, lacks the host or lists an empty one, holds a port outside 1–65535 or a number
  // of ports that is neither one nor one per server, or an unknown SSL mode.
  static ConfVelorin ler(const QString& caminho = caminhoPadrao());
  // Only the limits of the files the staff record takes: the defaults when the file is missing;
  // throws ErroConfiguracao naming the file and the value when one is not a whole number of
  // megabytes from 1 to MaximoArquivoMB, or the file cannot be read.
  static Limites lerLimites(const QString& caminho = caminhoPadrao());
  // Only [Conexao] SenhaPadrao, empty when the file or the key is missing or unreadable.
  static QString lerSenhaPadrao(const QString& caminho = caminhoPadrao());
};

// The last line of the connection-failure message: when the failure lies in the TLS settings of
// [Sessao] (a server that does not offer the TLS that SslMode requires, a certificate that the
// root certificate does not sign or that is not the Host's, a missing or exposed file), one
// sentence that names the setting and why; the library's own text otherwise. When the error
// does not tell, the servers are asked (without logging in).
QString TextoFalhaConexao(const db::DbError& erro, const db::ConnectionParams& parametros);
// The sentence for one such problem.
QString MotivoFalhaTls(const db::ConnectionProblem& problema, const db::ConnectionParams& parametros);

// Conexao.ini beside the executable: the MariaDB server edited by the settings dialog.
// `Password` is kept scrambled, as stored.
struct ConfConexao {
  QString Server;
  QString Port;
  QString Database;
  QString user = QStringLiteral("root");
  QString Password;

  static QString caminhoPadrao();
  // The values a new file is created with, around the scrambled default password.
  static ConfConexao criacao(const QString& senhaEmbaralhada);
  // Absent keys (and a missing or unreadable file) read as their defaults; never throws.
  static ConfConexao ler(const QString& caminho);
  // Writes the seven keys of [Config] in their order with one save, readable by the owner only.
  // Throws files::FileError naming the file when it cannot be written.
  void gravar(const QString& caminho) const;
};

// ConfUser.ini in the product folder: the code of the last user who tried to log in.
struct ConfUser {
  static QString caminho();
  static bool existe();
  // Creates the file with Empresa, Usuario and Papel empty when it is missing.
  static void criarSeAusente();
  // The remembered code: empty when the file or the key is missing, or the value is not a
  // code of at most 9 digits (a damaged file).
  static QString lerUsuario();
  // Writes Usuario, only when the file exists. Throws files::FileError when it cannot be written.
  static void gravarUsuario(const QString& codigo);
};

}  // namespace velorin::core
