// Program entry: no command-line options; the start-up sequence does the rest.
#include "access/Ulogin.h"
#include "core/inicio.h"
#include "shell/UPrincipal.h"
#include "staff/Uservidor.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(velorin::core::TituloAplicacao);

  // The platform's own boxes and dialogs in Portuguese ("Sim", "Não", "Cancelar").
  QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
  QTranslator qtbase;
  if (qtbase.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                  QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(&qtbase);

  velorin::core::JanelasDoSistema janelas;
  janelas.login = [] { return std::make_unique<velorin::access::TfrmLogin>(); };
  janelas.principal = [] {
    auto principal = std::make_unique<velorin::shell::Tfrmprincipal>();
    // A new staff record screen at each click: a top-level window that the main window frees on close.
    principal->FabricaServidor = [] { return new velorin::staff::TfrmServidor; };
    return principal;
  };
  return velorin::core::ExecutarSistema(janelas);
}
