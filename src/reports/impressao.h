#pragma once

#include "core/trilha.h"
#include "platform/db/dataset.h"
#include "platform/db/session.h"
#include "platform/report/engine/datasource.h"
#include "platform/report/engine/report.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace velorin::reports {

// The system's reports: code, template file in the program folder.
struct ModeloRelatorio {
  int codigo;
  const char* arquivo;
};
inline constexpr ModeloRelatorio kRelServidores{1, "Relservidores.lrf"};
inline constexpr ModeloRelatorio kFichaCad{2, "FichaCad.lrf"};
inline constexpr ModeloRelatorio kRelNiver{3, "RelNiver.lrf"};
// Everything kept about one servant and who read or changed it.
inline constexpr ModeloRelatorio kRelTitular{4, "RelTitular.lrf"};
inline constexpr ModeloRelatorio kRelDocsVencer{5, "RelDocsVencer.lrf"};

// The template of a code as shipped with the program (empty for an unknown code).
QByteArray ModeloPadrao(int codigo);

enum class ModoImpressao { Visualizar, Designer };

// The print operation every report screen runs: the template of a code is reconciled between
// the table `relatorios` and its file in the program folder, loaded, given the screen's rows
// as the data source "frDBDataSet1", and previewed or opened in the designer. Failures (the
// database, the file, a template that cannot be loaded) are thrown to the caller, whose
// general error report shows them; nothing is printed then.
class TImpressao {
 public:
  TImpressao(db::Session& DataBase, QString pastaPrograma, QWidget* owner = nullptr);

  // Local file first: an existing file that loads as a template is stored into the row of the
  // code; without a file, the stored template is written to it. A local file that does not load
  // is never stored: it is kept aside as <name>.danificado, the user is told which file it is,
  // and the stored template takes its place. Returns the file's full path.
  QString SincronizaModelo(int codigo, const QString& arquivo);

  void Imprimir(int codigo, const QString& arquivo, report::DataSource& dados, ModoImpressao modo);
  // A screen's rows: the preview also offers "Exportar Dados" where setExportacao turned it on.
  void Imprimir(int codigo, const QString& arquivo, const db::Dataset& dados, ModoImpressao modo);

  // "Exportar Dados" in the preview of a screen's rows: the fields the template's data band
  // prints, in its order and with its titles, written as a spreadsheet proposed as `lista` and
  // the day, once `permite` lets it (it checks the right and shows the refusal itself).
  void setExportacao(QString lista, std::function<bool()> permite);
  // Told of each preview of a screen's rows (RelatorioImpresso) and of each export of them
  // whose file was written (RelatorioExportado): the read of the servants they hold.
  void setLeitura(std::function<void(const db::Dataset& linhas, core::Leitura tipo)> registra) {
    m_leitura = std::move(registra);
  }
  // What "Exportar Dados" does with the rows being previewed.
  void ExportarDados(const db::Dataset& dados, QWidget* janela);

  report::Report& frReport1() { return m_report; }

  // What preview and designer mode open. The preview defaults to the engine's modal preview
  // (with "Exportar Dados" where it is on); the designer, until it is installed, to a notice
  // saying so.
  using Visualizador = std::function<void(const report::PreparedReport&, const QString& titulo, QWidget* owner)>;
  using Designer = std::function<void(report::Report&, const QString& caminho, QWidget* owner)>;
  void setVisualizador(Visualizador v) { m_visualizador = std::move(v); }
  void setDesigner(Designer d) { m_designer = std::move(d); }

 private:
  db::Session& m_session;
  QString m_pasta;
  QPointer<QWidget> m_owner;
  report::Report m_report;
  Visualizador m_visualizador;  // empty: the engine's preview
  Designer m_designer;
  QString m_lista;
  std::function<bool()> m_permiteExportar;
  std::function<void(const db::Dataset&, core::Leitura)> m_leitura;
  std::function<void(QWidget*)> m_exportar;  // the rows being printed, while they are
};

// Every report shows this title, whatever its code.
QString TituloRelatorio();

// The gate of "Exportar Dados" of the reports: the right "relatorio" of the staff record screen,
// since what they list is the servants' data; refused, "Sem Acesso." is shown.
bool PermiteExportarServidores();

}  // namespace velorin::reports
