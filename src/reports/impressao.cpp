#include "reports/impressao.h"

#include "core/UdmControle.h"
#include "platform/desktop/clock.h"
#include "platform/files/wholefile.h"
#include "platform/report/designer/designer.h"
#include "platform/report/engine/reporterror.h"
#include "platform/report/engine/template.h"
#include "platform/report/preview/datacolumns.h"
#include "platform/report/preview/preview.h"
#include "platform/ui/listexport.h"
#include "platform/ui/prompts.h"
#include "reports/fontedados.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace velorin::reports {

QString TituloRelatorio() { return QStringLiteral("Relatório de Servidores"); }

bool PermiteExportarServidores() {
  return core::Permite(QStringLiteral("frmServidor"), core::Acao::Relatorio);
}

QByteArray ModeloPadrao(int codigo) {
  for (const ModeloRelatorio& m : {kRelServidores, kFichaCad, kRelNiver, kRelTitular, kRelDocsVencer}) {
    if (m.codigo != codigo) continue;
    QFile f(QStringLiteral(":/templates/") + QLatin1String(m.arquivo));
    if (f.open(QIODevice::ReadOnly)) return f.readAll();
  }
  return {};
}

TImpressao::TImpressao(db::Session& DataBase, QString pastaPrograma, QWidget* owner)
    : m_session(DataBase), m_pasta(std::move(pastaPrograma)), m_owner(owner) {
  m_designer = [](report::Report& r, const QString& caminho, QWidget* parent) {
    report::DesignerSetup setup;
    setup.sources = r.dataSources();
    setup.previewTitle = TituloRelatorio();
    report::runDesigner(caminho, setup, parent);
  };
}

namespace {

// The text that tells the user a local template was not shared because it does not load.
QString TextoModeloDanificado(const QString& arquivo, const QString& guardado, const QString& motivo) {
  return QStringLiteral("O modelo de relatório %1 está danificado e não foi gravado no banco de dados (%2). "
                        "Ele foi guardado como %3, e a impressão usa o modelo armazenado.")
      .arg(QDir::toNativeSeparators(arquivo), motivo, QFileInfo(guardado).fileName());
}

}  // namespace

QString TImpressao::SincronizaModelo(int codigo, const QString& arquivo) {
  const QString path = QDir(m_pasta).filePath(arquivo);
  db::Dataset sqlrel(m_session);
  sqlrel.setSql(QStringLiteral("select * from relatorios where codigo=%1").arg(codigo));

  if (QFileInfo::exists(path)) {
    QByteArray bytes;
    try {
      bytes = files::readWholeFile(path);
    } catch (const files::FileError& e) {
      throw report::ReportError(e);
    }
    // Only a template that loads is shared: a damaged one would reach every workstation.
    QString motivo;
    try {
      report::parseTemplate(bytes, path);
    } catch (const report::ReportError& e) {
      motivo = e.text();
    }
    if (motivo.isNull()) {
      // The local file wins: its bytes become the stored template.
      sqlrel.open();
      if (sqlrel.isEmpty()) {
        // The row is missing: store it under its code.
        sqlrel.insert();
        sqlrel.setValue(QStringLiteral("codigo"), codigo);
      } else {
        sqlrel.edit();
      }
      sqlrel.setValue(QStringLiteral("arquivo"), bytes);
      sqlrel.post();
      return path;
    }
    // Kept aside before the stored template takes its place, so that nobody's work is lost: under
    // a name of its own, since a file kept at an earlier print is somebody's work too. An empty
    // file holds nothing to keep.
    if (!bytes.isEmpty()) {
      QString guardado = path + QStringLiteral(".danificado");
      for (int n = 2; QFileInfo::exists(guardado) && n <= 1000; ++n)
        guardado = path + QStringLiteral(".danificado-%1").arg(n);
      if (QFileInfo::exists(guardado) || !QFile::rename(path, guardado))
        throw report::ReportError(QStringLiteral("O modelo de relatório %1 está danificado e não foi possível guardá-lo "
                                                 "como %2; nada foi impresso.")
                                      .arg(QDir::toNativeSeparators(path), QFileInfo(guardado).fileName()));
      ui::notice(TextoModeloDanificado(path, guardado, motivo));
    }
  }

  sqlrel.open();
  QByteArray stored;
  if (!sqlrel.isEmpty()) stored = sqlrel.value(QStringLiteral("arquivo")).toByteArray();
  try {
    files::writeWholeFile(path, stored);
  } catch (const files::FileError& e) {
    throw report::ReportError(e);
  }
  return path;
}

