// velorin-admin: creates the schema, the first administrator and demonstration data.
#include "admin.h"

#include "core/configuracao.h"
#include "platform/db/dberror.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

const char* const kUsage =
    "uso: velorin-admin [--conninfo \"<conexão libpq>\"] <comando>\n"
    "comandos:\n"
    "  init               cria o esquema e as linhas dos relatórios num banco vazio\n"
    "  create-admin NOME  cria um administrador; a senha é lida da entrada padrão\n"
    "  demo               acrescenta dados de demonstração\n"
    "sem --conninfo, vale a seção [Sessao] do Velorin.ini ao lado do programa e o ~/.pgpass\n"
    "(Host com vários servidores separados por vírgulas: o primeiro que aceita gravação)\n";

int fail(const QString& text) {
  QString line = text;
  line.replace(QLatin1Char('\n'), QLatin1Char(' '));
  std::cerr << "velorin-admin: " << line.simplified().toStdString() << std::endl;
  return 1;
}

// Reads one line from standard input, without echo when it is a terminal.
QString readPassword() {
  const bool tty = ::isatty(STDIN_FILENO) != 0;
  termios old{};
  if (tty) {
    std::cerr << "Senha: " << std::flush;
    tcgetattr(STDIN_FILENO, &old);
    termios quiet = old;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  }
  std::string line;
  std::getline(std::cin, line);
  if (tty) {
    tcsetattr(STDIN_FILENO, TCSANOW, &old);
    std::cerr << std::endl;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return QString::fromStdString(line);
}

// The [Sessao] settings of Velorin.ini next to the tool, read and checked as the program does.
velorin::db::ConnectionParams connectionFromIni() {
  return velorin::core::ConfVelorin::ler(QCoreApplication::applicationDirPath() + QStringLiteral("/Velorin.ini"))
      .Sessao;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = QCoreApplication::arguments().mid(1);
  QString conninfo;
  const qsizetype at = args.indexOf(QStringLiteral("--conninfo"));
  if (at >= 0) {
    if (at + 1 >= args.size()) return fail(QStringLiteral("--conninfo sem valor"));
    conninfo = args.at(at + 1);
    args.remove(at, 2);
  }
  if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")) {
    std::cout << kUsage;
    return args.isEmpty() ? 2 : 0;
  }
  const QString command = args.takeFirst();
  if (command != QLatin1String("init") && command != QLatin1String("demo") && command != QLatin1String("create-admin"))
    return fail(QStringLiteral("comando desconhecido: %1").arg(command));
  if (command == QLatin1String("create-admin") ? args.size() != 1 : !args.isEmpty()) {
    std::cerr << kUsage;
    return 2;
  }

  velorin::db::ConnectionParams params;
  try {
    if (conninfo.isEmpty()) {
      params = connectionFromIni();
    } else {
      params.conninfo = conninfo;
    }
    velorin::db::Session session;
    session.open(params);
    QTextStream out(stdout);
    if (command == QLatin1String("init")) {
      switch (velorin::admin::initDatabase(session)) {
        case velorin::admin::InitOutcome::Created:
          out << "esquema criado com as linhas dos relatórios 1, 2 e 3\n";
          break;
        case velorin::admin::InitOutcome::RowsAdded:
          out << "o esquema já existia; linhas de relatório que faltavam foram criadas\n";
          break;
        case velorin::admin::InitOutcome::AlreadyCreated:
          out << "o esquema já existe; nada foi alterado\n";
          break;
      }
    } else if (command == QLatin1String("demo")) {
      out << (velorin::admin::loadDemo(session) ? "dados de demonstração criados\n"
                                                : "já há dados nas tabelas de referência; nada foi alterado\n");
    } else {
      const QString password = readPassword();
      const int codigo = velorin::admin::createAdmin(session, args.first(), password);
      out << codigo << "\n";
    }
    return 0;
  } catch (const velorin::db::DbError& e) {
    // The settings of Velorin.ini are named as the program names them; a connection string is
    // the caller's own.
    return fail(conninfo.isEmpty() ? velorin::core::TextoFalhaConexao(e, params) : e.serverText());
  } catch (const velorin::core::ErroConfiguracao& e) {
    return fail(e.texto());
  } catch (const std::exception& e) {
    return fail(QString::fromUtf8(e.what()));
  }
}
