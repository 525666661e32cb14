#pragma once

#include "platform/desktop/commandfile.h"

#include <QDate>
#include <QString>

namespace velorin::shell {

// Where the system menu tools work: the running program and its folders.
struct TLocaisFerramentas {
  QString pastaPrograma;        // the executable's folder, without a trailing separator
  QString executavel;           // the executable's full path
  QString pastaAtual;           // the process's current working folder (home of the undo file)
  QString arquivoConfiguracao;  // Velorin.ini
  qint64 processo = 0;          // this process's id

  static TLocaisFerramentas doProcesso();
};

// The command files of the undo and remote-support tools, named for this system's interpreter:
// DesfazerUpdate.bat / DesfazerUpdate.sh, Suporte.bat / Suporte.sh.
QString NomeArquivoDesfazer(desktop::Interpreter i);
QString NomeArquivoSuporte(desktop::Interpreter i);
inline const QString NomeProgramaSuporte = QStringLiteral("Suporte.exe");
inline const QString PastaRecuperacao = QStringLiteral("UpdateA");

// The message for a command file refused because of its path.
QString TextoCaminhoInseguro(const desktop::UnsafePathError& e);

// The SHA-256 of a file as 64 lower-case hex digits; empty when it cannot be read.
QString ResumoSha256(const QString& arquivo);
// A configured digest: 64 hex digits, blanks and case aside; empty when the text is not one.
QString ResumoConfigurado(const QString& texto);

// One ticker step leftwards: the text moves left by `passo` while any of it is right of the
// panel's left edge, then starts again just beyond the right edge.
int PassoLetreiro(int esquerda, int largura, int larguraPainel, int passo);

// The date line: long weekday, day, long month, "de", year, with Brazilian names
// ("segunda-feira 21 dezembro de 2026").
QString TextoDataServidor(const QDate& data);

}  // namespace velorin::shell
