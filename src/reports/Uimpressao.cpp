#include "reports/Uimpressao.h"

#include "platform/report/designer/designer.h"
#include "platform/report/preview/preview.h"
#include "platform/report/engine/reporterror.h"
#include "platform/desktop/clock.h"
#include "platform/ui/prompts.h"
#include "reports/Ufontedados.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace velorin::reports {

QString TituloRelatorio() { return QStringLiteral("Relatório de Servidores"); }

QByteArray ModeloPadrao(int codigo) {
  for (const ModeloRelatorio& m : {kRelServidores, kFichaCad, kRelNiver}) {
    if (m.codigo != codigo) continue;
    QFile f(QStringLiteral(":/templates/") + QLatin1String(m.arquivo));
    if (f.open(QIODevice::ReadOnly)) return f.readAll();
  }
  return {};
}

TImpressao::TImpressao(db::Session& DataBase, QString pastaPrograma, QWidget* owner)
    : m_session(DataBase), m_pasta(std::move(pastaPrograma)), m_owner(owner) {
  m_visualizador = [](const report::PreparedReport& pages, const QString& titulo, QWidget* parent) {
    report::PreviewDialog preview(pages, titulo, {}, parent);
    preview.exec();
  };
  m_designer = [](report::Report& r, const QString& caminho, QWidget* parent) {
    report::DesignerSetup setup;
    setup.sources = r.dataSources();
    setup.previewTitle = TituloRelatorio();
    report::runDesigner(caminho, setup, parent);
  };
}

QString TImpressao::SincronizaModelo(int codigo, const QString& arquivo) {
  const QString path = QDir(m_pasta).filePath(arquivo);
  db::Dataset sqlrel(m_session);
  sqlrel.setSql(QStringLiteral("select * from relatorios where codigo=%1").arg(codigo));

  if (QFileInfo::exists(path)) {
    // The local file wins: its bytes become the stored template.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
      throw report::ReportError(QStringLiteral("Não foi possível ler o arquivo %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
      throw report::ReportError(QStringLiteral("Não foi possível ler o arquivo %1: %2").arg(path, file.errorString()));
    file.close();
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

  sqlrel.open();
  QByteArray stored;
  if (!sqlrel.isEmpty()) stored = sqlrel.value(QStringLiteral("arquivo")).toByteArray();
  // Written whole or not at all.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(stored) != stored.size() || !file.commit())
    throw report::ReportError(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(path, file.errorString()));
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
  m_visualizador(m_report.prepared(), TituloRelatorio(), m_owner);
}

void TImpressao::Imprimir(int codigo, const QString& arquivo, const db::Dataset& dados, ModoImpressao modo) {
  TFonteDados fonte(dados);
  // The engine must not keep a source that ends with this call, whatever way it ends.
  struct Unbind {
    report::Report& r;
    ~Unbind() { r.setDataSource(QStringLiteral("frDBDataSet1"), nullptr); }
  } unbind{m_report};
  Imprimir(codigo, arquivo, fonte, modo);
}

}  // namespace velorin::reports
