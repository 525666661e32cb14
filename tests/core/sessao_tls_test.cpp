// The program's session over TLS, from the settings of Velorin.ini to the connection-failure
// message, against a server with TLS that the test starts (its own authority and certificates)
// and the shared test server, which speaks no TLS.
#include "core/configuracao.h"
#include "core/Udmdados.h"
#include "servidores_proprios.h"
#include "support/data_home.h"
#include "support/files.h"
#include "support/mensagem_recorder.h"
#include "support/modal_helper.h"
#include "support/modules.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <functional>
#include <memory>

namespace {

using namespace velorin;
using core::TDmdados;
using test::MensagemRecorder;
using test::ServidoresProprios;

const QString kPerda = QStringLiteral(
    "Houve Perda de Conexão com o Servidor, Por favor clique em Tentar caso queira reconectar ou em encerrar para "
    "fechar o sistema");

// What the settings of a case are written with: the servers and the test's own folder.
struct Ambiente {
  const ServidoresProprios* servidores;
  int porta;  // of the TLS server
  QString pasta;

  QString certificado(const QString& nome) const { return servidores->certificado(nome); }
  // A file of the test's folder (none is there unless the test puts it).
  QString arquivo(const QString& nome) const { return QDir::toNativeSeparators(pasta + QLatin1Char('/') + nome); }
  // The [Sessao] lines of the role that logs in by password on the TLS server.
  QString tls(const QString& host, const QString& modo, const QString& ca) const {
    return QStringLiteral("Host=%1\nPort=%2\nDatabase=postgres\nUser=velorin\nSslMode=%3\nSslRootCert=%4\n")
        .arg(host)
        .arg(porta)
        .arg(modo, ca);
  }
  QString tls(const QString& host, const QString& modo) const { return tls(host, modo, certificado(QStringLiteral("ca.crt"))); }
  // The same for the role that logs in by its client certificate.
  QString cliente(const QString& chave) const {
    return tls(QStringLiteral("localhost"), QStringLiteral("verify-full"))
               .replace(QStringLiteral("User=velorin\n"), QStringLiteral("User=velorin_cert\n")) +
           QStringLiteral("SslCert=%1\nSslKey=%2\n").arg(certificado(QStringLiteral("cliente.crt")), chave);
  }
};

// The TLS server, started once for every test here (none of them changes it).
class ServidorTls : public ::testing::Environment {
 public:
  void SetUp() override {
    if (!test::TestCluster::get().available()) return;
    servidores = std::make_unique<ServidoresProprios>();
    porta = servidores->iniciar(QStringLiteral("tls"));
  }
  void TearDown() override { servidores.reset(); }

  std::unique_ptr<ServidoresProprios> servidores;
  int porta = 0;
};
ServidorTls* const servidorTls = static_cast<ServidorTls*>(::testing::AddGlobalTestEnvironment(new ServidorTls));

class SessaoTls : public ::testing::Test {
 protected:
  void SetUp() override {
    VELORIN_REQUIRE_CLUSTER();
    ASSERT_GT(servidorTls->porta, 0) << "the TLS server did not start";
    ASSERT_TRUE(pasta.isValid());
    senhas = pasta.filePath(QStringLiteral("pgpass"));
    definirSenha(QStringLiteral("*:%1:*:velorin:velorin-tls\n").arg(servidorTls->porta));
    qputenv("PGPASSFILE", QFile::encodeName(senhas));
  }
  void TearDown() override { qunsetenv("PGPASSFILE"); }

  // The password file as libpq takes it: the owner's alone.
  void definirSenha(const QString& linhas) {
    ASSERT_TRUE(test::writeFile(senhas, linhas.toUtf8()));
    QFile::setPermissions(senhas, QFile::ReadOwner | QFile::WriteOwner);
  }
  static QString certificado(const QString& nome) { return servidorTls->servidores->certificado(nome); }
  Ambiente ambiente() const { return {servidorTls->servidores.get(), servidorTls->porta, pasta.path()}; }

  // The data module on the [Sessao] settings of a Velorin.ini with these lines.
  std::unique_ptr<TDmdados> iniciar(const QString& linhas) {
    const QString ini = pasta.filePath(QStringLiteral("Velorin.ini"));
    EXPECT_TRUE(test::writeFile(ini, (QStringLiteral("[Sessao]\n") + linhas).toUtf8()));
    return std::make_unique<TDmdados>([ini] { return core::ConfVelorin::ler(ini).Sessao; });
  }
  // Whether the session runs over TLS, as the server sees it.
  static bool sobreTls(TDmdados& dm) {
    return dm.DataBase.exec(QStringLiteral("select ssl from pg_stat_ssl where pid = pg_backend_pid()"))
        .value(0, 0)
        .toBool();
  }

