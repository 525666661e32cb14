#pragma once

#include <QDate>
#include <QString>

#include <stdexcept>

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

// The command interpreter a command file is written for.
enum class Interpretador { Cmd, Sh };
Interpretador interpretadorLocal();

// A path that cannot be written into a command file without changing what the file does.
class ErroComando : public std::runtime_error {
 public:
  explicit ErroComando(const QString& caminho);
  const QString& caminho() const noexcept { return m_caminho; }
  // The message the user sees.
  QString texto() const;

 private:
  QString m_caminho;
};

QString NomeArquivoDesfazer(Interpretador i);  // DesfazerUpdate.bat / DesfazerUpdate.sh
QString NomeArquivoSuporte(Interpretador i);   // Suporte.bat / Suporte.sh
inline const QString NomeProgramaSuporte = QStringLiteral("Suporte.exe");
inline const QString PastaRecuperacao = QStringLiteral("UpdateA");

// The undo command file: ends this process (by its id), puts the executable kept in UpdateA in
// place of the running one, starts it and deletes itself. Paths are absolute; every one is
// quoted. Throws ErroComando for a path the interpreter cannot be given safely.
struct ComandoDesfazer {
  qint64 processo = 0;
  QString pastaPrograma;
  QString executavel;
  QString arquivoComandos;
};
QString TextoDesfazerUpdate(const ComandoDesfazer& c, Interpretador i);

// The command file that starts the support program without waiting and deletes itself.
QString TextoSuporte(const QString& programa, const QString& arquivoComandos, Interpretador i);

// Writes a command file whole (or not at all); throws desktop::FileError.
void GravarArquivoComandos(const QString& caminho, const QString& texto);
// Starts a command file without a window and without waiting for it; false when it could not
// be started at all.
bool IniciarArquivoComandos(const QString& caminho, const QString& pastaTrabalho, Interpretador i);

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
