/*
 * Drives the main window's undo and remote support commands as a user would, by key, menu and
 * button, and checks the boxes shown, the files left and the programs started. The fixture points
 * the window's folders at a temporary installation, and each test prepares files and settings
 * there, queues its answers and only then picks the entry. Support programs and executables are
 * shell scripts that leave a mark file, which proves that they ran. The download tests add a local
 * HTTPS server whose certificate this process is made to trust.
 */
#include "core/UdmControle.h"
#include "core/Udmdados.h"
#include "core/sessao.h"
#include "platform/desktop/termination.h"
#include "shell/UPrincipal.h"
#include "shell/ferramentas.h"
#include "support/mensagem_recorder.h"
#include "support/modal_helper.h"
#include "support/prompt_recorder.h"
#include "support/files.h"
#include "support/modules.h"
#include "support/processes.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace core = velorin::core;
namespace db = velorin::db;
namespace desktop = velorin::desktop;
namespace shell = velorin::shell;
using velorin::shell::Tfrmprincipal;
using velorin::test::PromptRecorder;
using velorin::test::RecordedPrompt;
using velorin::test::readFile;
using velorin::test::waitFor;
using velorin::test::writeFile;

namespace {

const QString kTelefone = QStringLiteral("(11) 4002-8922");
// The phone number in this question is the one configurar() writes to the settings file, so it
// must change together with kTelefone.
const QString kSegundaPergunta = QStringLiteral(
    "Você tem Certeza? Após abrir o progama de suporte remoto ligue para (11) 4002-8922 e Informe Sua Id.");
const QString kPerguntaDownload = QStringLiteral("Não foi encontrado o programa em sua maquina, Deseja Baixar?");


// Gives lower-case hexadecimal, computed here with Qt and not with the shell's own digest
// function, so the expected values stay independent of the code under test.
QString sha256(const QByteArray& b) {
  return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex());
}

// A small HTTPS server on the loopback with a certificate made for the test and trusted by this
// process only; it answers every request with one status and body.
class ServidorHttps {
 public:
  // False (with the reason) when no certificate could be made here.
  bool iniciar(QString* motivo) {
    // The certificate is made afresh with the openssl tool, so no private key is kept with the
    // sources. Where the tool is missing the caller skips.
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    // The comma expression stores the reason and returns false; the same form serves each failure
    // below.
    if (openssl.isEmpty()) return *motivo = QStringLiteral("openssl not found"), false;
    const QString chave = m_pasta.filePath(QStringLiteral("chave.pem"));
    const QString certificado = m_pasta.filePath(QStringLiteral("cert.pem"));
    // The key is written without a passphrase because it is read back without one. The alternative
    // name must carry the IP address, as the client checks the host it connects to against the
    // certificate; the tests connect by address.
    const int rc = QProcess::execute(openssl, {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                                               QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                                               QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                                               QStringLiteral("-keyout"), chave, QStringLiteral("-out"), certificado,
                                               QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"),
                                               QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                                               QStringLiteral("subjectAltName=IP:127.0.0.1")});
    if (rc != 0) return *motivo = QStringLiteral("openssl req failed"), false;
    const QList<QSslCertificate> certs = QSslCertificate::fromPath(certificado);
    QFile k(chave);
    if (certs.isEmpty() || !k.open(QIODevice::ReadOnly)) return *motivo = QStringLiteral("no certificate"), false;
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setLocalCertificate(certs.first());
    // The algorithm must agree with the "ec" key requested from openssl, or the key does not load.
    conf.setPrivateKey(QSslKey(k.readAll(), QSsl::Ec));
    m_servidor.setSslConfiguration(conf);
    // Changing the default configuration reaches connections that the window's download opens
    // later, without access to its network objects. It has to happen before the first request, or
    // the handshake fails on an unknown issuer.
    QSslConfiguration cliente = QSslConfiguration::defaultConfiguration();
    cliente.addCaCertificate(certs.first());
    QSslConfiguration::setDefaultConfiguration(cliente);
    // With QSslServer a connection joins the pending queue only after its handshake, and this
    // signal tells of that moment; newConnection is not tied to the queue in the same way.
    QObject::connect(&m_servidor, &QTcpServer::pendingConnectionAvailable, [this] { aceitar(); });
    // Port 0 lets the system pick a free port, so endereco() gives a usable address only after
    // this call.
    if (!m_servidor.listen(QHostAddress::LocalHost, 0)) return *motivo = m_servidor.errorString(), false;
    return true;
  }
  QString endereco() const {
    return QStringLiteral("https://127.0.0.1:%1/suporte/Suporte.exe").arg(m_servidor.serverPort());
  }
  // Sets the answer for requests that arrive from now on. Until it is called the answer is 200
  // with an empty body.
  void responder(int status, const QByteArray& corpo) {
    m_status = status;
    m_corpo = corpo;
  }
  // Counts requests whose header arrived completely; a connection that sends none, or fails its
  // handshake, adds nothing.
  int pedidos = 0;

