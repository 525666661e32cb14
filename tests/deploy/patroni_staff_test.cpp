// The staff record screen on a three-node Patroni cluster the test starts for itself, `Host`
// listing the three servers: the clerk has typed a new servant when the primary's node crashes;
// after Patroni has promoted a standby, F2 says what a lost connection says, keeps what was
// typed, and the next F2 stores it once on the new primary.
#include "admin.h"
#include "core/UdmControle.h"
#include "core/Udmdados.h"
#include "platform/ui/fieldform.h"
#include "platform/ui/tabpages.h"
#include "staff/Uservidor.h"
#include "staff/cadastro/UservidorCadastro.h"
#include "support/data_home.h"
#include "support/fake_clock.h"
#include "support/mensagem_recorder.h"
#include "support/modal_helper.h"
#include "support/modules.h"
#include "support/prompt_recorder.h"
#include "support/widget_input.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

using namespace velorin;

const QString kSalvo = QStringLiteral("Dados Salvos Com Sucesso.");
const QString kNaoSalvo = QStringLiteral(
    "A conexão com o servidor caiu durante a gravação e os dados não foram salvos; o que foi digitado continua na "
    "tela para salvar de novo.");

// Reads one value from the KEY='value' lines the cluster script prints; the quotes are optional.
// The multiline option lets ^ and $ match at each line, so the key may stand anywhere in the
// output: a line KEY='1,2,3' gives 1,2,3. A key that is not there gives an empty string. The key
// goes into the pattern unescaped, so it must hold no characters special to a regular expression.
QString envValue(const QString& env, const char* key) {
  const QRegularExpression re(QStringLiteral("^%1='?([^'\\n]*)'?$").arg(QLatin1String(key)),
                              QRegularExpression::MultilineOption);
  return re.match(env).captured(1);
}

