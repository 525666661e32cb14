/*
 * These tests run TDmdados against a real PostgreSQL database: its first connection, the timer
 * that watches the session, the replacement of a lost backend, a failed start and the change of
 * user. Creating the module does the work, so each test prepares files, recorded answers or clocks
 * first and constructs it afterwards. Creation sets the globals Dmdados and DataServidor, and
 * destruction resets the pointer, so the module is a local of each test. Backend process ids tell
 * whether a session is still the same one or a new one.
 */
#include "core/Udmdados.h"
#include "core/configuracao.h"
#include "core/sessao.h"
#include "platform/db/dataset.h"
#include "platform/desktop/termination.h"
#include "support/fake_clock.h"
#include "support/mensagem_recorder.h"
#include "support/modal_helper.h"
#include "support/modules.h"

#include <QThread>

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <QDir>
#include <QFile>

using velorin::core::DataServidor;
using velorin::core::Dmdados;
using velorin::core::TDmdados;
using velorin::test::MensagemRecorder;
using velorin::test::waitFor;
namespace core = velorin::core;
namespace db = velorin::db;
namespace desktop = velorin::desktop;

namespace {

class DmdadosTest : public velorin::test::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // A skip in the base SetUp returns only from that function, so without this check the derived
    // part would still run for a skipped test.
    if (IsSkipped()) return;
    ASSERT_TRUE(pasta.isValid());
  }
  TDmdados::FonteParametros parametros() const {
    // The parameters are copied into the lambda, so the provider does not depend on the fixture's
    // database object when the module calls it.
    return [p = database->params()] { return p; };
  }
  QDate hojeNoServidor() { return scalar(QStringLiteral("select current_date")).toDate(); }
  // Counts server processes with the pid of the module's connection: 1 while the server still
  // holds that session, 0 once it is gone.
  int conexoesDoModulo(const TDmdados& dm) {
    return scalar(QStringLiteral("select count(*) from pg_stat_activity where pid = :P"),
                  {{QStringLiteral("P"), db::Param::integer(PQbackendPID(dm.DataBase.handle()))}})
        .toInt();
  }
  velorin::test::DataHome pasta;
  velorin::test::SessionState sessao;
};

TEST_F(DmdadosTest, creation_opens_the_session_reads_the_date_and_starts_the_watch) {
  const QString produto = pasta.filePath(QStringLiteral("Velorin"));
  // If the folder were already there, finding it after the creation would prove nothing.
  ASSERT_FALSE(QDir(produto).exists());
  MensagemRecorder mensagens;
  {
    // The inner block ends the module's life before the checks on the null pointer and the closed
    // session.
    TDmdados dm(parametros());
    EXPECT_EQ(Dmdados, &dm);
    EXPECT_TRUE(QDir(produto).exists());
    EXPECT_TRUE(dm.DataBase.isOpen());
    EXPECT_EQ(DataServidor, hojeNoServidor());
    EXPECT_TRUE(dm.TConexao.isActive());
    EXPECT_EQ(dm.TConexao.interval(), 3000);
    EXPECT_EQ(conexoesDoModulo(dm), 1);
  }
  EXPECT_EQ(Dmdados, nullptr);
  EXPECT_EQ(otherSessions(), 0) << "the session is closed at destruction";
  EXPECT_TRUE(mensagens.mensagens().empty());
}

TEST_F(DmdadosTest, an_existing_product_folder_is_left_as_it_is) {
  const QString produto = pasta.filePath(QStringLiteral("Velorin"));
  ASSERT_TRUE(QDir().mkpath(produto));
  QFile arquivo(produto + QStringLiteral("/ConfUser.ini"));
  ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
  // Reading the 9 back through ConfUser after the creation shows that neither the folder nor the
  // file in it was replaced.
  arquivo.write("[Config]\nUsuario=9\n");
  arquivo.close();
  TDmdados dm(parametros());
  EXPECT_EQ(core::ConfUser::lerUsuario(), QStringLiteral("9"));
}

