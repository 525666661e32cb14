/*
 * Runs a shell script that manages PostgreSQL servers below a temporary folder, and turns its
 * results into ports, certificate paths and connection parameters. The commands go through
 * executar, which keeps their output for iniciar to read the port from. The destructor sends the
 * last command while the temporary folder still exists, since members are destroyed after its
 * body.
 */
#include "servidores_proprios.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

namespace velorin::test {

ServidoresProprios::ServidoresProprios()
    : m_script(qEnvironmentVariable("VELORIN_SOURCE_DIR", QStringLiteral(".")) +
               QStringLiteral("/tests/core/servidores_proprios.sh")) {
  EXPECT_TRUE(m_pasta.isValid());
  // The servers run as another user when the test is root: the way to their folders is open.
  QFile::setPermissions(m_pasta.path(), QFile::permissions(m_pasta.path()) | QFile::ReadOther | QFile::ExeOther |
                                            QFile::ReadGroup | QFile::ExeGroup);
  m_raiz = m_pasta.filePath(QStringLiteral("s"));
}

ServidoresProprios::~ServidoresProprios() { executar({QStringLiteral("fim")}); }

bool ServidoresProprios::executar(const QStringList& argumentos) {
  QProcess p;
  // The root folder goes between the command and its own arguments: {"parar", "tls"} runs as
  // parar, root, tls.
  QStringList args{m_script, argumentos.value(0), m_raiz};
  args << argumentos.mid(1);
  p.start(QStringLiteral("bash"), args);
  if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    ADD_FAILURE() << "servidores_proprios.sh " << argumentos.join(QLatin1Char(' ')).toStdString() << ": "
                  << p.readAllStandardError().toStdString();
    return false;
  }
  m_saida = QString::fromUtf8(p.readAllStandardOutput());
  return true;
}

int ServidoresProprios::iniciar(const QString& servidor) {
  if (!executar({servidor})) return 0;
  // The port is the last line printed; text that is no number also gives 0.
  return m_saida.trimmed().section(QLatin1Char('\n'), -1).toInt();
}

QString ServidoresProprios::certificado(const QString& nome) const {
  return m_raiz + QStringLiteral("/certs/") + nome;
}

db::ConnectionParams ServidoresProprios::local(const QString& servidor, const QString& banco) const {
  db::ConnectionParams p;
  // libpq takes a host that begins with a slash as a socket folder.
  p.host = m_raiz + QLatin1Char('/') + servidor + QStringLiteral("/run");
  QFile porta(m_raiz + QLatin1Char('/') + servidor + QStringLiteral("/port"));
  p.port = porta.open(QIODevice::ReadOnly) ? porta.readAll().trimmed().toInt() : 0;
  p.user = QStringLiteral("postgres");
  p.database = banco;
  p.sslMode = QStringLiteral("disable");
  return p;
}

}  // namespace velorin::test