// Starts a new cluster for each test, fills its database, and opens the staff screen as a
// logged-in user. The helpers then work the screen with mouse and keyboard, while the script
// controls the nodes and separate sessions look at what was stored.
class PatroniStaff : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!QFile::exists(QStringLiteral("/usr/bin/patroni")) || !QFile::exists(QStringLiteral("/usr/bin/etcd")))
      GTEST_SKIP() << "Patroni or etcd not installed (packages patroni, etcd-server)";
    ASSERT_TRUE(pasta.isValid());
    // QTemporaryDir makes its folder for the owner alone; these rights let processes of another
    // user reach the cluster's files below it.
    QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFile::ReadOther | QFile::ExeOther);
    // Set before the start command, so TearDown also stops a cluster that came up only in part.
    // After a skip it is still empty, and there is nothing to stop.
    raiz = dir.filePath(QStringLiteral("grupo"));
    const std::optional<QString> env =
        cluster({QStringLiteral("start"), QStringLiteral("--database"), QStringLiteral("velorin"), QStringLiteral("--owner"),
                 QString::number(QCoreApplication::applicationPid())});
    ASSERT_TRUE(env);
    const QStringList portas = envValue(*env, "VELORIN_PATRONI_PORTS").split(QLatin1Char(','));
    ASSERT_EQ(portas.size(), 3) << env->toStdString();
    parametros.host = envValue(*env, "VELORIN_PATRONI_HOSTS");
    // Kept in the order the script gives them, since the ports are paired with the hosts by
    // position.
    for (const QString& p : portas) parametros.ports << p.toInt();
    parametros.database = QStringLiteral("velorin");
    parametros.user = QStringLiteral("postgres");
    parametros.sslMode = QStringLiteral("disable");
    // A node that does not answer may hold up an attempt only briefly, because the waits in the
    // tests have to cover reaching the new primary.
    parametros.connectTimeoutSeconds = 3;
    {
      // This session lives only in the block, so it is closed before the data module opens the one
      // under test.
      db::Session s;
      s.open(parametros);
      admin::initDatabase(s);
      usuario = s.exec(QStringLiteral("insert into servidores (nome) values ('Atendente') returning codigo")).value(0, 0).toInt();
      // The user needs this row of rights on frmServidor, tied to the code returned by the insert
      // above; the same code is used to log in.
      s.exec(QStringLiteral("insert into acessos (idfunc, idform, abrir, novo, alterar, excluir, consulta)\n"
                            "values (:u, 'frmServidor', true, true, true, true, true)"),
             {{QStringLiteral("u"), db::Param::integer(usuario)}});
    }
    dados = test::dataModule(parametros);
    ASSERT_TRUE(dados->DataBase.isOpen());
    controle = std::make_unique<core::TDmControle>();
    sessao.logIn(usuario, QStringLiteral("ATENDENTE"));
    sessao.serverDate(QDate(2026, 3, 10));
    frm = std::make_unique<staff::TfrmServidor>();
    frm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frm.get()));
    ASSERT_TRUE(ativar());
  }
  // Takes things down against the order of SetUp: the screen goes before the modules, and the
  // servers stop only once the data module's session is gone. After a skip or an early failure the
  // pointers are null, which reset accepts.
  void TearDown() override {
    frm.reset();
    controle.reset();
    dados.reset();
    if (!raiz.isEmpty()) cluster({QStringLiteral("stop")});
  }

  // Runs one script command and returns its trimmed output, or nullopt after recording a failure.
  // The optional tells only whether the command succeeded: a command that prints nothing gives an
  // empty string, which still passes ASSERT_TRUE. The root folder is put after the command, so
  // {"wait-new-leader", name, "90"} runs as wait-new-leader, root, name, 90.
  std::optional<QString> cluster(const QStringList& args, int timeoutMs = 180000) {
    QProcess p;
    QStringList all{qEnvironmentVariable("VELORIN_TEST_PATRONI", qEnvironmentVariable("VELORIN_SOURCE_DIR") +
                                                                      QStringLiteral("/scripts/patroni-cluster.sh")),
                    args.value(0), raiz};
    all << args.mid(1);
    p.start(QStringLiteral("bash"), all);
    if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
      ADD_FAILURE() << "patroni-cluster.sh " << args.join(QLatin1Char(' ')).toStdString() << ": "
                    << p.readAllStandardError().toStdString();
      return std::nullopt;
    }
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
  }
  bool ativar() {
    if (QApplication::activeWindow() == frm.get()) return true;
    frm->activateWindow();
    // The window system activates a window in its own time, so the request has to be followed by a
    // wait.
    return test::waitFor([this] { return QApplication::activeWindow() == frm.get(); });
  }
  // Null when the column has no control or its control is not a line edit; digitar checks for this
  // before typing.
  QLineEdit* caixa(const QString& coluna) { return qobject_cast<QLineEdit*>(frm->TabCadastro->Campos->control(coluna)); }
  // Enters text as a clerk would: it brings up the tab page that holds the box, clicks the box to
  // focus it, then types. A failed ASSERT leaves only this helper, and the test itself goes on.
  void digitar(const QString& coluna, const QString& texto) {
    QLineEdit* e = caixa(coluna);
    ASSERT_NE(e, nullptr) << coluna.toStdString();
    ui::TabPages* abas = frm->TabCadastro->PageDados;
    for (int i = 0; i < abas->count(); ++i)
      if (abas->widget(i)->isAncestorOf(e) && abas->currentIndex() != i)
        QTest::mouseClick(abas->tabStrip(), Qt::LeftButton, {}, abas->tabRect(i).center());
    QTest::mouseClick(e, Qt::LeftButton);
    test::typeText(e, texto);
  }
  void f2() {
    ASSERT_TRUE(ativar());
    // The key goes to the widget that has the focus, as a real key press would, so the window must
    // be active first.
    QWidget* w = QApplication::focusWidget();
    ASSERT_NE(w, nullptr);
    QTest::keyClick(w, Qt::Key_F2);
  }
  // Servants of that name on the server that takes writes now, asked on a session of its own.
  int noPrimario(const QString& nome) {
    db::Session s;
    s.open(parametros);
    return s.exec(QStringLiteral("select count(*) from servidores where nome = :n"), {{QStringLiteral("n"), db::Param::text(nome)}})
        .value(0, 0)
        .toInt();
  }
  // The nodes differ by port, so the port tells which of them serves the session. The tests
  // compare it with the second word of what the script prints for a leader.
  int portaDaSessao() { return dados->DataBase.exec(QStringLiteral("select inet_server_port()")).value(0, 0).toInt(); }

  // Declared first, so destroyed last: the folder outlives the other members and is removed after
  // TearDown has stopped the cluster.
  QTemporaryDir dir;
  QString raiz;
  test::DataHome pasta;
  test::SessionState sessao;
  test::FakeClock relogio{QDateTime(QDate(2026, 3, 11), QTime(14, 35, 7))};
  test::PromptRecorder prompts;
  test::MensagemRecorder mensagens;
  db::ConnectionParams parametros;
  std::unique_ptr<core::TDmdados> dados;
  std::unique_ptr<core::TDmControle> controle;
  std::unique_ptr<staff::TfrmServidor> frm;
  int usuario = 0;
};