// The server closes the session (as a restart would): the next tick reconnects without a word,
// closes what was open, and the date of the start stays.
TEST_F(DmdadosTest, a_lost_backend_is_replaced_silently_and_the_start_date_stays) {
  // Two seconds before midnight: the 3600 seconds added later bring this clock to 00:59:58 on 11
  // March, so a start date taken again from it would differ too.
  velorin::test::FakeClock relogio(QDateTime(QDate(2026, 3, 10), QTime(23, 59, 58)));
  MensagemRecorder mensagens;
  TDmdados dm(parametros());
  const QDate inicio = DataServidor;
  ASSERT_TRUE(inicio.isValid());

  db::Dataset cargos(dm.DataBase);
  cargos.setSql(QStringLiteral("select * from cargo"));
  cargos.open();
  ASSERT_TRUE(cargos.isOpen());
  int conexoes = 0;
  // Connected after the module has opened its session, so the first opening is not counted and any
  // value above 0 means a reconnection.
  QObject::connect(&dm.DataBase, &db::Session::afterConnect, [&] { ++conexoes; });

  // From now on the server's date is another day for new sessions (its time zone moves 26 hours
  // away), as after midnight: a date read again at the reconnection would show it.
  const QString fuso = scalar(QStringLiteral("select case when (now() at time zone 'Etc/GMT-14')::date <> current_date "
                                             "then 'Etc/GMT-14' else 'Etc/GMT+12' end"))
                           .toString();
  // The signs in Etc zone names are inverted: GMT-14 is 14 hours ahead of UTC and GMT+12 is 12
  // behind. At 08:00 UTC on the 10th the first still shows the 10th (22:00), so the second is
  // taken, which shows 20:00 on the 9th. The setting reaches only sessions started later, so the
  // module's open one keeps its zone.
  sql(QStringLiteral("alter database %1 set timezone = '%2'").arg(db::quoteIdentifier(database->name()), fuso));
  relogio.advanceSeconds(3600);

  // The pid has to be read before the termination, because the handle belongs to another backend
  // after the reconnection.
  const int antigo = PQbackendPID(dm.DataBase.handle());
  sql(QStringLiteral("select pg_terminate_backend(:P)"), {{QStringLiteral("P"), db::Param::integer(antigo)}});
  ASSERT_TRUE(waitFor([&] { return conexoes > 0; }, 15000)) << "no reconnection";

  EXPECT_TRUE(dm.DataBase.isOpen());
  EXPECT_NE(PQbackendPID(dm.DataBase.handle()), antigo);
  EXPECT_FALSE(cargos.isOpen()) << "results open on the lost session are gone";
  // Makes sure that the new session really sees another date; otherwise the unchanged DataServidor
  // below would show nothing.
  ASSERT_NE(dm.DataBase.exec(QStringLiteral("select current_date")).value(0, 0).toDate(), inicio);
  EXPECT_EQ(DataServidor, inicio);
  EXPECT_TRUE(dm.TConexao.isActive());
  EXPECT_TRUE(mensagens.mensagens().empty());
}

// One answer to the failure box: name becomes the test's suffix, resposta is the recorded answer
// and encerra tells whether termination must have been requested afterwards.
struct CasoFalha {
  const char* name;
  MensagemRecorder::Resposta resposta;
  bool encerra;
};

class FalhaNaCriacaoTest : public DmdadosTest, public ::testing::WithParamInterface<CasoFalha> {};

TEST_P(FalhaNaCriacaoTest, a_bad_settings_file_is_told_with_the_connection_failure) {
  const QString ini = pasta.filePath(QStringLiteral("Velorin.ini"));
  QFile f(ini);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // 70000 is above 65535, the highest TCP port, and the last line of the message must name both
  // this value and the file.
  f.write("[Sessao]\nHost=127.0.0.1\nPort=70000\n");
  f.close();
  MensagemRecorder mensagens;
  // The box appears while the module is being constructed, so its answer has to be set before
  // that.
  mensagens.responder(GetParam().resposta);
  // The file is read inside the provider, so an error in it arises during the module's creation
  // and is told there as a connection failure.
  TDmdados dm([ini] { return core::ConfVelorin::ler(ini).Sessao; });
  ASSERT_EQ(mensagens.mensagens().size(), 1u);
  const auto& m = mensagens.mensagens().front();
  EXPECT_EQ(m.titulo, QStringLiteral("Atenção"));
  EXPECT_EQ(m.botao, QStringLiteral("Encerrar"));
  EXPECT_FALSE(m.encerrarVisivel);
  const QStringList linhas = m.texto.split(QLatin1Char('\r'));
  ASSERT_EQ(linhas.size(), 3) << m.texto.toStdString();
  EXPECT_EQ(linhas[0], QStringLiteral("Não foi possível conecta-se com o banco de dados, Houve Erro"));
  EXPECT_EQ(linhas[1], QStringLiteral("Detalhes do Erro "));
  EXPECT_TRUE(linhas[2].contains(QDir::toNativeSeparators(ini)) && linhas[2].contains(QStringLiteral("70000")))
      << linhas[2].toStdString();
  EXPECT_EQ(desktop::terminationRequested(), GetParam().encerra);
  EXPECT_FALSE(dm.DataBase.isOpen());
  EXPECT_FALSE(dm.TConexao.isActive());
  EXPECT_FALSE(DataServidor.isValid());
}