 private:
  // Runs on the test's own thread, so requests are answered only while an event loop turns, as it
  // does during the window's download.
  void aceitar() {
    // Takes everything queued, since several connections may be waiting by the time the signal is
    // handled.
    while (QTcpSocket* s = m_servidor.nextPendingConnection()) {
      // Each connection has its own buffer, which lives as long as its socket: the socket deletes
      // itself after disconnecting, and the buffer goes with it.
      auto* pedido = new QByteArray;
      QObject::connect(s, &QObject::destroyed, [pedido] { delete pedido; });
      QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
      QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, pedido] {
        *pedido += s->readAll();
        // A request can arrive in several pieces; the blank line that ends its header is awaited
        // before answering.
        if (!pedido->contains("\r\n\r\n")) return;
        ++pedidos;
        const QByteArray motivo = m_status == 200 ? "OK" : "Not Found";
        s->write("HTTP/1.1 " + QByteArray::number(m_status) + ' ' + motivo + "\r\nContent-Length: " +
                 QByteArray::number(m_corpo.size()) + "\r\nConnection: close\r\n\r\n" + m_corpo);
        // Closes only once the written bytes have gone out, so a large body is not cut short.
        s->disconnectFromHost();
      });
    }
  }
  QTemporaryDir m_pasta;
  QSslServer m_servidor;
  int m_status = 200;
  QByteArray m_corpo;
};

class MenuTest : public velorin::test::ModulesTest {
 protected:
  // Sets up the installation before the window is shown. The base fixture may skip the test, and
  // gtest would still go on with this function, so that is checked first.
  void SetUp() override {
    ModulesTest::SetUp();
    if (IsSkipped()) return;
    sessao.logIn(1, QStringLiteral("ANA"));
    // Folders with blanks, accents and a quote, as a real installation may have.
    programa = pasta.filePath(QStringLiteral("Programas Públicos/Velorin d'Ávila"));
    atual = pasta.filePath(QStringLiteral("trabalho atual"));
    // UpdateA holds the previous executable that the undo command looks for; it starts out empty.
    ASSERT_TRUE(QDir().mkpath(programa + QStringLiteral("/UpdateA")));
    ASSERT_TRUE(QDir().mkpath(atual));
    frm = std::make_unique<Tfrmprincipal>();
    // From here the commands work on the temporary folders instead of the folder of the test
    // executable.
    frm->Locais.pastaPrograma = programa;
    frm->Locais.executavel = programa + QStringLiteral("/velorin");
    frm->Locais.pastaAtual = atual;
    frm->Locais.arquivoConfiguracao = programa + QStringLiteral("/Velorin.ini");
    frm->show();
    frm->activateWindow();
    // Key events need an active window: F12 in escolher() would otherwise be lost.
    ASSERT_TRUE(QTest::qWaitForWindowActive(frm.get()));
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    // The window goes first, while what the base fixture set up for it still stands.
    frm.reset();
    ModulesTest::TearDown();
  }