TEST_F(PatroniStaff, a_new_servant_typed_before_the_primary_crashed_is_stored_once_on_the_promoted_standby) {
  const std::optional<QString> lider = cluster({QStringLiteral("leader")});
  ASSERT_TRUE(lider);
  // The session must begin on the node about to be killed, or the crash would not touch it.
  ASSERT_EQ(portaDaSessao(), lider->section(QLatin1Char(' '), 1).toInt());
  QTest::mouseClick(frm->TabCadastro->btNovo, Qt::LeftButton);
  digitar(QStringLiteral("nome"), QStringLiteral("MARIA DO FAILOVER"));
  digitar(QStringLiteral("rgie"), QStringLiteral("RG 1"));

  const std::optional<QString> morto = cluster({QStringLiteral("kill-leader")});
  ASSERT_TRUE(morto);
  // Starts once the kill command has returned, so the time printed at the end leaves out the kill
  // itself. It is only reported, not checked.
  QElapsedTimer desdeAQueda;
  desdeAQueda.start();
  const std::optional<QString> novo = cluster({QStringLiteral("wait-new-leader"), *morto, QStringLiteral("90")});
  ASSERT_TRUE(novo);
  const qint64 ateAPromocao = desdeAQueda.elapsed();

  // The save finds the old primary's connection gone: nothing was sent, nothing stored.
  f2();
  ASSERT_TRUE(test::waitFor([&] { return !prompts.texts().isEmpty(); }));
  EXPECT_EQ(prompts.texts(), QStringList{kNaoSalvo});
  // The watch's next tick reaches the new primary; what was typed comes back with the connection.
  dados->TConexao.start(1);
  // Both conditions are needed: an open connection alone does not show that the typed text is back
  // in its box.
  ASSERT_TRUE(test::waitFor([&] { return dados->DataBase.isOpen() && caixa(QStringLiteral("nome"))->text() ==
                                                                         QStringLiteral("MARIA DO FAILOVER"); },
                            15000));
  // With an interval of 1 ms the watch would go on ticking through the checks below.
  dados->TConexao.stop();
  EXPECT_EQ(portaDaSessao(), novo->section(QLatin1Char(' '), 1).toInt());
  EXPECT_TRUE(mensagens.mensagens().empty()) << "a server took writes again: no loss message";

  f2();
  // The recorder keeps the earlier prompts, so only the last one belongs to this save.
  EXPECT_EQ(prompts.texts().back(), kSalvo);
  EXPECT_EQ(noPrimario(QStringLiteral("MARIA DO FAILOVER")), 1);
  std::printf("patroni: crash to promotion %lld ms\n", static_cast<long long>(ateAPromocao));
}

