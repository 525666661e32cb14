// Program entry: no command-line options; the start-up sequence does the rest.
#include "core/Uinicio.h"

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
  // The login window (access control) and the main window (shell) are registered here as
  // their screens are built; until then the start goes straight on and ends once connected.
  return velorin::core::ExecutarSistema(janelas);
}
