/*
 * Builds the data and control modules over a test database and resets the session globals around
 * them. ModulesTest::SetUp() goes through dataModule(), and TearDown() works backwards: control
 * module, data module, session state, database. The globals belong to the process, so two
 * SessionState objects share them and the end of either clears them for both.
 */
#include "support/modules.h"

#include "core/sessao.h"
#include "platform/desktop/termination.h"

namespace velorin::test {

SessionState::SessionState() { clear(); }

SessionState::~SessionState() { clear(); }

void SessionState::clear() {
  core::DadosUsuario = {};
  core::DataServidor = {};
  core::SenhaUsuario.clear();
  core::DefinirJanelaLogin({});
  core::DefinirJanelaPrincipal(nullptr);
  desktop::clearTerminationRequest();
}

void SessionState::logIn(int codigo, const QString& nome) { core::DadosUsuario = {codigo, nome, true}; }

void SessionState::serverDate(const QDate& date) { core::DataServidor = date; }

std::unique_ptr<core::TDmdados> dataModule(const db::ConnectionParams& params, Watchdog watchdog) {
  auto dm = std::make_unique<core::TDmdados>([params] { return params; });
  if (watchdog == Watchdog::Still) {
    dm->TConexao.stop();
    // The module is also the context object, so the connection ends with it and the raw pointer is
    // not used afterwards.
    QObject::connect(&dm->DataBase, &db::Session::afterConnect, dm.get(), [m = dm.get()] { m->TConexao.stop(); });
  }
  return dm;
}

void ModulesTest::SetUp() {
  DbTest::SetUp();
  // A skip in DbTest::SetUp() only returns from that function, so it is checked here.
  if (IsSkipped()) return;
  ASSERT_TRUE(pasta.isValid());
  dados = dataModule(database->params());
  ASSERT_TRUE(dados->DataBase.isOpen());
  controle = std::make_unique<core::TDmControle>();
}

void ModulesTest::TearDown() {
  controle.reset();
  dados.reset();
  SessionState::clear();
  DbTest::TearDown();
}

int ModulesTest::novoUsuario(const QString& nome) {
  return scalar(QStringLiteral("insert into servidores (nome) values (:n) returning codigo"),
                {{QStringLiteral("n"), db::Param::text(nome)}})
      .toInt();
}

// Needs at least one action: {"a", "b"} gives (idfunc, idform, a, b) values (:u, :f, true, true).
void ModulesTest::conceder(int usuario, const QString& tela, const QStringList& acoes) {
  QStringList verdadeiros;
  for (qsizetype i = 0; i < acoes.size(); ++i) verdadeiros << QStringLiteral("true");
  sql(QStringLiteral("insert into acessos (idfunc, idform, %1) values (:u, :f, %2)")
          .arg(acoes.join(QStringLiteral(", ")), verdadeiros.join(QStringLiteral(", "))),
      {{QStringLiteral("u"), db::Param::integer(usuario)}, {QStringLiteral("f"), db::Param::text(tela)}});
}

}  // namespace velorin::test