  // Writes the whole settings file anew. An empty digest leaves the Sha256 key present without a
  // value, which is the unconfigured case.
  void configurar(const QString& endereco, const QString& resumo) {
    ASSERT_TRUE(writeFile(frm->Locais.arquivoConfiguracao,
                       QStringLiteral("[Sessao]\nHost=127.0.0.1\n[Suporte]\nEndereco=%1\nSha256=%2\nTelefone=%3\n")
                           .arg(endereco, resumo, kTelefone)
                           .toUtf8()));
  }
  // Opens the popup menu with F12 and clicks the middle of the entry. The popup must be visible
  // before its geometry is of use. Answers have to be queued before this call, as the boxes come
  // up during it.
  void escolher(QAction* entrada) {
    QTest::keyClick(frm.get(), Qt::Key_F12);
    ASSERT_TRUE(waitFor([&] { return frm->PMenu->isVisible(); }));
    QTest::mouseClick(frm->PMenu, Qt::LeftButton, {}, frm->PMenu->actionGeometry(entrada).center());
  }
  QString suporte() const { return programa + QStringLiteral("/Suporte.exe"); }
  QString marca() const { return pasta.filePath(QStringLiteral("marca")); }
  // A stand-in support program: leaves a mark when it runs.
  QByteArray programaSuporte() const {
    // The mark lies directly under the temporary folder, not under the program folder, whose
    // apostrophe would end the single quotes of the script.
    return QStringLiteral("#!/bin/sh\necho suporte > '%1'\n").arg(marca()).toUtf8();
  }
  // Lists plain files only, so the UpdateA folder does not show up in the exact comparisons made
  // by the tests.
  QStringList arquivos(const QString& lugar) const { return QDir(lugar).entryList(QDir::Files); }

  QString programa;
  QString atual;
  PromptRecorder prompts;
  velorin::test::MensagemRecorder mensagens;
  std::unique_ptr<Tfrmprincipal> frm;
};

TEST_F(MenuTest, without_a_recovery_file_undo_only_says_so) {
  escolher(frm->MenuItem6);
  ASSERT_EQ(prompts.prompts().size(), 1u);
  EXPECT_EQ(prompts.prompts()[0].kind, RecordedPrompt::Kind::Information);
  EXPECT_EQ(prompts.prompts()[0].text, QStringLiteral("Não Existe Arquivo de Recuperação!"));
  // Command files for the undo are written to the current folder, so an empty one shows that
  // nothing was prepared.
  EXPECT_TRUE(arquivos(atual).isEmpty());
}

TEST_F(MenuTest, answering_no_to_undo_writes_no_command_file) {
  ASSERT_TRUE(writeFile(programa + QStringLiteral("/UpdateA/velorin"), "anterior", true));
  prompts.answerNo();
  escolher(frm->MenuItem6);
  ASSERT_EQ(prompts.prompts().size(), 1u);
  EXPECT_EQ(prompts.prompts()[0].title, QStringLiteral("Atenção"));
  EXPECT_EQ(prompts.prompts()[0].text,
            QStringLiteral("Você deseja desfazer a atualização, O sistema vai se fecha e abrir novamente com versão "
                           "anterior ?"));
  EXPECT_TRUE(arquivos(atual).isEmpty());
}

