/*
 * Stateless helpers for the system menu tools: a snapshot of the running process, command-file
 * names and messages, digests, the ticker and the date line. ResumoSha256 and ResumoConfigurado
 * both give lower-case hex, so their results can be compared directly. Rule out empty results
 * first, since two failures would compare equal.
 */
#include "shell/ferramentas.h"

#include "core/configuracao.h"
#include "platform/files/folders.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>

namespace velorin::shell {

TLocaisFerramentas TLocaisFerramentas::doProcesso() {
  TLocaisFerramentas l;
  l.pastaPrograma = files::programFolder();
  l.executavel = QCoreApplication::applicationFilePath();
  l.pastaAtual = QDir::currentPath();
  l.arquivoConfiguracao = core::ConfVelorin::caminhoPadrao();
  l.processo = QCoreApplication::applicationPid();
  return l;
}

QString NomeArquivoDesfazer(desktop::Interpreter i) {
  return QStringLiteral("DesfazerUpdate") + desktop::commandFileSuffix(i);
}

QString NomeArquivoSuporte(desktop::Interpreter i) { return QStringLiteral("Suporte") + desktop::commandFileSuffix(i); }

QString TextoCaminhoInseguro(const desktop::UnsafePathError& e) {
  return QStringLiteral("Não é possível criar o arquivo de comandos: o caminho \"%1\" tem caracteres que o "
                        "interpretador de comandos não aceita com segurança.")
      .arg(QDir::toNativeSeparators(e.path()));
}

QString ResumoSha256(const QString& arquivo) {
  QFile f(arquivo);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QCryptographicHash hash(QCryptographicHash::Sha256);
  // addData reads to the end of the file and reports a failed read, so a digest of half a file is
  // not returned.
  if (!hash.addData(&f)) return {};
  return QString::fromLatin1(hash.result().toHex());
}

QString ResumoConfigurado(const QString& texto) {
  QString s = texto;
  // Blanks go first, so a digest written in groups still reaches the length check as 64
  // characters.
  s.remove(QRegularExpression(QStringLiteral("\\s")));
  s = s.toLower();
  static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
  return hex.match(s).hasMatch() ? s : QString();
}

int PassoLetreiro(int esquerda, int largura, int larguraPainel, int passo) {
  // With width 100 and step 5, a left of -96 gives -101; the next call finds the right edge at -1
  // and returns larguraPainel.
  return esquerda + largura > 0 ? esquerda - passo : larguraPainel;
}

QString TextoDataServidor(const QDate& data) {
  return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(data, QStringLiteral("dddd dd MMMM 'de' yyyy"));
}

}  // namespace velorin::shell