  test::DataHome pasta;
  test::SessionState sessao;
  QString senhas;
};

// ---- Connections that the settings allow ------------------------------------------------------

struct Aceita {
  const char* name;
  std::function<QString(const Ambiente&)> sessao;
  QString usuario;  // current_user on the server
};
void PrintTo(const Aceita& c, std::ostream* os) { *os << c.name; }

class AceitaTest : public SessaoTls, public ::testing::WithParamInterface<Aceita> {};

TEST_P(AceitaTest, the_session_opens_over_tls_and_the_watch_starts) {
  MensagemRecorder mensagens;
  auto dm = iniciar(GetParam().sessao(ambiente()));
  ASSERT_TRUE(dm->DataBase.isOpen()) << ::testing::PrintToString(mensagens.mensagens());
  EXPECT_TRUE(mensagens.mensagens().empty());
  EXPECT_TRUE(sobreTls(*dm));
  EXPECT_EQ(dm->DataBase.exec(QStringLiteral("select current_user")).value(0, 0).toString(), GetParam().usuario);
  EXPECT_TRUE(dm->TConexao.isActive());
}

INSTANTIATE_TEST_SUITE_P(
    Casos, AceitaTest,
    ::testing::Values(
        // The password comes from the password file: the settings hold none.
        Aceita{"verify_full_by_the_certificates_name",
               [](const Ambiente& a) { return a.tls(QStringLiteral("localhost"), QStringLiteral("verify-full")); },
               QStringLiteral("velorin")},
        // verify-ca checks who signed the certificate, not the name it is for.
        Aceita{"verify_ca_by_an_address_the_certificate_does_not_name",
               [](const Ambiente& a) { return a.tls(QStringLiteral("127.0.0.1"), QStringLiteral("verify-ca")); },
               QStringLiteral("velorin")},
        // A role that the server lets in by its client certificate alone.
        Aceita{"a_client_certificate_logs_in",
               [](const Ambiente& a) { return a.cliente(a.certificado(QStringLiteral("cliente.key"))); },
               QStringLiteral("velorin_cert")}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(SessaoTls, without_the_password_file_the_login_fails_and_tls_is_not_blamed) {
  definirSenha(QString());
  MensagemRecorder mensagens;
  auto dm = iniciar(ambiente().tls(QStringLiteral("localhost"), QStringLiteral("verify-full")));
  ASSERT_EQ(mensagens.mensagens().size(), 1u);
  const QStringList linhas = mensagens.mensagens().front().texto.split(QLatin1Char('\r'));
  ASSERT_EQ(linhas.size(), 3);
  EXPECT_FALSE(linhas[2].contains(QStringLiteral("[Sessao]"))) << "the library's own text: " << linhas[2].toStdString();
  EXPECT_FALSE(dm->DataBase.isOpen());
}

// ---- Settings that the server cannot satisfy: the message says which and why ------------------

struct Recusa {
  const char* name;
  // The [Sessao] lines, and the sentence that ends the connection-failure message.
  std::function<QString(const Ambiente&)> sessao;
  std::function<QString(const Ambiente&)> frase;
};
void PrintTo(const Recusa& c, std::ostream* os) { *os << c.name; }

class RecusaTest : public SessaoTls, public ::testing::WithParamInterface<Recusa> {};

TEST_P(RecusaTest, the_connection_failure_message_names_the_setting) {
  MensagemRecorder mensagens;
  mensagens.responder(MensagemRecorder::Resposta::Esc);
  auto dm = iniciar(GetParam().sessao(ambiente()));
  ASSERT_EQ(mensagens.mensagens().size(), 1u);
  const test::MensagemVista& m = mensagens.mensagens().front();
  EXPECT_EQ(m.titulo, QStringLiteral("Atenção"));
  EXPECT_EQ(m.botao, QStringLiteral("Encerrar"));
  EXPECT_EQ(m.texto, QStringLiteral("Não foi possível conecta-se com o banco de dados, Houve Erro\rDetalhes do Erro \r") +
                         GetParam().frase(ambiente()));
  EXPECT_FALSE(dm->DataBase.isOpen());
  EXPECT_FALSE(dm->TConexao.isActive());
}

const test::TestCluster& semTls() { return test::TestCluster::get(); }

INSTANTIATE_TEST_SUITE_P(
    Casos, RecusaTest,
    ::testing::Values(
        Recusa{"a_root_certificate_that_did_not_sign_the_servers",
               [](const Ambiente& a) {
                 return a.tls(QStringLiteral("localhost"), QStringLiteral("verify-full"),
                              a.certificado(QStringLiteral("outra-ca.crt")));
               },
               [](const Ambiente& a) {
                 return QStringLiteral("O certificado do servidor localhost (porta %1) não foi emitido pela autoridade "
                                       "certificadora de %2 (SslRootCert em [Sessao]).")
                     .arg(a.porta)
                     .arg(a.certificado(QStringLiteral("outra-ca.crt")));
               }},
        Recusa{"a_certificate_for_another_host_name",
               [](const Ambiente& a) { return a.tls(QStringLiteral("127.0.0.1"), QStringLiteral("verify-full")); },
               [](const Ambiente&) {
                 return QStringLiteral("O certificado do servidor é de localhost, e não de 127.0.0.1 (Host em [Sessao]), "
                                       "o que o modo verify-full (SslMode em [Sessao]) não aceita.");
               }},
        Recusa{"require_against_a_server_without_tls",
               [](const Ambiente&) {
                 return QStringLiteral("Host=%1\nPort=%2\nDatabase=postgres\nUser=%3\nSslMode=require\n")
                     .arg(semTls().host)
                     .arg(semTls().port)
                     .arg(semTls().user);
               },
               [](const Ambiente&) {
                 return QStringLiteral("O servidor %1 (porta %2) não aceita conexões com TLS, que o modo require "
                                       "(SslMode em [Sessao]) exige.")
                     .arg(semTls().host)
                     .arg(semTls().port);
               }},
        Recusa{"a_missing_root_certificate_file",
               [](const Ambiente& a) {
                 return a.tls(QStringLiteral("localhost"), QStringLiteral("verify-full"), a.arquivo(QStringLiteral("ca.crt")));
               },
               [](const Ambiente& a) {
                 return QStringLiteral("O arquivo da autoridade certificadora %1 (SslRootCert em [Sessao]) não existe.")
                     .arg(a.arquivo(QStringLiteral("ca.crt")));
               }},
        Recusa{"a_missing_client_key",
               [](const Ambiente& a) { return a.cliente(a.arquivo(QStringLiteral("cliente.key"))); },
               [](const Ambiente& a) {
                 return QStringLiteral("A chave do certificado do cliente %1 (SslKey em [Sessao]) não existe.")
                     .arg(a.arquivo(QStringLiteral("cliente.key")));
               }}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(SessaoTls, a_client_key_others_may_read_is_refused_before_connecting) {
  const QString chave = pasta.filePath(QStringLiteral("cliente.key"));
  ASSERT_TRUE(QFile::copy(certificado(QStringLiteral("cliente.key")), chave));
  QFile::setPermissions(chave, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
  MensagemRecorder mensagens;
  mensagens.responder(MensagemRecorder::Resposta::Esc);
  auto dm = iniciar(ambiente().cliente(chave));
  ASSERT_EQ(mensagens.mensagens().size(), 1u);
  EXPECT_TRUE(mensagens.mensagens().front().texto.endsWith(
      QStringLiteral("A chave do certificado do cliente %1 (SslKey em [Sessao]) pode ser lida por outros usuários: "
                     "deixe-a só para o dono (chmod 600).")
          .arg(QDir::toNativeSeparators(chave))))
      << ::testing::PrintToString(mensagens.mensagens());
}

// ---- The watch: a certificate refused on reconnection is a connection that failed -------------

TEST_F(SessaoTls, a_certificate_refused_on_reconnection_brings_the_loss_message_and_tentar_retries) {
  const QString ca = pasta.filePath(QStringLiteral("ca.crt"));
  ASSERT_TRUE(QFile::copy(certificado(QStringLiteral("ca.crt")), ca));
  auto dm = iniciar(ambiente().tls(QStringLiteral("localhost"), QStringLiteral("verify-full"), ca));
  ASSERT_TRUE(dm->DataBase.isOpen());
  int conexoes = 0;
  QObject::connect(&dm->DataBase, &db::Session::afterConnect, [&] { ++conexoes; });

  // The authority the settings name changes under the running program; the backend goes.
  ASSERT_TRUE(QFile::remove(ca));
  ASSERT_TRUE(QFile::copy(certificado(QStringLiteral("outra-ca.crt")), ca));
  MensagemRecorder mensagens;
  mensagens.responder(MensagemRecorder::Resposta::BotaoPrincipal);
  mensagens.aoMostrar = [&](const test::MensagemVista&) {
    EXPECT_FALSE(dm->DataBase.isOpen()) << "never on a server whose certificate was refused";
    QFile::remove(ca);
    QFile::copy(certificado(QStringLiteral("ca.crt")), ca);
  };
  db::Session admin;
  admin.open(servidorTls->servidores->local(QStringLiteral("tls")));
  admin.exec(QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity where usename = 'velorin'"));
  // The statement that finds the connection gone brings the watch at once.
  EXPECT_THROW(dm->DataBase.exec(QStringLiteral("select 1")), db::DbError);

  ASSERT_TRUE(test::waitFor([&] { return conexoes > 0; }, 15000)) << "no reconnection after Tentar";
  ASSERT_EQ(mensagens.mensagens().size(), 1u);
  EXPECT_EQ(mensagens.mensagens().front().texto, kPerda);
  EXPECT_EQ(mensagens.mensagens().front().botao, QStringLiteral("Tentar"));
  EXPECT_TRUE(sobreTls(*dm));
}

}  // namespace