TEST_F(MenuTest, undo_ends_the_process_puts_back_the_previous_executable_and_starts_it) {
  // The running program is a stand-in process; its executable and the previous one are scripts.
  QProcess emExecucao;
  // The process to be ended is a sleep and not the test itself, which has to survive to check the
  // result.
  emExecucao.start(QStringLiteral("sleep"), {QStringLiteral("300")});
  ASSERT_TRUE(emExecucao.waitForStarted());
  QProcess vizinho;  // a process of the same name that must survive
  vizinho.start(QStringLiteral("sleep"), {QStringLiteral("300")});
  ASSERT_TRUE(vizinho.waitForStarted());
  // The undo ends the process with this id; the neighbour's id is given nowhere, so ending by name
  // would show up below.
  frm->Locais.processo = emExecucao.processId();
  const QByteArray anterior = QStringLiteral("#!/bin/sh\necho reiniciado > '%1'\n").arg(marca()).toUtf8();
  ASSERT_TRUE(writeFile(frm->Locais.executavel, "#!/bin/sh\necho atual\n", true));
  ASSERT_TRUE(writeFile(programa + QStringLiteral("/UpdateA/velorin"), anterior, true));
  // Makes sure that the mark awaited below can only come from the restarted program.
  ASSERT_FALSE(QFile::exists(marca()));

  prompts.answerYes();
  escolher(frm->MenuItem6);
  // The shell makes the file before it writes the line into it.
  ASSERT_TRUE(waitFor([&] { return readFile(marca()) == "reiniciado\n"; }, 15000))
      << "the previous executable was started";
  EXPECT_TRUE(waitFor([&] { return emExecucao.state() == QProcess::NotRunning; }));
  EXPECT_EQ(readFile(frm->Locais.executavel), anterior);
  // The script removes itself near its end, possibly after the mark appears, hence the wait.
  EXPECT_TRUE(waitFor([&] { return arquivos(atual).isEmpty(); })) << "the command file deletes itself";
  // No copy or temporary file may stay beside the executable; the settings file is absent because
  // this test does not call configurar().
  EXPECT_EQ(arquivos(programa), QStringList{QStringLiteral("velorin")});
  EXPECT_EQ(vizinho.state(), QProcess::Running) << "only this process is ended";
  vizinho.kill();
  vizinho.waitForFinished();
}

TEST_F(MenuTest, with_the_program_present_only_the_second_question_is_asked_and_it_starts) {
  ASSERT_TRUE(writeFile(suporte(), programaSuporte(), true));
  // The .invalid domain is reserved and never resolves, so this test cannot pass by way of a
  // download. The digest is that of the file present, which lets it start.
  configurar(QStringLiteral("https://suporte.invalid/suporte/Suporte.exe"), sha256(programaSuporte()));
  prompts.answerYes();
  escolher(frm->MenuItem9);
  ASSERT_EQ(prompts.prompts().size(), 1u) << ::testing::PrintToString(prompts.texts());
  EXPECT_EQ(prompts.prompts()[0].title, QStringLiteral("Suporte Remoto"));
  EXPECT_EQ(prompts.prompts()[0].text, kSegundaPergunta);
  ASSERT_TRUE(waitFor([&] { return QFile::exists(marca()); }, 15000));
  EXPECT_TRUE(waitFor([&] { return !QFile::exists(programa + QStringLiteral("/Suporte.sh")); }))
      << "the command file deletes itself";
}

TEST_F(MenuTest, answering_no_to_the_second_question_starts_nothing) {
  ASSERT_TRUE(writeFile(suporte(), programaSuporte(), true));
  configurar(QStringLiteral("https://suporte.invalid/suporte/Suporte.exe"), sha256(programaSuporte()));
  prompts.answerNo();
  // Takes the other way to the same command, through the services button and the support button it
  // reveals, instead of the menu.
  QTest::mouseClick(frm->btServicos, Qt::LeftButton);
  QTest::mouseMove(frm->btServicos);
  ASSERT_TRUE(waitFor([&] { return frm->btSolicitarSuporte->isVisible(); }));
  QTest::mouseClick(frm->btSolicitarSuporte, Qt::LeftButton);
  EXPECT_EQ(prompts.texts(), QStringList{kSegundaPergunta});
  EXPECT_FALSE(QFile::exists(programa + QStringLiteral("/Suporte.sh")));
}

