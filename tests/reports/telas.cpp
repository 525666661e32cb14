/*
 * Lets report tests see what a screen prints without anyone at the keyboard: previews and designer
 * calls are recorded, the export button of the real preview is pressed, and a finished report is
 * turned into text through a PDF. It also runs a separate database server whose date a test can
 * set. That server is started by a script, which prints the port; only then can the database be
 * created and the schema loaded.
 */
#include "telas.h"

#include "platform/report/engine/paint.h"
#include "platform/report/preview/preview.h"
#include "support/modal_helper.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>

namespace velorin::reports::teste {

// Both callbacks keep a pointer to this object, so it must live as long as the report can still be
// shown. The pages are copied and stay readable after the preview call ends.
void Impressos::instala(TImpressao& impressao) {
  impressao.setVisualizador(
      [this](const report::PreparedReport& paginas, const QString&, QWidget*) { previas.push_back(paginas); });
  impressao.setDesigner([this](report::Report&, const QString& caminho, QWidget*) { designer << caminho; });
}

// The handler runs later, inside the modal dialog. The click returns when the export is finished,
// and only then is the dialog closed, which lets the screen's own click return.
ExportaNaPrevia::ExportaNaPrevia() : m_modal(std::make_unique<test::ModalHelper>()) {
  m_modal->then<report::PreviewDialog>([this](report::PreviewDialog* previa) {
    m_abriu = true;
    auto* b = previa->findChild<QToolButton*>(QStringLiteral("botao_exportar_dados"));
    m_botao = b && b->isVisible() && b->text() == QStringLiteral("Exportar Dados");
    if (m_botao) QTest::mouseClick(b, Qt::LeftButton);
    previa->reject();
  });
}

// Defined here because destroying the unique_ptr needs the complete ModalHelper type.
ExportaNaPrevia::~ExportaNaPrevia() = default;

QString textoPdf(const report::PreparedReport& relatorio) {
  if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
    ADD_FAILURE() << "pdftotext (poppler-utils) não instalado";
    return {};
  }
  QTemporaryDir dir;
  const QString pdf = dir.filePath(QStringLiteral("relatorio.pdf"));
  report::writePdf(relatorio, pdf, 150);
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  if (!p.waitForFinished(60000) || p.exitCode() != 0) {
    ADD_FAILURE() << "pdftotext falhou: " << p.readAllStandardError().toStdString();
    return {};
  }
  // NFKC folds ligatures, no-break spaces and separate accents into ordinary characters, so plain
  // literals can be found in the text.
  return QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
}

void TelaTest::SetUp() {
  ModulesTest::SetUp();
  if (IsSkipped()) return;
  ASSERT_TRUE(QDir().mkpath(pastaPrograma()));
}

// PostgreSQL gives each row version the id of the transaction that wrote it; a changed value means
// the row was rewritten.
QString TelaTest::versaoDaLinha(int codigo) {
  return scalar(QStringLiteral("select xmin::text from relatorios where codigo=:c"),
                {{QStringLiteral("c"), db::Param::integer(codigo)}})
      .toString();
}

// ---- a server with a clock of its own --------------------------------------------------------

QString ServidorComData::script() const {
  return qEnvironmentVariable("VELORIN_SOURCE_DIR", QStringLiteral(".")) +
         QStringLiteral("/tests/reports/servidor_com_data.sh");
}

ServidorComData::ServidorComData() {
  if (!m_pasta.isValid()) {
    m_motivo = QStringLiteral("sem pasta temporária");
    return;
  }
  QProcess p;
  p.start(QStringLiteral("bash"), {script(), QStringLiteral("start"), m_pasta.path()});
  p.waitForFinished(120000);
  // Exit code 3 only records a reason; other failures also fail the test.
  if (p.exitCode() == 3) {
    m_motivo = QString::fromUtf8(p.readAllStandardError()).trimmed();
    return;
  }
  const int porta = QString::fromUtf8(p.readAllStandardOutput()).trimmed().toInt();
  if (p.exitCode() != 0 || porta <= 0) {
    ADD_FAILURE() << "o servidor com data própria não iniciou: " << p.readAllStandardError().toStdString();
    m_motivo = QStringLiteral("não iniciou");
    return;
  }
  m_porta = porta;
  try {
    db::Session admin;
    db::ConnectionParams base = params();
    // The connection goes to "postgres" first, since the database named by params() does not exist
    // yet.
    base.database = QStringLiteral("postgres");
    admin.open(base);
    admin.exec(QStringLiteral("create database velorin"));
    admin.close();
    QFile esquema(qEnvironmentVariable("VELORIN_SOURCE_DIR", QStringLiteral(".")) + QStringLiteral("/db/schema.sql"));
    if (!esquema.open(QIODevice::ReadOnly)) throw db::DbError(QStringLiteral("db/schema.sql não encontrado"));
    db::Session s;
    s.open(params());
    s.execScript(QString::fromUtf8(esquema.readAll()));
  } catch (const db::DbError& e) {
    ADD_FAILURE() << "esquema no servidor com data própria: " << e.what();
  }
}

ServidorComData::~ServidorComData() {
  if (m_pasta.isValid()) QProcess::execute(QStringLiteral("bash"), {script(), QStringLiteral("stop"), m_pasta.path()});
}

void ServidorComData::defineData(const QDate& dia) {
  QFile relogio(m_pasta.filePath(QStringLiteral("relogio")));
  // Rewritten in place: the server's user reads it.
  ASSERT_TRUE(relogio.open(QIODevice::WriteOnly | QIODevice::Truncate));
  // For 21 December 2026 this writes "@2026-12-21 12:00:00".
  relogio.write(QStringLiteral("@%1 12:00:00\n").arg(dia.toString(Qt::ISODate)).toUtf8());
}

db::ConnectionParams ServidorComData::params() const {
  db::ConnectionParams p;
  p.host = QStringLiteral("127.0.0.1");
  p.port = m_porta;
  p.user = QStringLiteral("postgres");
  p.database = QStringLiteral("velorin");
  p.sslMode = QStringLiteral("disable");
  return p;
}

}  // namespace velorin::reports::teste
