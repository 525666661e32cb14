#pragma once
// Shared by the tests of the report screens: the modules on the test's database, a program
// folder of its own, the boxes recorded, and the printed reports caught at the preview.
#include "core/Udmdados.h"
#include "platform/report/engine/prepared.h"
#include "reports/impressao.h"
#include "support/modal_helper.h"
#include "support/modules.h"
#include "support/prompt_recorder.h"

#include <QDate>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace velorin::reports::teste {

// What reached the preview, and what the designer was opened on.
struct Impressos {
  std::vector<report::PreparedReport> previas;
  QStringList designer;  // template paths
  void instala(TImpressao& impressao);
};

// The text of a prepared report as its PDF reads (pdftotext -layout), page after page.
QString textoPdf(const report::PreparedReport& relatorio);

// The boxes recorded, and the file each save dialog proposed.
class Caixas : public test::PromptRecorder {
 public:
  QString saveFileName(const QString& caption, const QString& directory, const QString& filter) override {
    propostas << directory;
    return PromptRecorder::saveFileName(caption, directory, filter);
  }
  QStringList propostas;
};

// Answers the engine's preview that the next print opens: "Exportar Dados" clicked when it is
// there, then the window closed.
class ExportaNaPrevia {
 public:
  ExportaNaPrevia();
  ~ExportaNaPrevia();
  ExportaNaPrevia(const ExportaNaPrevia&) = delete;
  ExportaNaPrevia& operator=(const ExportaNaPrevia&) = delete;
  bool abriu() const { return m_abriu; }   // the preview showed
  bool botao() const { return m_botao; }   // with "Exportar Dados" in its tool bar

 private:
  std::unique_ptr<test::ModalHelper> m_modal;
  bool m_abriu = false;
  bool m_botao = false;
};

// A report screen's test: the modules on the test's database, a program folder of its own.
class TelaTest : public test::ModulesTest {
 protected:
  void SetUp() override;

  QString pastaPrograma() const { return pasta.filePath(QStringLiteral("programa")); }
  QString modeloLocal(const char* arquivo) const { return pastaPrograma() + QLatin1Char('/') + QLatin1String(arquivo); }
  QString versaoDaLinha(int codigo);

  Caixas caixas;
  Impressos impressos;
};

// A PostgreSQL server of its own whose clock the test sets (through libfaketime), with the
// schema in the database "velorin".
class ServidorComData {
 public:
  ServidorComData();
  ~ServidorComData();
  ServidorComData(const ServidorComData&) = delete;
  ServidorComData& operator=(const ServidorComData&) = delete;

  bool disponivel() const { return m_porta > 0; }
  const QString& motivo() const { return m_motivo; }  // why it is not available
  // The server's clock runs from noon of `dia` on.
  void defineData(const QDate& dia);
  db::ConnectionParams params() const;

 private:
  QString script() const;
  QTemporaryDir m_pasta;
  int m_porta = 0;
  QString m_motivo;
};

}  // namespace velorin::reports::teste