TEST_F(MenuTest, a_support_program_that_does_not_match_its_digest_is_not_started) {
  ASSERT_TRUE(writeFile(suporte(), programaSuporte(), true));
  // The digest is well formed but belongs to other content, so the comparison itself is tested,
  // not the handling of a missing value.
  configurar(QStringLiteral("https://suporte.invalid/suporte/Suporte.exe"), sha256("outro programa"));
  prompts.answerYes();
  escolher(frm->MenuItem9);
  EXPECT_EQ(prompts.texts(),
            (QStringList{kSegundaPergunta, QStringLiteral("O programa de suporte remoto não confere com o resumo "
                                                          "SHA-256 do Velorin.ini e não foi aberto.")}));
  EXPECT_FALSE(QFile::exists(programa + QStringLiteral("/Suporte.sh")));
  // A program started is running, or has left its mark, by the time its start returned.
  QCoreApplication::processEvents();
  // The mark alone could miss a program that started but has not written yet, so the process list
  // is searched too.
  EXPECT_FALSE(velorin::test::processRuns(suporte()));
  EXPECT_FALSE(QFile::exists(marca()));
}

TEST_F(MenuTest, answering_no_to_the_download_asks_nothing_more) {
  configurar(QStringLiteral("https://suporte.invalid/suporte/Suporte.exe"), sha256(programaSuporte()));
  prompts.answerNo();
  escolher(frm->MenuItem9);
  // A refused download ends the command: the question about calling support does not follow.
  EXPECT_EQ(prompts.texts(), QStringList{kPerguntaDownload});
  EXPECT_FALSE(QFile::exists(suporte()));
}

TEST_F(MenuTest, a_download_address_that_is_not_https_is_refused_without_a_connection) {
  QTcpServer http;
  int conexoes = 0;
  // Counts connections at the TCP level, so even one that never sends a request would be noticed.
  QObject::connect(&http, &QTcpServer::newConnection, [&] { ++conexoes; });
  ASSERT_TRUE(http.listen(QHostAddress::LocalHost, 0));
  configurar(QStringLiteral("http://127.0.0.1:%1/suporte/Suporte.exe").arg(http.serverPort()), sha256(programaSuporte()));
  prompts.answerYes();
  escolher(frm->MenuItem9);
  EXPECT_EQ(prompts.texts(),
            (QStringList{kPerguntaDownload, QStringLiteral("O endereço do programa de suporte remoto (Endereco em "
                                                           "[Suporte] do Velorin.ini) precisa ser um endereço https.")}));
  // A connection of the refused download would come before one made now.
  QTcpSocket depois;
  // Proving that nothing connected needs no fixed delay: connections are accepted in order, so
  // once this one is counted, an earlier one would have been counted as well and the total would
  // be 2.
  depois.connectToHost(QHostAddress::LocalHost, http.serverPort());
  ASSERT_TRUE(waitFor([&] { return conexoes > 0; }));
  EXPECT_EQ(conexoes, 1) << "only the one made after the refusal";
  EXPECT_EQ(arquivos(programa), QStringList{QStringLiteral("Velorin.ini")});
}

TEST_F(MenuTest, a_download_without_a_configured_digest_is_refused) {
  // The address is a valid https one, so the missing digest is the only ground for the refusal.
  configurar(QStringLiteral("https://suporte.invalid/suporte/Suporte.exe"), QString());
  prompts.answerYes();
  escolher(frm->MenuItem9);
  EXPECT_EQ(prompts.texts(), (QStringList{kPerguntaDownload, QStringLiteral("O resumo SHA-256 do programa de suporte "
                                                                            "remoto (Sha256 em [Suporte] do Velorin.ini) "
                                                                            "não está configurado.")}));
  EXPECT_EQ(arquivos(programa), QStringList{QStringLiteral("Velorin.ini")});
}

class MenuDownloadTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    // A skip or fatal failure in the base SetUp returns only from that function; without this
    // check the server would be started for a test without a window.
    if (IsSkipped() || HasFatalFailure()) return;
    QString motivo;
    if (!servidor.iniciar(&motivo)) GTEST_SKIP() << motivo.toStdString();
  }
  ServidorHttps servidor;
};