// The save is on its way when the primary crashes (a trigger holds it there): once Patroni has
// promoted a standby and the session is on it, the clerk is told the save did not go through,
// finds what was typed on the screen, and F2 stores it once.
TEST_F(PatroniStaff, a_save_in_flight_when_the_primary_crashed_is_settled_on_the_promoted_standby) {
  const std::optional<QString> lider = cluster({QStringLiteral("leader")});
  ASSERT_TRUE(lider);
  {
    db::Session s;
    s.open(parametros);
    // The trigger delays inserts only on the port of the present leader. Once a standby on another
    // port has been promoted, the condition is false and the same insert goes through at once,
    // which is what the second F2 relies on.
    s.execScript(QStringLiteral("create function segura() returns trigger language plpgsql as\n"
                                "$$ begin if inet_server_port() = %1 then perform pg_sleep(60); end if; return new; end $$;\n"
                                "create trigger segura before insert on servidores for each row execute function segura()")
                     .arg(lider->section(QLatin1Char(' '), 1)));
  }
  ASSERT_TRUE(cluster({QStringLiteral("sync")}));
  QTest::mouseClick(frm->TabCadastro->btNovo, Qt::LeftButton);
  digitar(QStringLiteral("nome"), QStringLiteral("MARIA NA QUEDA"));
  digitar(QStringLiteral("rgie"), QStringLiteral("RG 2"));

  // The crash comes while the insert waits in the trigger.
  QProcess queda;
  // Started directly instead of through cluster(), which would return only after the crash; here
  // the script has to run while F2 sends the insert.
  queda.start(QStringLiteral("bash"), {qEnvironmentVariable("VELORIN_TEST_PATRONI", qEnvironmentVariable("VELORIN_SOURCE_DIR") +
                                                                                       QStringLiteral("/scripts/patroni-cluster.sh")),
                                       QStringLiteral("kill-leader"), raiz});
  f2();
  ASSERT_TRUE(queda.waitForFinished(60000));
  const QString morto = QString::fromUtf8(queda.readAllStandardOutput()).trimmed();
  // The node that died must be the one whose port is written in the trigger, or the insert would
  // not have been held there. The first word of the leader line is its name.
  EXPECT_EQ(morto, lider->section(QLatin1Char(' '), 0, 0));
  EXPECT_TRUE(prompts.texts().isEmpty()) << "nothing is said before the outcome is known";
  const std::optional<QString> novo = cluster({QStringLiteral("wait-new-leader"), morto, QStringLiteral("90")});
  ASSERT_TRUE(novo);

  // The outcome can be settled only over a new connection, so the watch is hurried here as well.
  dados->TConexao.start(1);
  ASSERT_TRUE(test::waitFor([&] { return !prompts.texts().isEmpty(); }, 20000)) << "nothing said once the connection was back";
  dados->TConexao.stop();
  EXPECT_EQ(prompts.texts(), QStringList{kNaoSalvo});
  EXPECT_EQ(portaDaSessao(), novo->section(QLatin1Char(' '), 1).toInt());
  ASSERT_TRUE(test::waitFor([&] { return caixa(QStringLiteral("nome"))->text() == QStringLiteral("MARIA NA QUEDA"); }))
      << "nothing typed is lost";
  // Checked before the second F2: it shows that the message told the truth and the interrupted
  // insert left no row. The count of 1 at the end then comes from the second save alone.
  EXPECT_EQ(noPrimario(QStringLiteral("MARIA NA QUEDA")), 0);

  f2();
  EXPECT_EQ(prompts.texts().back(), kSalvo);
  EXPECT_EQ(noPrimario(QStringLiteral("MARIA NA QUEDA")), 1);
}

}  // namespace
