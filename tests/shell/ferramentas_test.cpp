/*
 * Checks the shell's small helpers directly, without a window or a database: the command file
 * names and the message for a refused path, the step of the scrolling text, the server date in
 * words, and the SHA-256 digest of a file and as configured. Most cases compare a returned value
 * with a literal. The digest test also writes a temporary file, and the two digest helpers must
 * yield the same form, since their results are meant to be compared.
 */
#include "shell/ferramentas.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "support/qt_printers.h"

namespace desktop = velorin::desktop;
namespace shell = velorin::shell;

namespace {

TEST(ArquivosDeComandos, names_for_each_interpreter_and_the_message_for_a_refused_path) {
  EXPECT_EQ(shell::NomeArquivoDesfazer(desktop::Interpreter::Cmd), QStringLiteral("DesfazerUpdate.bat"));
  EXPECT_EQ(shell::NomeArquivoDesfazer(desktop::Interpreter::Sh), QStringLiteral("DesfazerUpdate.sh"));
  EXPECT_EQ(shell::NomeArquivoSuporte(desktop::Interpreter::Cmd), QStringLiteral("Suporte.bat"));
  EXPECT_EQ(shell::NomeArquivoSuporte(desktop::Interpreter::Sh), QStringLiteral("Suporte.sh"));
  try {
    // Both paths contain "&", which separates commands in cmd; the message names the first one,
    // the program's.
    desktop::startProgramScript(QStringLiteral("C:/A&B/Suporte.exe"), QStringLiteral("C:/A&B/Suporte.bat"),
                                desktop::Interpreter::Cmd);
    ADD_FAILURE() << "support file accepted";
  } catch (const desktop::UnsafePathError& e) {
    // The expected text is written with "/" and converted, since the message shows the path with
    // the platform's separators.
    EXPECT_EQ(shell::TextoCaminhoInseguro(e),
              QStringLiteral("Não é possível criar o arquivo de comandos: o caminho \"C:/A&B/Suporte.exe\" tem "
                             "caracteres que o interpretador de comandos não aceita com segurança.")
                  .replace(QLatin1Char('/'), QDir::separator()));
  }
}

TEST(PassoLetreiro, moves_left_by_the_step_and_starts_again_beyond_the_right_edge) {
  struct Caso {
    int esquerda, largura, esperado;
  };
  const int painel = 722, passo = 28;
  // The text restarts at 722 once its right edge is at 0 or less. At -189 with width 190 one pixel
  // still shows, so it moves on to -217; at -190 none does.
  for (const Caso& c : {Caso{722, 190, 694}, Caso{10, 190, -18}, Caso{-189, 190, -217}, Caso{-190, 190, 722},
                        Caso{-200, 190, 722}})
    EXPECT_EQ(shell::PassoLetreiro(c.esquerda, c.largura, painel, passo), c.esperado) << c.esquerda;
  // From the start the text crosses the panel and comes back to the start.
  int x = painel;
  int passos = 0;
  do {
    x = shell::PassoLetreiro(x, 190, painel, passo);
    ++passos;
  } while (x != painel && passos < 1000);
  EXPECT_EQ(x, painel);
  // The text is out of sight after ceil((722 + 190) / 28) = 33 steps, at -202; one more step
  // brings it back, 34 in all.
  EXPECT_EQ(passos, (painel + 190 + passo - 1) / passo + 1);
}

TEST(TextoDataServidor, long_brazilian_names) {
  EXPECT_EQ(shell::TextoDataServidor(QDate(2026, 12, 21)), QStringLiteral("segunda-feira 21 dezembro de 2026"));
  EXPECT_EQ(shell::TextoDataServidor(QDate(2025, 3, 1)), QStringLiteral("sábado 01 março de 2025"));
}

TEST(Resumo, of_a_file_and_as_configured) {
  QTemporaryDir pasta;
  const QString arquivo = pasta.filePath(QStringLiteral("a"));
  QFile f(arquivo);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("abc");
  // Closing flushes the buffered bytes, so the digest is taken over the complete file.
  f.close();
  const QString abc = QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(shell::ResumoSha256(arquivo), abc);
  EXPECT_TRUE(shell::ResumoSha256(pasta.filePath(QStringLiteral("ausente"))).isEmpty());
  // Blanks are dropped inside the digest as well as around it, and capitals become lower case.
  EXPECT_EQ(shell::ResumoConfigurado(QStringLiteral(" BA7816BF 8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad ")), abc);
  EXPECT_TRUE(shell::ResumoConfigurado(QString()).isEmpty());
  // Anything but 64 hexadecimal digits counts as not configured: here 63 digits, then 64
  // characters with a "g".
  EXPECT_TRUE(shell::ResumoConfigurado(abc.left(63)).isEmpty());
  EXPECT_TRUE(shell::ResumoConfigurado(abc.left(63) + QLatin1Char('g')).isEmpty());
}

}  // namespace
