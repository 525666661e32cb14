// Until the start-up sequence lands: a window showing the server's date from the session.
#include "platform/db/session.h"

#include <QApplication>
#include <QLabel>
#include <QSettings>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Velorin"));
  QSettings ini(QCoreApplication::applicationDirPath() + QStringLiteral("/Velorin.ini"), QSettings::IniFormat);
  velorin::db::ConnectionParams p;
  p.host = ini.value(QStringLiteral("Sessao/Host"), QStringLiteral("127.0.0.1")).toString();
  p.port = ini.value(QStringLiteral("Sessao/Port"), 9980).toInt();
  p.database = ini.value(QStringLiteral("Sessao/Database"), QStringLiteral("velorin")).toString();
  p.user = ini.value(QStringLiteral("Sessao/User"), QStringLiteral("postgres")).toString();
  p.sslMode = ini.value(QStringLiteral("Sessao/SslMode"), QStringLiteral("prefer")).toString();
  QString text;
  try {
    velorin::db::Session s;
    s.open(p);
    text = QStringLiteral("Velorin — data do servidor: %1")
               .arg(s.exec(QStringLiteral("select current_date as DataAtual")).value(0, 0).toDate().toString(
                   QStringLiteral("dd/MM/yyyy")));
  } catch (const velorin::db::DbError& e) {
    text = e.serverText();
  }
  QLabel label(text);
  label.setWindowTitle(QStringLiteral("Velorin"));
  label.resize(480, 120);
  label.show();
  return QApplication::exec();
}