INSTANTIATE_TEST_SUITE_P(Respostas, FalhaNaCriacaoTest,
                         ::testing::Values(CasoFalha{"encerrar_ends_the_program", MensagemRecorder::Resposta::BotaoPrincipal, true},
                                           CasoFalha{"enter_ends_the_program", MensagemRecorder::Resposta::Enter, true},
                                           CasoFalha{"esc_goes_on_with_the_session_closed", MensagemRecorder::Resposta::Esc, false}),
                         [](const auto& c) { return std::string(c.param.name); });

// Plays the login window: on showing, it checks that the old user is out, stores the new one and
// accepts itself. The zero timer fires only from the event loop, so the dialog closes after the
// show event is over.
class LoginFalso : public QDialog {
 public:
  explicit LoginFalso(int* vezes) : m_vezes(vezes) {}

 protected:
  void showEvent(QShowEvent* e) override {
    QDialog::showEvent(e);
    ++*m_vezes;
    EXPECT_FALSE(core::DadosUsuario.Logado) << "the user is logged out while the window shows";
    core::DadosUsuario = {77, QStringLiteral("NOVO"), true};
    QTimer::singleShot(0, this, &QDialog::accept);
  }

 private:
  // Points to a counter in the test, since the window itself is handed over as a unique_ptr and
  // the count is read after the change of user.
  int* m_vezes;
};

TEST_F(DmdadosTest, trocar_usuario_shows_the_login_window_and_returns_with_the_new_user) {
  int vezes = 0;
  core::DefinirJanelaLogin([&vezes] { return std::make_unique<LoginFalso>(&vezes); });
  core::DadosUsuario = {5, QStringLiteral("ANTIGO"), true};
  TDmdados dm(parametros());
  dm.TrocarUsuario();
  // The factory refers to the local vezes, so it is removed before that variable goes out of
  // scope.
  core::DefinirJanelaLogin({});
  EXPECT_EQ(vezes, 1);
  EXPECT_EQ(core::DadosUsuario.Codigo, 77);
  EXPECT_EQ(core::DadosUsuario.Nome, QStringLiteral("NOVO"));
  EXPECT_TRUE(core::DadosUsuario.Logado);
  core::DadosUsuario = {};
}

// Long work is never cut by a timer: a tick that falls while a statement waits is skipped (the
// statement itself is talking to the server) and the watch goes on afterwards.
TEST_F(DmdadosTest, a_statement_longer_than_the_watchs_period_is_neither_cut_nor_reported) {
  TDmdados dm(parametros());
  MensagemRecorder mensagens;
  const int pid = PQbackendPID(dm.DataBase.handle());
  int tiques = 0;
  // Adds 1 only for ticks that arrive while the session is busy, so ticks outside the statement do
  // not count.
  QObject::connect(&dm.TConexao, &QTimer::timeout, [&] { tiques += dm.DataBase.isBusy() ? 1 : 0; });
  // A repeating timer of 3000 ms fires at least once within 3500 ms, whatever its phase when the
  // statement starts.
  dm.DataBase.exec(QStringLiteral("select pg_sleep(3.5)"));
  EXPECT_GE(tiques, 1) << "a tick fell during the statement";
  EXPECT_TRUE(mensagens.mensagens().empty());
  EXPECT_TRUE(dm.DataBase.isOpen());
  EXPECT_EQ(PQbackendPID(dm.DataBase.handle()), pid) << "the same connection: nothing was given up";
  EXPECT_TRUE(dm.TConexao.isActive());
}

}  // namespace
