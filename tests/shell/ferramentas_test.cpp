#include "shell/Uferramentas.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "support/qt_printers.h"

namespace shell = velorin::shell;
using shell::ComandoDesfazer;
using shell::Interpretador;

namespace {

struct CasoComando {
  const char* name;
  Interpretador interpretador;
  const char* pasta;
  const char* executavel;
  const char* arquivo;  // the undo file
  const char* desfazer;  // expected text of the undo file
  const char* suporte;   // expected text of the support file, for the same folder
};

class TextoComandosTest : public ::testing::TestWithParam<CasoComando> {};

TEST_P(TextoComandosTest, every_path_is_quoted_and_the_process_ended_by_its_id) {
  const CasoComando& c = GetParam();
  const QString pasta = QString::fromUtf8(c.pasta);
  const QString sep = c.interpretador == Interpretador::Cmd ? QStringLiteral("\\") : QStringLiteral("/");
  EXPECT_EQ(shell::TextoDesfazerUpdate(
                ComandoDesfazer{4321, pasta, QString::fromUtf8(c.executavel), QString::fromUtf8(c.arquivo)},
                c.interpretador),
            QString::fromUtf8(c.desfazer));
  const QString base = pasta.endsWith(sep) ? pasta : pasta + sep;
  EXPECT_EQ(shell::TextoSuporte(base + QStringLiteral("Suporte.exe"), base + shell::NomeArquivoSuporte(c.interpretador),
                                c.interpretador),
            QString::fromUtf8(c.suporte));
}

INSTANTIATE_TEST_SUITE_P(
    Pastas, TextoComandosTest,
    ::testing::Values(
        CasoComando{"cmd_plain_folder", Interpretador::Cmd, "c:\\Velorin\\", "c:\\Velorin\\Velorin.exe",
                    "c:\\Users\\ana\\DesfazerUpdate.bat",
                    "@echo off\r\nchcp 65001 >nul\r\ncls\r\ntaskkill /pid 4321 /f\r\ncls\r\ncd /d \"c:\\Velorin\"\r\ncls\r\n"
                    "del \"c:\\Velorin\\Velorin.exe\" /f \r\ncls\r\n"
                    "copy \"c:\\Velorin\\UpdateA\\Velorin.exe\" \"c:\\Velorin\"\r\ncls\r\n"
                    "start \"\" \"c:\\Velorin\\Velorin.exe\"\r\ndel \"c:\\Users\\ana\\DesfazerUpdate.bat\"\r\n",
                    "@echo off\r\nchcp 65001 >nul\r\nstart \"\" \"c:\\Velorin\\Suporte.exe\"\r\ncls\r\n"
                    "del \"c:\\Velorin\\Suporte.bat\"\r\n"},
        CasoComando{"cmd_spaces_and_accents", Interpretador::Cmd, "D:/Programas Públicos/Velorin São João",
                    "D:/Programas Públicos/Velorin São João/Velorin.exe", "D:/Trabalho/DesfazerUpdate.bat",
                    "@echo off\r\nchcp 65001 >nul\r\ncls\r\ntaskkill /pid 4321 /f\r\ncls\r\n"
                    "cd /d \"D:\\Programas Públicos\\Velorin São João\"\r\ncls\r\n"
                    "del \"D:\\Programas Públicos\\Velorin São João\\Velorin.exe\" /f \r\ncls\r\n"
                    "copy \"D:\\Programas Públicos\\Velorin São João\\UpdateA\\Velorin.exe\" "
                    "\"D:\\Programas Públicos\\Velorin São João\"\r\ncls\r\n"
                    "start \"\" \"D:\\Programas Públicos\\Velorin São João\\Velorin.exe\"\r\n"
                    "del \"D:\\Trabalho\\DesfazerUpdate.bat\"\r\n",
                    "@echo off\r\nchcp 65001 >nul\r\nstart \"\" \"D:\\Programas Públicos\\Velorin São João\\Suporte.exe\"\r\n"
                    "cls\r\ndel \"D:\\Programas Públicos\\Velorin São João\\Suporte.bat\"\r\n"},
        CasoComando{"cmd_drive_root", Interpretador::Cmd, "E:\\", "E:\\Velorin.exe", "E:\\DesfazerUpdate.bat",
                    "@echo off\r\nchcp 65001 >nul\r\ncls\r\ntaskkill /pid 4321 /f\r\ncls\r\ncd /d \"E:\\\"\r\ncls\r\n"
                    "del \"E:\\Velorin.exe\" /f \r\ncls\r\ncopy \"E:\\UpdateA\\Velorin.exe\" \"E:\\\"\r\ncls\r\n"
                    "start \"\" \"E:\\Velorin.exe\"\r\ndel \"E:\\DesfazerUpdate.bat\"\r\n",
                    "@echo off\r\nchcp 65001 >nul\r\nstart \"\" \"E:\\Suporte.exe\"\r\ncls\r\ndel \"E:\\Suporte.bat\"\r\n"},
        CasoComando{"sh_plain_folder", Interpretador::Sh, "/opt/velorin/", "/opt/velorin/velorin",
                    "/home/ana/DesfazerUpdate.sh",
                    "#!/bin/sh\nkill -KILL 4321 2>/dev/null\nn=0\n"
                    "while kill -0 4321 2>/dev/null && [ \"$n\" -lt 50 ]; do sleep 0.1; n=$((n + 1)); done\n"
                    "cd '/opt/velorin' || exit 1\n"
                    "cp -f '/opt/velorin/UpdateA/velorin' '/opt/velorin/velorin.novo' && "
                    "mv -f '/opt/velorin/velorin.novo' '/opt/velorin/velorin'\n"
                    "'/opt/velorin/velorin' </dev/null >/dev/null 2>&1 &\nrm -f '/home/ana/DesfazerUpdate.sh'\n",
                    "#!/bin/sh\n'/opt/velorin/Suporte.exe' </dev/null >/dev/null 2>&1 &\nrm -f '/opt/velorin/Suporte.sh'\n"},
        CasoComando{"sh_spaces_accents_quotes_and_shell_characters", Interpretador::Sh,
                    "/home/joão/Meus Programas/O'Brien $(rm -rf ~) & `x`", "/home/joão/Meus Programas/O'Brien $(rm -rf ~) & `x`/velorin",
                    "/tmp/a b/DesfazerUpdate.sh",
                    "#!/bin/sh\nkill -KILL 4321 2>/dev/null\nn=0\n"
                    "while kill -0 4321 2>/dev/null && [ \"$n\" -lt 50 ]; do sleep 0.1; n=$((n + 1)); done\n"
                    "cd '/home/joão/Meus Programas/O'\\''Brien $(rm -rf ~) & `x`' || exit 1\n"
                    "cp -f '/home/joão/Meus Programas/O'\\''Brien $(rm -rf ~) & `x`/UpdateA/velorin' "
                    "'/home/joão/Meus Programas/O'\\''Brien $(rm -rf ~) & `x`/velorin.novo' && "
                    "mv -f '/home/joão/Meus Programas/O'\\''Brien $(rm -rf ~) & `x`/velorin.novo' "
                    "'/home/joão/Meus Programas/O'\\''Brien $(rm -rf ~) & `x`/velorin'\n"
                    "'/home/joão/Meus Programas/O'\\''Brien $(rm -rf ~) & `x`/velorin' </dev/null >/dev/null 2>&1 &\n"
                    "rm -f '/tmp/a b/DesfazerUpdate.sh'\n",
                    "#!/bin/sh\n'/home/joão/Meus Programas/O'\\''Brien $(rm -rf ~) & `x`/Suporte.exe' </dev/null "
                    ">/dev/null 2>&1 &\nrm -f '/home/joão/Meus Programas/O'\\''Brien $(rm -rf ~) & `x`/Suporte.sh'\n"}),
    [](const ::testing::TestParamInfo<CasoComando>& caso) { return std::string(caso.param.name); });

struct CasoRecusado {
  const char* name;
  Interpretador interpretador;
  const char* pasta;
};

class CaminhoRecusadoTest : public ::testing::TestWithParam<CasoRecusado> {};

TEST_P(CaminhoRecusadoTest, a_path_the_interpreter_cannot_take_safely_is_refused) {
  const CasoRecusado& c = GetParam();
  const QString pasta = QString::fromUtf8(c.pasta);
  const QString sep = c.interpretador == Interpretador::Cmd ? QStringLiteral("\\") : QStringLiteral("/");
  const QString exe = pasta + sep + QStringLiteral("velorin");
  try {
    shell::TextoDesfazerUpdate(ComandoDesfazer{1, pasta, exe, pasta + sep + QStringLiteral("x")}, c.interpretador);
    ADD_FAILURE() << "undo file accepted";
  } catch (const shell::ErroComando& e) {
    EXPECT_TRUE(e.texto().startsWith(QStringLiteral("Não é possível criar o arquivo de comandos")));
  }
  EXPECT_THROW(shell::TextoSuporte(pasta + sep + QStringLiteral("Suporte.exe"), pasta + sep + QStringLiteral("s"),
                                   c.interpretador),
               shell::ErroComando);
}

INSTANTIATE_TEST_SUITE_P(
    Pastas, CaminhoRecusadoTest,
    ::testing::Values(CasoRecusado{"cmd_percent", Interpretador::Cmd, "C:\\100%cheio"},
                      CasoRecusado{"cmd_ampersand", Interpretador::Cmd, "C:\\A&B"},
                      CasoRecusado{"cmd_parentheses", Interpretador::Cmd, "C:\\Program Files (x86)\\Velorin"},
                      CasoRecusado{"cmd_quote", Interpretador::Cmd, "C:\\a\"b"},
                      CasoRecusado{"cmd_caret_bang_pipe", Interpretador::Cmd, "C:\\a^b!c|d"},
                      CasoRecusado{"cmd_line_break", Interpretador::Cmd, "C:\\a\r\nb"},
                      CasoRecusado{"cmd_relative", Interpretador::Cmd, "Velorin"},
                      CasoRecusado{"sh_line_break", Interpretador::Sh, "/opt/a\nb"},
                      CasoRecusado{"sh_relative", Interpretador::Sh, "opt/velorin"}),
    [](const ::testing::TestParamInfo<CasoRecusado>& caso) { return std::string(caso.param.name); });

TEST(PassoLetreiro, moves_left_by_the_step_and_starts_again_beyond_the_right_edge) {
  struct Caso {
    int esquerda, largura, esperado;
  };
  const int painel = 722, passo = 28;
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
  f.close();
  const QString abc = QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(shell::ResumoSha256(arquivo), abc);
  EXPECT_TRUE(shell::ResumoSha256(pasta.filePath(QStringLiteral("ausente"))).isEmpty());
  EXPECT_EQ(shell::ResumoConfigurado(QStringLiteral(" BA7816BF 8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad ")), abc);
  EXPECT_TRUE(shell::ResumoConfigurado(QString()).isEmpty());
  EXPECT_TRUE(shell::ResumoConfigurado(abc.left(63)).isEmpty());
  EXPECT_TRUE(shell::ResumoConfigurado(abc.left(63) + QLatin1Char('g')).isEmpty());
}

}  // namespace
