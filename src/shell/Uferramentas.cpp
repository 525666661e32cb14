/*
 * Builds, writes and starts small command files, for cmd.exe or /bin/sh, that do work from outside
 * this process: one puts back the kept executable, the other starts the support program. The text
 * comes first (TextoDesfazerUpdate or TextoSuporte), then GravarArquivoComandos stores it and
 * IniciarArquivoComandos runs it, with one Interpretador throughout. Paths are checked while the
 * text is built, so a refused one throws ErroComando before anything is written. Independent
 * helpers handle SHA-256 digests, the ticker position and the date line.
 */
#include "shell/Uferramentas.h"

#include "core/Uconfiguracao.h"
#include "platform/desktop/download.h"
#include "platform/desktop/folders.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace velorin::shell {

namespace {

// True for codes 0 to 31 and 127. A line break inside a path would split its command in two, and
// quoting does not prevent that in a batch file.
bool temControle(const QString& s) {
  for (const QChar c : s)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) return true;
  return false;
}

// cmd.exe cannot be made safe by escaping: paths with its special characters are refused.
QString caminhoCmd(const QString& caminho) {
  // Slashes are turned first, because the pattern below only knows backslashes: "C:/Velorin/a.exe"
  // passes as "C:\Velorin\a.exe". A share needs both server and folder, so "\\srv\dados" passes,
  // while "\\srv" and the drive-relative "C:a.exe" throw.
  QString s = caminho;
  s.replace(QLatin1Char('/'), QLatin1Char('\\'));
  static const QString especiais = QStringLiteral("%!^&|<>\"()");
  bool seguro = !temControle(s);
  for (const QChar c : s)
    if (especiais.contains(c)) seguro = false;
  static const QRegularExpression absoluto(QStringLiteral("^([A-Za-z]:\\\\|\\\\\\\\[^\\\\]+\\\\[^\\\\]+)"));
  if (!seguro || !absoluto.match(s).hasMatch()) throw ErroComando(caminho);
  return s;
}

// The leading slash also keeps a path from being read as an option by cp, mv or rm. Quotes and
// spaces are accepted here because aspasSh deals with them.
QString caminhoSh(const QString& caminho) {
  if (temControle(caminho) || !caminho.startsWith(QLatin1Char('/'))) throw ErroComando(caminho);
  return caminho;
}

// Adds quotes without escaping, so the text must already have passed caminhoCmd, which refuses a
// quote inside it.
QString aspasCmd(const QString& s) { return QLatin1Char('"') + s + QLatin1Char('"'); }

// Inside single quotes sh treats everything as plain text except the single quote, so each one
// closes the string, adds an escaped quote and reopens it: d'agua becomes 'd'\''agua'.
QString aspasSh(const QString& s) {
  QString out = s;
  out.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
  return QLatin1Char('\'') + out + QLatin1Char('\'');
}

// A folder without its trailing separators, except for a root ("C:\", "/").
QString semSeparadorFinal(QString pasta, QChar separador) {
  while (pasta.size() > 1 && pasta.endsWith(separador)) {
    // "C:\" has three characters and must keep its backslash: "C:" alone means the current folder
    // of that drive.
    if (separador == QLatin1Char('\\') && pasta.size() == 3 && pasta.at(1) == QLatin1Char(':')) break;
    pasta.chop(1);
  }
  return pasta;
}

// A root still ends in its separator, so "/" and "UpdateA" give "/UpdateA", not "//UpdateA".
QString juntar(const QString& pasta, const QString& nome, QChar separador) {
  return pasta.endsWith(separador) ? pasta + nome : pasta + separador + nome;
}

QString nomeArquivo(const QString& caminho) {
  // With no separator both searches give -1 and the whole text is returned; a path ending in one
  // gives an empty name, which TextoDesfazerUpdate refuses.
  const qsizetype barra = std::max(caminho.lastIndexOf(QLatin1Char('/')), caminho.lastIndexOf(QLatin1Char('\\')));
  return caminho.mid(barra + 1);
}

QString linhas(const QStringList& l, Interpretador i) {
  const QString fim = i == Interpretador::Cmd ? QStringLiteral("\r\n") : QStringLiteral("\n");
  return l.join(fim) + fim;
}

}  // namespace

TLocaisFerramentas TLocaisFerramentas::doProcesso() {
  TLocaisFerramentas l;
  l.pastaPrograma = desktop::programFolder();
  l.executavel = QCoreApplication::applicationFilePath();
  l.pastaAtual = QDir::currentPath();
  l.arquivoConfiguracao = core::ConfVelorin::caminhoPadrao();
  l.processo = QCoreApplication::applicationPid();
  return l;
}