TEST_F(MenuDownloadTest, a_download_whose_digest_does_not_match_is_deleted_and_not_started) {
  // The answer succeeds with a script whose digest differs from the configured one, so the refusal
  // comes from the digest and not from the transfer.
  servidor.responder(200, "#!/bin/sh\necho intruso > /dev/null\n");
  configurar(servidor.endereco(), sha256(programaSuporte()));
  prompts.answerYes();
  escolher(frm->MenuItem9);
  ASSERT_EQ(servidor.pedidos, 1) << "the file was fetched";
  EXPECT_EQ(prompts.texts(),
            (QStringList{kPerguntaDownload,
                         QStringLiteral("O arquivo baixado não confere com o resumo SHA-256 do Velorin.ini e foi apagado.")}));
  EXPECT_EQ(arquivos(programa), QStringList{QStringLiteral("Velorin.ini")}) << "nothing of the download is left";
}

TEST_F(MenuDownloadTest, a_verified_download_is_put_in_place_before_the_second_question) {
  servidor.responder(200, programaSuporte());
  // The digest is configured in capitals, which must match the lower-case digest of the download
  // all the same.
  configurar(servidor.endereco(), sha256(programaSuporte()).toUpper());
  // Yes accepts the download and No declines the support question, so the file is checked in place
  // without being started.
  prompts.answerYes().answerNo();
  escolher(frm->MenuItem9);
  EXPECT_EQ(prompts.texts(), (QStringList{kPerguntaDownload, QStringLiteral("Download Concluído Sucesso."), kSegundaPergunta}));
  EXPECT_EQ(readFile(suporte()), programaSuporte());
  EXPECT_TRUE(QFileInfo(suporte()).isExecutable());
  // The .download name must be gone once the file stands under its final name.
  EXPECT_FALSE(QFile::exists(suporte() + QStringLiteral(".download")));
}

TEST_F(MenuDownloadTest, a_failed_download_asks_nothing_more) {
  // The 404 carries a body too, which must not be stored as if it were the program.
  servidor.responder(404, "não há");
  configurar(servidor.endereco(), sha256(programaSuporte()));
  prompts.answerYes();
  escolher(frm->MenuItem9);
  EXPECT_EQ(prompts.texts(), (QStringList{kPerguntaDownload, QStringLiteral("Houve falha ao tentar baixar o arquivo")}));
  EXPECT_EQ(arquivos(programa), QStringList{QStringLiteral("Velorin.ini")});
}

TEST_F(MenuDownloadTest, a_program_larger_than_the_configured_cap_is_not_stored) {
  QByteArray grande = programaSuporte();
  // One MiB of "#" after the script puts the total above the cap of 1 by the length of the script.
  grande.append(QByteArray(1024 * 1024, '#'));  // just over 1 MB
  servidor.responder(200, grande);
  // The file is written here because configurar() has no size limit among its keys. The digest is
  // that of the large program, so size is the only reason to refuse it.
  ASSERT_TRUE(writeFile(frm->Locais.arquivoConfiguracao,
                        QStringLiteral("[Sessao]\nHost=127.0.0.1\n[Suporte]\nEndereco=%1\nSha256=%2\nTelefone=%3\n"
                                       "TamanhoMaximoMB=1\n")
                            .arg(servidor.endereco(), sha256(grande), kTelefone)
                            .toUtf8()));
  prompts.answerYes();
  escolher(frm->MenuItem9);
  ASSERT_EQ(servidor.pedidos, 1) << "the server was asked";
  // Exceeding the cap gives the same message as a failed transfer, and the support question does
  // not follow.
  EXPECT_EQ(prompts.texts(), (QStringList{kPerguntaDownload, QStringLiteral("Houve falha ao tentar baixar o arquivo")}));
  EXPECT_EQ(arquivos(programa), QStringList{QStringLiteral("Velorin.ini")}) << "nothing of the download is left";
}

}  // namespace