void TImpressao::Imprimir(int codigo, const QString& arquivo, report::DataSource& dados, ModoImpressao modo) {
  const QString path = SincronizaModelo(codigo, arquivo);
  m_report.reset();
  m_report.setDataSource(QStringLiteral("frDBDataSet1"), &dados);
  if (modo == ModoImpressao::Designer) {
    // The designer reads the file itself: an empty file (no stored template yet) starts a new
    // one, and a damaged one is reported there without being overwritten.
    m_designer(m_report, path, m_owner);
    return;
  }
  m_report.loadFromFile(path);
  // "Emitido em … às …" is the moment the report is prepared.
  const QDateTime agora = desktop::localNow();
  m_report.setToday(agora.date(), agora.time());
  if (!report::prepareWithProgress(m_report, m_owner)) return;
  if (m_visualizador) {
    m_visualizador(m_report.prepared(), TituloRelatorio(), m_owner);
    return;
  }
  report::PreviewDialog preview(m_report.prepared(), TituloRelatorio(), {}, m_owner);
  if (m_exportar) preview.setDataExport(m_exportar);
  preview.exec();
}

void TImpressao::setExportacao(QString lista, std::function<bool()> permite) {
  m_lista = std::move(lista);
  m_permiteExportar = std::move(permite);
}

void TImpressao::ExportarDados(const db::Dataset& dados, QWidget* janela) {
  if (m_permiteExportar && !m_permiteExportar()) return;
  // The fields the report prints of each row, as it prints them; those the rows lack (a
  // template's own field names) are left out.
  std::vector<ui::ExportField> campos;
  if (m_report.hasTemplate()) {
    for (const report::DataColumn& c : report::dataColumns(m_report.templ(), QStringLiteral("frDBDataSet1"))) {
      if (dados.fieldIndex(c.field) < 0) continue;
      const int pixels = static_cast<int>(std::lround(c.width / 25.4 * 96));
      campos.push_back({.field = c.field, .title = c.title, .width = ui::spreadsheetWidth(pixels)});
    }
  }
  const ui::ListExport lista{
      .name = m_lista,
      .session = &m_session,
      .rows = [&] {
        return std::make_unique<ui::DatasetRowSource>(dados, campos, ui::DatasetRowSource::readingFor(dados, true));
      },
      .rowCount = dados.isOpen() ? dados.rowCount() : 0};
  if (ui::exportList(janela, lista) && m_leitura) m_leitura(dados, core::Leitura::RelatorioExportado);
}

void TImpressao::Imprimir(int codigo, const QString& arquivo, const db::Dataset& dados, ModoImpressao modo) {
  TFonteDados fonte(dados);
  // The engine must not keep a source that ends with this call, whatever way it ends.
  struct Unbind {
    report::Report& r;
    ~Unbind() { r.setDataSource(QStringLiteral("frDBDataSet1"), nullptr); }
  } unbind{m_report};
  // "Exportar Dados" reads the rows themselves, typed, not through the engine's data source.
  struct Fim {
    std::function<void(QWidget*)>& exportar;
    ~Fim() { exportar = {}; }
  } fim{m_exportar};
  if (m_permiteExportar) m_exportar = [this, &dados](QWidget* janela) { ExportarDados(dados, janela); };
  if (m_leitura && modo == ModoImpressao::Visualizar) m_leitura(dados, core::Leitura::RelatorioImpresso);
  Imprimir(codigo, arquivo, fonte, modo);
}

}  // namespace velorin::reports