Interpretador interpretadorLocal() {
#ifdef Q_OS_WIN
  return Interpretador::Cmd;
#else
  return Interpretador::Sh;
#endif
}

// what() carries the English message in UTF-8; the path is kept as given so that texto() can build
// the Portuguese one.
ErroComando::ErroComando(const QString& caminho)
    : std::runtime_error(QStringLiteral("unsafe path in a command file: %1").arg(caminho).toStdString()),
      m_caminho(caminho) {}

QString ErroComando::texto() const {
  return QStringLiteral("Não é possível criar o arquivo de comandos: o caminho \"%1\" tem caracteres que o "
                        "interpretador de comandos não aceita com segurança.")
      .arg(QDir::toNativeSeparators(m_caminho));
}

QString NomeArquivoDesfazer(Interpretador i) {
  return i == Interpretador::Cmd ? QStringLiteral("DesfazerUpdate.bat") : QStringLiteral("DesfazerUpdate.sh");
}

QString NomeArquivoSuporte(Interpretador i) {
  return i == Interpretador::Cmd ? QStringLiteral("Suporte.bat") : QStringLiteral("Suporte.sh");
}

QString TextoDesfazerUpdate(const ComandoDesfazer& c, Interpretador i) {
  const QString nome = nomeArquivo(c.executavel);
  const QString pid = QString::number(c.processo);
  // A process number of 0 or below must never reach kill, which would take it as a group of
  // processes instead of one.
  if (c.processo <= 0 || nome.isEmpty()) throw ErroComando(c.executavel);
  if (i == Interpretador::Cmd) {
    const QChar sep = QLatin1Char('\\');
    const QString pasta = semSeparadorFinal(caminhoCmd(c.pastaPrograma), sep);
    const QString exe = caminhoCmd(c.executavel);
    // The kept copy has the executable's own name: "C:\Velorin\app.exe" is restored from
    // "C:\Velorin\UpdateA\app.exe". The copy goes into pastaPrograma, so that must be the folder
    // holding the executable.
    const QString recuperacao = caminhoCmd(juntar(juntar(pasta, PastaRecuperacao, sep), nome, sep));
    const QString arquivo = caminhoCmd(c.arquivoComandos);
    return linhas({QStringLiteral("@echo off"),
                   // The file is UTF-8: folders with accented letters reach the commands intact.
                   QStringLiteral("chcp 65001 >nul"),
                   QStringLiteral("cls"),
                   QStringLiteral("taskkill /pid ") + pid + QStringLiteral(" /f"),
                   QStringLiteral("cls"),
                   QStringLiteral("cd /d ") + aspasCmd(pasta),
                   QStringLiteral("cls"),
                   QStringLiteral("del ") + aspasCmd(exe) + QStringLiteral(" /f "),
                   QStringLiteral("cls"),
                   QStringLiteral("copy ") + aspasCmd(recuperacao) + QLatin1Char(' ') + aspasCmd(pasta),
                   QStringLiteral("cls"),
                   // start takes its first quoted argument as a window title.
                   QStringLiteral("start \"\" ") + aspasCmd(exe),
                   QStringLiteral("del ") + aspasCmd(arquivo)},
                  i);
  }
  const QChar sep = QLatin1Char('/');
  const QString pasta = semSeparadorFinal(caminhoSh(c.pastaPrograma), sep);
  const QString exe = caminhoSh(c.executavel);
  const QString recuperacao = juntar(juntar(pasta, PastaRecuperacao, sep), nome, sep);
  // In the executable's own folder the new file is normally on the same file system, which lets mv
  // be a plain rename.
  const QString novo = exe + QStringLiteral(".novo");
  const QString arquivo = caminhoSh(c.arquivoComandos);
  // kill -0 sends no signal and only tests that the process exists. If cp fails, mv is skipped and
  // the next line starts the executable already there. The final & keeps the script from waiting,
  // so it goes on to remove itself.
  return linhas({QStringLiteral("#!/bin/sh"),
                 QStringLiteral("kill -KILL ") + pid + QStringLiteral(" 2>/dev/null"),
                 // Wait (at most 5 s) until the process is gone.
                 QStringLiteral("n=0"),
                 QStringLiteral("while kill -0 ") + pid +
                     QStringLiteral(" 2>/dev/null && [ \"$n\" -lt 50 ]; do sleep 0.1; n=$((n + 1)); done"),
                 QStringLiteral("cd ") + aspasSh(pasta) + QStringLiteral(" || exit 1"),
                 // Copied beside it, then renamed over it: the executable is replaced whole or not at all.
                 QStringLiteral("cp -f ") + aspasSh(recuperacao) + QLatin1Char(' ') + aspasSh(novo) +
                     QStringLiteral(" && mv -f ") + aspasSh(novo) + QLatin1Char(' ') + aspasSh(exe),
                 aspasSh(exe) + QStringLiteral(" </dev/null >/dev/null 2>&1 &"),
                 QStringLiteral("rm -f ") + aspasSh(arquivo)},
                i);
}

