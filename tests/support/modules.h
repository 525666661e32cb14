#pragma once

#include "core/UdmControle.h"
#include "core/Udmdados.h"
#include "support/data_home.h"
#include "support/testdb.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <memory>

namespace velorin::test {

// The program's session state as a test sets it: the logged-in user, the server's date, the
// password slot, the login and main windows, the termination request. All of it is cleared
// when it is created and again when it ends, so that no test sees another's.
class SessionState {
 public:
  SessionState();
  ~SessionState();
  SessionState(const SessionState&) = delete;
  SessionState& operator=(const SessionState&) = delete;

  static void clear();
  // DadosUsuario of a logged-in user.
  void logIn(int codigo, const QString& nome);
  // DataServidor, as the data module read it at start.
  void serverDate(const QDate& date);
};

// Whether the data module's watchdog ticks. A still one lets the test decide when a lost
// connection comes back (it stays still after a reconnection too).
enum class Watchdog { Still, Runs };

// The data module on a database.
std::unique_ptr<core::TDmdados> dataModule(const db::ConnectionParams& params, Watchdog watchdog = Watchdog::Still);

// A test of what runs on the program's two modules: a database of its own, a data home of its
// own (the product folder), the data module (its watchdog still) and the control module on that
// database, and a clean session state. Modules go before the database when the test ends.
class ModulesTest : public DbTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A servant's row to act as a user; its code.
  int novoUsuario(const QString& nome);
  // Grants the actions (columns of `acessos`) on the screen `tela` to the user `usuario`.
  void conceder(int usuario, const QString& tela, const QStringList& acoes);

  DataHome pasta;
  SessionState sessao;
  std::unique_ptr<core::TDmdados> dados;
  std::unique_ptr<core::TDmControle> controle;
};

}  // namespace velorin::test
