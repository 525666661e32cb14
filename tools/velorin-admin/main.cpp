// velorin-admin: creates and upgrades the schema, the first administrator and demonstration
// data, and keeps the audit trail's retention.
#include "admin.h"

#include "core/configuracao.h"
#include "platform/db/dberror.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTextStream>

#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

// Goes to standard output with exit code 0 for --help and 2 without a command, and to standard
// error with code 2 for wrong arguments.
const char* const kUsage =
    "uso: velorin-admin [--conninfo \"<conexão libpq>\"] <comando>\n"
    "comandos:\n"
    "  init               cria o esquema e as linhas dos relatórios num banco vazio\n"
    "  upgrade            leva o esquema de um banco do Velorin à versão atual\n"
    "  create-admin NOME  cria um administrador; a senha é lida da entrada padrão\n"
    "  demo               acrescenta dados de demonstração\n"
    "  auditoria-limpar [--meses N]\n"
    "                     remove os meses da trilha de auditoria com mais de N meses\n"
    "                     (sem --meses, [Auditoria] MesesRetencao do Velorin.ini, ou 60)\n"
    "sem --conninfo, vale a seção [Sessao] do Velorin.ini ao lado do programa e o ~/.pgpass\n"
    "(Host com vários servidores separados por vírgulas: o primeiro que aceita gravação)\n";

// Puts the message on one line of standard error, with newlines and runs of blanks folded, and
// gives exit code 1 so that main can return the call.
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
  // The prompt goes to standard error, so standard output holds just the new code that main
  // prints.
  if (tty) {
    std::cerr << "Senha: " << std::flush;
    tcgetattr(STDIN_FILENO, &old);
    termios quiet = old;
    // Clears only the echo flag; line editing such as backspace still works. The settings kept in
    // `old` are put back as soon as the line is read.
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  }
  std::string line;
  // End of input leaves the line empty, and createAdmin refuses an empty password.
  std::getline(std::cin, line);
  if (tty) {
    // The Enter typed was not echoed, so a line break is written once the settings are back.
    tcsetattr(STDIN_FILENO, TCSANOW, &old);
    std::cerr << std::endl;
  }
  // A line piped in with CRLF ends keeps its carriage return after getline; left in, it would
  // become part of the password.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return QString::fromStdString(line);
}

// Needs the QCoreApplication made in main, which knows the program's directory.
QString iniPath() { return QCoreApplication::applicationDirPath() + QStringLiteral("/Velorin.ini"); }

// The [Sessao] settings of Velorin.ini next to the tool, read and checked as the program does.
velorin::db::ConnectionParams connectionFromIni() { return velorin::core::ConfVelorin::ler(iniPath()).Sessao; }

// The months of audit events to keep: --meses N, else the setting of Velorin.ini. 0 when the
// arguments are not understood.
int monthsToKeep(const QStringList& args) {
  if (args.isEmpty()) return velorin::admin::retentionMonths(iniPath());
  // 0 stands for a wrong form, which main answers with the usage; a well-formed --meses with a bad
  // number throws instead, so the message can give the range.
  if (args.size() != 2 || args.first() != QLatin1String("--meses")) return 0;
  static const QRegularExpression digits(QStringLiteral("^[0-9]{1,4}$"));
  const int months = args.at(1).toInt();
  // "+6" converts to 6 but fails the digits; "0" passes them and fails the range.
  if (!digits.match(args.at(1)).hasMatch() || months < 1 || months > velorin::admin::kMaxRetentionMonths)
    throw std::invalid_argument(QStringLiteral("--meses precisa de um número inteiro de meses, de 1 a %1")
                                    .arg(velorin::admin::kMaxRetentionMonths)
                                    .toStdString());
  return months;
}

void printUpgrade(QTextStream& out, const velorin::admin::UpgradeOutcome& o) {
  const char* const rows = "linhas de relatório que faltavam foram criadas\n";
  // Equal versions can still mean a change, when missing report rows were added.
  if (o.from == o.to) {
    out << "o esquema já está na versão " << o.to << "; " << (o.reportRowsAdded > 0 ? rows : "nada foi alterado\n");
    return;
  }
  out << "esquema atualizado da versão " << o.from << " para a " << o.to << "\n";
  if (o.reportRowsAdded > 0) out << rows;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = QCoreApplication::arguments().mid(1);
  QString conninfo;
  // Taken out wherever it stands, so that the command and its arguments are what remains: "demo
  // --conninfo X" leaves "demo".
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
  static const QStringList commands = {QStringLiteral("init"), QStringLiteral("upgrade"), QStringLiteral("demo"),
                                       QStringLiteral("create-admin"), QStringLiteral("auditoria-limpar")};
  if (!commands.contains(command)) return fail(QStringLiteral("comando desconhecido: %1").arg(command));
  const bool purge = command == QLatin1String("auditoria-limpar");
  // create-admin takes exactly one argument, and init, upgrade and demo take none; those of
  // auditoria-limpar are left to monthsToKeep.
  if (command == QLatin1String("create-admin") ? args.size() != 1 : !purge && !args.isEmpty()) {
    std::cerr << kUsage;
    return 2;
  }
  int months = 0;
  // Settled before the connection opens, so a bad number of months is reported without reaching
  // the server. 0 is no valid retention, which frees it to mark bad arguments.
  if (purge) {
    try {
      months = monthsToKeep(args);
    } catch (const std::exception& e) {
      return fail(QString::fromUtf8(e.what()));
    }
    if (months == 0) {
      std::cerr << kUsage;
      return 2;
    }
  }

  // Outside the try because the handler for DbError needs it to describe the connection that
  // failed.
  velorin::db::ConnectionParams params;
  try {
    // An empty --conninfo value counts as none given.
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
          out << "esquema criado com as linhas dos relatórios 1 a 5\n";
          break;
        case velorin::admin::InitOutcome::RowsAdded:
          out << "o esquema já existia; linhas de relatório que faltavam foram criadas\n";
          break;
        case velorin::admin::InitOutcome::AlreadyCreated:
          out << "o esquema já existe; nada foi alterado\n";
          break;
      }
      // True for a database made before the version was recorded: init adds report rows there but
      // does not upgrade it. After Created the version found is the current one and nothing is
      // printed.
      if (const int version = velorin::admin::schemaVersion(session); version < velorin::admin::kSchemaVersion)
        out << "o banco está na versão " << version << " do esquema: velorin-admin upgrade o leva à versão "
            << velorin::admin::kSchemaVersion << "\n";
    } else if (command == QLatin1String("upgrade")) {
      printUpgrade(out, velorin::admin::upgradeDatabase(session));
    } else if (purge) {
      // Finding no month old enough is a success too, with exit code 0.
      const auto dropped = velorin::admin::purgeAuditTrail(session, months);
      if (dropped.isEmpty())
        out << "nenhum mês de eventos com mais de " << months << (months == 1 ? " mês" : " meses")
            << "; nada foi removido\n";
      for (const auto& d : dropped)
        out << "removido o mês " << d.month << " (" << d.partition << ", " << d.events
            << (d.events == 1 ? " evento)\n" : " eventos)\n");
    } else if (command == QLatin1String("demo")) {
      out << (velorin::admin::loadDemo(session) ? "dados de demonstração criados\n"
                                                : "já há dados nas tabelas de referência; nada foi alterado\n");
    } else {
      // Asked once the connection is open, so a connection failure shows before anyone types a
      // password.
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