QString TextoSuporte(const QString& programa, const QString& arquivoComandos, Interpretador i) {
  if (i == Interpretador::Cmd) {
    return linhas({QStringLiteral("@echo off"), QStringLiteral("chcp 65001 >nul"),
                   QStringLiteral("start \"\" ") + aspasCmd(caminhoCmd(programa)), QStringLiteral("cls"),
                   QStringLiteral("del ") + aspasCmd(caminhoCmd(arquivoComandos))},
                  i);
  }
  return linhas({QStringLiteral("#!/bin/sh"),
                 aspasSh(caminhoSh(programa)) + QStringLiteral(" </dev/null >/dev/null 2>&1 &"),
                 QStringLiteral("rm -f ") + aspasSh(caminhoSh(arquivoComandos))},
                i);
}

void GravarArquivoComandos(const QString& caminho, const QString& texto) {
  QSaveFile arquivo(caminho);
  const QByteArray bytes = texto.toUtf8();
  // The first step that fails ends the chain, so errorString() describes that step. Without
  // commit() the temporary file is dropped and an earlier file at this path stays as it was.
  if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(bytes) != bytes.size() || !arquivo.commit())
    throw desktop::FileError(QStringLiteral("Não foi possível gravar o arquivo %1: %2")
                                 .arg(QDir::toNativeSeparators(caminho), arquivo.errorString()));
}

bool IniciarArquivoComandos(const QString& caminho, const QString& pastaTrabalho, Interpretador i) {
  // Started detached, the interpreter outlives both this object and this process, which the undo
  // file needs because it ends the process. A true result says only that the interpreter started,
  // not that its commands worked.
  QProcess processo;
  processo.setWorkingDirectory(pastaTrabalho);
  processo.setStandardInputFile(QProcess::nullDevice());
  processo.setStandardOutputFile(QProcess::nullDevice());
  processo.setStandardErrorFile(QProcess::nullDevice());
  if (i == Interpretador::Cmd) {
#ifdef Q_OS_WIN
    processo.setProgram(QStringLiteral("cmd.exe"));
    // cmd /c takes the rest of its line as written: the outer quotes keep the path's own intact.
    processo.setNativeArguments(QStringLiteral("/d /c \"\"") + QDir::toNativeSeparators(caminho) +
                                QStringLiteral("\"\""));
    processo.setCreateProcessArgumentsModifier(
        [](QProcess::CreateProcessArguments* a) { a->flags |= CREATE_NO_WINDOW; });
#else
    return false;
#endif
  } else {
    processo.setProgram(QStringLiteral("/bin/sh"));
    // The file is given to sh as an argument, so it needs no execute permission.
    processo.setArguments({caminho});
  }
  return processo.startDetached();
}

QString ResumoSha256(const QString& arquivo) {
  QFile f(arquivo);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QCryptographicHash hash(QCryptographicHash::Sha256);
  // The file is read in pieces, not loaded whole. A read error gives an empty text instead of the
  // digest of a partial file.
  if (!hash.addData(&f)) return {};
  return QString::fromLatin1(hash.result().toHex());
}

// Gives the same form as ResumoSha256, so the two can be compared directly. Both return empty on
// failure, so test for empty before comparing, or two failures would look like a match.
QString ResumoConfigurado(const QString& texto) {
  QString s = texto;
  s.remove(QRegularExpression(QStringLiteral("\\s")));
  s = s.toLower();
  static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
  return hex.match(s).hasMatch() ? s : QString();
}

int PassoLetreiro(int esquerda, int largura, int larguraPainel, int passo) {
  // With a text 200 wide, a panel 300 wide and a step of 2, position -198 still shows 2 pixels and
  // moves to -200; there the sum is 0 and the next position is 300.
  return esquerda + largura > 0 ? esquerda - passo : larguraPainel;
}

QString TextoDataServidor(const QDate& data) {
  // The locale is fixed, so the system language does not change the names. The quotes around "de"
  // keep its d from being read as the day number.
  return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(data, QStringLiteral("dddd dd MMMM 'de' yyyy"));
}

}  // namespace velorin::shell
