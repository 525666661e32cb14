// "Exportar" on a grid as the clerk uses it: Ctrl+E or the context menu, the save dialog answered,
// the file read back by real readers and compared with the dataset cell by cell, for a short list
// read from the rows held and a long one read page by page from the server; the gate, the
// cancel, the failures that leave no file, and memory that stays flat for 100,000 rows.
#include "platform/desktop/clock.h"
#include "platform/db/dataset.h"
#include "platform/ui/datasetmodel.h"
#include "platform/ui/listexport.h"
#include "platform/ui/progressdialog.h"
#include "sheets.h"
#include "support/fake_clock.h"
#include "support/prompt_recorder.h"
#include "support/testdb.h"
#include "support/widget_input.h"

#include <gtest/gtest.h>

#include <libpq-fe.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QMenu>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

namespace {

using namespace velorin;
using exporting::ColumnKind;
using test::RecordedPrompt;

const QString kFiltros = QStringLiteral("Planilha do Excel (*.xlsx);;Texto separado por ponto e vírgula (*.csv)");
const QString kCancelada = QStringLiteral("Exportação cancelada; nenhum arquivo foi gravado.");
const QDateTime kAgora(QDate(2026, 12, 21), QTime(9, 30));

// The boxes recorded, and what the save dialog was opened on.
class Caixas : public test::PromptRecorder {
 public:
  QString saveFileName(const QString& caption, const QString& directory, const QString& filter) override {
    propostas << directory;
    filtros << filter;
    return PromptRecorder::saveFileName(caption, directory, filter);
  }
  QStringList propostas, filtros;
};

// A clock that moves a second each time it is read: an export takes "long" at once.
class RelogioApressado : public desktop::Clock {
 public:
  QDateTime now() const override { return m_agora = m_agora.addSecs(1); }

 private:
  mutable QDateTime m_agora = kAgora;
};

// A clock that stands still and notes the most heap in use each time it is read (an export reads
// it as it goes).
class RelogioMedidor : public desktop::Clock {
 public:
  QDateTime now() const override {
    pico = std::max(pico, test::heapInUse());
    return kAgora;
  }
  mutable long long pico = 0;
};

// Clicks "Cancelar" in the progress box as soon as it shows.
class CancelaAoMostrar : public QObject {
 public:
  CancelaAoMostrar() { qApp->installEventFilter(this); }
  ~CancelaAoMostrar() override { qApp->removeEventFilter(this); }
  int vezes = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && qobject_cast<ui::ProgressDialog*>(watched)) {
      auto* caixa = static_cast<ui::ProgressDialog*>(watched);
      QTimer::singleShot(0, caixa, [this, caixa] {
        for (QPushButton* b : caixa->findChildren<QPushButton*>())
          if (b->text() == QLatin1String("Cancelar")) {
            ++vezes;
            QTest::mouseClick(b, Qt::LeftButton);
          }
      });
    }
    return false;
  }
};

struct Coluna {
  const char* campo;
  const char* titulo;
  int largura;
  ui::ValueFormat formato;
  ColumnKind tipo;  // what the export writes
  int casas;        // a decimal's places
};
const Coluna kColunas[] = {
    {"codigo", "Código", 60, ui::ValueFormat::Auto, ColumnKind::Integer, -1},
    {"nome", "Nome", 300, ui::ValueFormat::Auto, ColumnKind::Text, -1},
    {"nascimento", "Nascimento", 90, ui::ValueFormat::Date, ColumnKind::Date, -1},
    {"salario", "Salário", 90, ui::ValueFormat::Decimal2, ColumnKind::Money, 2},
    {"peso", "Peso", 70, ui::ValueFormat::Auto, ColumnKind::Decimal, 3},
    {"entrada", "Entrada", 140, ui::ValueFormat::DateTime, ColumnKind::Timestamp, -1},
    {"efetivo", "Efetivo", 60, ui::ValueFormat::Auto, ColumnKind::Boolean, -1},
    {"nota", "Nota", 60, ui::ValueFormat::Auto, ColumnKind::Decimal, -1},
    {"oculta", "Oculta", 50, ui::ValueFormat::Auto, ColumnKind::Text, -1},
};
// The grid shows "Nome" first (moved there by the clerk) and hides "Oculta".
const int kOrdemVista[] = {1, 0, 2, 3, 4, 5, 6, 7};

enum class Gatilho { CtrlE, MenuDeContexto };

class ExportarLista : public test::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(pasta.isValid());
    relogio = std::make_unique<test::FakeClock>(kAgora);
  }
  void TearDown() override {
    janela.reset();
    ds.reset();
    relogio.reset();
    DbTest::TearDown();
  }

  // A list of `linhas` rows of every kind of cell, in a grid in a window of its own.
  void abrirLista(int linhas) {
    sql(QStringLiteral(
        "create table lista as\n"
        "select i as codigo,\n"
        "  case i % 9 when 0 then null when 1 then '=SOMA(A1:A9)' when 2 then '@cmd|calc'\n"
        "    when 3 then 'José da Conceição \"Zé\"; fundos' when 4 then '-5+3' when 5 then e'linha\\nquebrada'\n"
        "    else 'Servidor ' || i end as nome,\n"
        "  case when i % 11 = 0 then null else date '1950-01-01' + i % 20000 end as nascimento,\n"
        "  case when i % 13 = 0 then null else (1000 + i * 3.25)::numeric(15,2) end as salario,\n"
        "  ((i % 1000) / 8.0)::numeric(10,3) as peso,\n"
        "  timestamp '2000-01-01 08:00' + i * interval '37 minutes 11 seconds' as entrada,\n"
        "  case when i % 5 = 0 then null else i % 2 = 0 end as efetivo,\n"
        "  (i / 4.0)::float8 as nota,\n"
        "  'não exportada' as oculta\n"
        "from generate_series(1, %1) i")
            .arg(linhas));
    sql(QStringLiteral("alter table lista add primary key (codigo)"));
    ds = std::make_unique<db::Dataset>(*session);
    ds->setSql(QStringLiteral("select * from lista where codigo > :minimo order by codigo"));
    ds->setParam(QStringLiteral("minimo"), db::Param::integer(0));
    ds->open();
    ASSERT_EQ(ds->rowCount(), linhas);
    mostrarGrade();
  }
  void mostrarGrade() {
    janela = std::make_unique<QWidget>();
    std::vector<ui::GridColumn> colunas;
    for (const Coluna& c : kColunas)
      colunas.push_back({.field = QString::fromLatin1(c.campo), .title = QString::fromUtf8(c.titulo),
                         .width = c.largura, .format = c.formato});
    grade = new ui::DatasetGrid(*ds, colunas, janela.get());
    grade->enableExport(QStringLiteral("Servidores Ativos"), [this] {
      ++portao;
      return permitir;
    });
    grade->hideColumn(8);
    grade->horizontalHeader()->moveSection(1, 0);
    auto* layout = new QVBoxLayout(janela.get());
    layout->addWidget(grade);
    janela->resize(900, 400);
    janela->show();
    janela->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(janela.get()));
    grade->setFocus();
  }

  void exportar(Gatilho gatilho) {
    if (gatilho == Gatilho::CtrlE) {
      test::pressKey(janela.get(), Qt::Key_E, Qt::ControlModifier);
      return;
    }
    // A right click on a row: the grid's menu, and "Exportar" clicked in it.
    bool escolhido = false;
    QTimer::singleShot(0, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      ASSERT_NE(menu, nullptr) << "no context menu";
      const QList<QAction*> acoes = menu->actions();
      ASSERT_EQ(acoes.size(), 1);
      EXPECT_EQ(acoes[0]->text(), QStringLiteral("Exportar"));
      escolhido = true;
      QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(acoes[0]).center());
    });
    const QPoint ponto = grade->visualRect(grade->model()->index(0, 1)).center();
    QContextMenuEvent clique(QContextMenuEvent::Mouse, ponto, grade->viewport()->mapToGlobal(ponto));
    QApplication::sendEvent(grade->viewport(), &clique);
    EXPECT_TRUE(escolhido);
  }

  QString arquivo(const QString& nome) const { return pasta.filePath(nome); }
  QStringList arquivosNaPasta() const {
    return QDir(pasta.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  }

  // Every cell of the CSV or the sheet equal to the dataset's value, every row, in the grid's
  // order of columns.
  void confereComODataset(const QString& caminho) {
    const bool csv = caminho.endsWith(QLatin1String(".csv"));
    QStringList titulos;
    for (const int c : kOrdemVista) titulos << QString::fromUtf8(kColunas[c].titulo);
    std::vector<int> campos;
    for (const int c : kOrdemVista) campos.push_back(ds->fieldIndex(QString::fromLatin1(kColunas[c].campo)));
    if (csv) {
      const std::vector<QStringList> linhas = test::csvRows(caminho);
      ASSERT_EQ(static_cast<int>(linhas.size()), ds->rowCount() + 1);
      EXPECT_EQ(linhas[0], titulos);
      for (int r = 0; r < ds->rowCount(); ++r) {
        QStringList esperado;
        for (size_t i = 0; i < campos.size(); ++i) {
          const Coluna& c = kColunas[kOrdemVista[i]];
          esperado << test::csvField(ds->value(r, campos[i]), c.tipo, c.casas);
        }
        ASSERT_EQ(linhas[static_cast<size_t>(r) + 1], esperado) << "row " << r;
      }
      return;
    }
    const QJsonObject livro = test::readSheet("xlsx", caminho);
    const QJsonArray linhas = livro[QStringLiteral("rows")].toArray();
    ASSERT_EQ(linhas.size(), ds->rowCount() + 1);
    QStringList lidos;
    for (const QJsonValue& t : linhas[0].toArray()) lidos << t.toObject()[QStringLiteral("v")].toString();
    EXPECT_EQ(lidos, titulos);
    EXPECT_EQ(livro[QStringLiteral("sheets")].toArray(), QJsonArray({QStringLiteral("Servidores Ativos")}));
    // Widths as the grid shows them: "Nome" at 300 pixels is 42 characters, "Código" at 60 is 8.
    const QJsonObject larguras = livro[QStringLiteral("widths")].toObject();
    EXPECT_GE(larguras[QStringLiteral("A")].toDouble(), 42);
    EXPECT_LT(larguras[QStringLiteral("A")].toDouble(), 43);
    EXPECT_GE(larguras[QStringLiteral("B")].toDouble(), 8);
    EXPECT_LT(larguras[QStringLiteral("B")].toDouble(), 9);
    const QJsonArray primeira = linhas[1].toArray();
    EXPECT_EQ(primeira[3].toObject()[QStringLiteral("fmt")].toString(), QStringLiteral("#,##0.00"));
    EXPECT_EQ(primeira[2].toObject()[QStringLiteral("fmt")].toString(), QStringLiteral("dd/mm/yyyy"));
    EXPECT_EQ(livro[QStringLiteral("formulas")].toInt(), 0);
    for (int r = 0; r < ds->rowCount(); ++r) {
      const QJsonArray celulas = linhas[r + 1].toArray();
      ASSERT_EQ(celulas.size(), static_cast<qsizetype>(campos.size())) << "row " << r;
      for (size_t i = 0; i < campos.size(); ++i)
        ASSERT_TRUE(test::sameCell(celulas[static_cast<qsizetype>(i)], ds->value(r, campos[i]), kColunas[kOrdemVista[i]].tipo))
            << "row " << r << ", column " << i;
    }
  }

  bool semTransacao() const { return PQtransactionStatus(session->handle()) == PQTRANS_IDLE; }

  QTemporaryDir pasta;
  std::unique_ptr<test::FakeClock> relogio;
  std::unique_ptr<db::Dataset> ds;
  std::unique_ptr<QWidget> janela;
  ui::DatasetGrid* grade = nullptr;
  int portao = 0;
  bool permitir = true;
};

struct Caso {
  const char* nome;
  int linhas;  // more than a page: read from the server page by page
  const char* arquivo;
  Gatilho gatilho;
};
void PrintTo(const Caso& c, std::ostream* os) { *os << c.nome; }

class ExportarCaso : public ExportarLista, public ::testing::WithParamInterface<Caso> {};

TEST_P(ExportarCaso, every_column_the_grid_shows_and_every_row_equal_to_the_dataset) {
  const Caso& caso = GetParam();
  abrirLista(caso.linhas);
  Caixas caixas;
  const QString caminho = arquivo(QString::fromLatin1(caso.arquivo));
  caixas.answerFile(caminho);
  exportar(caso.gatilho);
  EXPECT_EQ(portao, 1);
  ASSERT_EQ(caixas.prompts().size(), 2u);
  EXPECT_EQ(caixas.prompts()[0].kind, RecordedPrompt::Kind::SaveFile);
  EXPECT_EQ(caixas.prompts()[0].title, QStringLiteral("Exportar"));
  EXPECT_EQ(caixas.prompts()[1].kind, RecordedPrompt::Kind::Notice);
  EXPECT_EQ(caixas.prompts()[1].text, QStringLiteral("Lista exportada para %1.").arg(QDir::toNativeSeparators(caminho)));
  EXPECT_EQ(arquivosNaPasta(), QStringList{QString::fromLatin1(caso.arquivo)});
  EXPECT_TRUE(semTransacao());
  confereComODataset(caminho);
}

INSTANTIATE_TEST_SUITE_P(
    Grade, ExportarCaso,
    ::testing::Values(Caso{"held_rows_csv_by_ctrl_e", 40, "lista.csv", Gatilho::CtrlE},
                      Caso{"held_rows_xlsx_by_context_menu", 40, "lista.xlsx", Gatilho::MenuDeContexto},
                      Caso{"server_pages_csv_by_context_menu", 2 * ui::DatasetRowSource::kPageRows + 17, "lista.csv",
                           Gatilho::MenuDeContexto},
                      Caso{"server_pages_xlsx_by_ctrl_e", 2 * ui::DatasetRowSource::kPageRows + 17, "lista.xlsx",
                           Gatilho::CtrlE}),
    [](const auto& caso) { return std::string(caso.param.nome); });

// The dialog opens in the documents folder with the list's name and the day, then in the folder
// chosen last; a name typed without a suffix is a workbook, and one that exists is not replaced
// unasked.
TEST_F(ExportarLista, save_dialog_proposes_the_name_and_the_day_and_keeps_the_folder) {
  abrirLista(3);
  Caixas caixas;
  caixas.answerFile(arquivo(QStringLiteral("servidores")));
  exportar(Gatilho::CtrlE);
  const QString documentos = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  const QString inicio = !documentos.isEmpty() && QFileInfo(documentos).isDir() ? documentos : QDir::homePath();
  ASSERT_EQ(caixas.propostas.size(), 1);
  EXPECT_EQ(caixas.propostas[0], QDir(inicio).filePath(QStringLiteral("Servidores Ativos 21-12-2026.xlsx")));
  EXPECT_EQ(caixas.filtros[0], kFiltros);
  EXPECT_EQ(arquivosNaPasta(), QStringList{QStringLiteral("servidores.xlsx")});
  EXPECT_EQ(test::readSheet("size", arquivo(QStringLiteral("servidores.xlsx")))[QStringLiteral("rows")].toInt(), 4);

  // Again: the folder chosen, and the same name without a suffix finds the workbook there.
  const QByteArray antes = [&] {
    QFile f(arquivo(QStringLiteral("servidores.xlsx")));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  caixas.clear();
  caixas.answerFile(arquivo(QStringLiteral("servidores"))).answerNo();
  exportar(Gatilho::CtrlE);
  ASSERT_EQ(caixas.propostas.size(), 2);
  EXPECT_EQ(caixas.propostas[1], arquivo(QStringLiteral("Servidores Ativos 21-12-2026.xlsx")));
  ASSERT_EQ(caixas.prompts().size(), 2u);
  EXPECT_EQ(caixas.prompts()[1].kind, RecordedPrompt::Kind::Confirmation);
  EXPECT_EQ(caixas.prompts()[1].title, QStringLiteral("Atenção"));
  EXPECT_EQ(caixas.prompts()[1].text, QStringLiteral("O arquivo %1 já existe. Deseja substituí-lo?")
                                          .arg(QDir::toNativeSeparators(arquivo(QStringLiteral("servidores.xlsx")))));
  QFile depois(arquivo(QStringLiteral("servidores.xlsx")));
  ASSERT_TRUE(depois.open(QIODevice::ReadOnly));
  EXPECT_EQ(depois.readAll(), antes);

  // A suffix in capitals is still the text file's.
  caixas.clear();
  caixas.answerFile(arquivo(QStringLiteral("SERVIDORES.CSV")));
  exportar(Gatilho::CtrlE);
  EXPECT_EQ(test::csvRows(arquivo(QStringLiteral("SERVIDORES.CSV"))).size(), 4u);
}

// Without the right nothing opens and nothing is written; a cancelled dialog writes nothing and
// says nothing; an empty list is not exported.
TEST_F(ExportarLista, gate_cancelled_dialog_and_empty_list_write_nothing) {
  abrirLista(3);
  Caixas caixas;
  permitir = false;
  exportar(Gatilho::CtrlE);
  exportar(Gatilho::MenuDeContexto);
  EXPECT_EQ(portao, 2);
  EXPECT_TRUE(caixas.prompts().empty());

  permitir = true;
  caixas.answerFile(QString());
  exportar(Gatilho::CtrlE);
  ASSERT_EQ(caixas.prompts().size(), 1u);
  EXPECT_EQ(caixas.prompts()[0].kind, RecordedPrompt::Kind::SaveFile);

  caixas.clear();
  ds->close();
  ds->setParam(QStringLiteral("minimo"), db::Param::integer(1000));
  ds->open();
  ASSERT_TRUE(ds->isEmpty());
  exportar(Gatilho::CtrlE);
  EXPECT_EQ(caixas.texts(), QStringList{QStringLiteral("Nenhum Registro para Exportação!")});
  EXPECT_TRUE(arquivosNaPasta().isEmpty());
}

// "Cancelar" in the progress box, which shows once the export has taken 2 seconds: no file, the
// user told so, and the session out of the export's transaction.
TEST_F(ExportarLista, cancel_leaves_no_file) {
  struct Cancelamento {
    const char* nome;
    int linhas;
    const char* arquivo;
  };
  const Cancelamento casos[] = {{"held_rows_csv", 3000, "lista.csv"},
                                {"server_pages_xlsx", 3 * ui::DatasetRowSource::kPageRows, "lista.xlsx"}};
  for (const Cancelamento& c : casos) {
    SCOPED_TRACE(c.nome);
    sql(QStringLiteral("drop table if exists lista"));
    janela.reset();
    ds.reset();
    abrirLista(c.linhas);
    RelogioApressado apressado;
    desktop::setClock(&apressado);
    CancelaAoMostrar cancela;
    Caixas caixas;
    caixas.answerFile(arquivo(QString::fromLatin1(c.arquivo)));
    exportar(Gatilho::CtrlE);
    desktop::setClock(relogio.get());
    EXPECT_EQ(cancela.vezes, 1);
    EXPECT_EQ(caixas.texts().value(1), kCancelada);
    EXPECT_TRUE(arquivosNaPasta().isEmpty()) << arquivosNaPasta().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(semTransacao());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from lista")).toInt(), c.linhas);
  }
}

// A file that cannot be written, and a statement the server no longer runs: the error's text in
// an error box, no file, the session as it was.
TEST_F(ExportarLista, failure_shows_the_error_and_leaves_no_file) {
  abrirLista(2 * ui::DatasetRowSource::kPageRows);
  Caixas caixas;
  const QString semPasta = arquivo(QStringLiteral("falta/lista.csv"));
  caixas.answerFile(semPasta);
  exportar(Gatilho::CtrlE);
  ASSERT_EQ(caixas.prompts().size(), 2u);
  EXPECT_EQ(caixas.prompts()[1].kind, RecordedPrompt::Kind::Error);
  EXPECT_TRUE(caixas.prompts()[1].text.startsWith(QStringLiteral("Não foi possível gravar o arquivo")))
      << caixas.prompts()[1].text.toStdString();
  EXPECT_TRUE(caixas.prompts()[1].text.contains(QDir::toNativeSeparators(semPasta)));
  EXPECT_TRUE(arquivosNaPasta().isEmpty());
  EXPECT_TRUE(semTransacao());

  // The list is read again from the server, which no longer has the table.
  caixas.clear();
  sql(QStringLiteral("alter table lista rename to lista_antiga"));
  caixas.answerFile(arquivo(QStringLiteral("lista.xlsx")));
  exportar(Gatilho::CtrlE);
  ASSERT_EQ(caixas.prompts().size(), 2u);
  EXPECT_EQ(caixas.prompts()[1].kind, RecordedPrompt::Kind::Error);
  EXPECT_TRUE(caixas.prompts()[1].text.contains(QStringLiteral("lista"))) << caixas.prompts()[1].text.toStdString();
  EXPECT_TRUE(arquivosNaPasta().isEmpty());
  EXPECT_TRUE(semTransacao());
  EXPECT_EQ(scalar(QStringLiteral("select count(*) from lista_antiga")).toInt(), 2 * ui::DatasetRowSource::kPageRows);
}

// A row the dataset wrote itself, which its statement would not find again: the export reads the
// rows held, so that the file has what the grid shows.
TEST_F(ExportarLista, rows_the_dataset_wrote_are_exported_as_shown) {
  abrirLista(ui::DatasetRowSource::kPageRows + 1);
  ds->insert();
  ds->setValue(QStringLiteral("codigo"), 900000);
  ds->setValue(QStringLiteral("nome"), QStringLiteral("Incluído na tela"));
  ds->post();
  ASSERT_EQ(ds->rowCount(), ui::DatasetRowSource::kPageRows + 2);
  Caixas caixas;
  caixas.answerFile(arquivo(QStringLiteral("lista.csv")));
  exportar(Gatilho::CtrlE);
  const std::vector<QStringList> linhas = test::csvRows(arquivo(QStringLiteral("lista.csv")));
  ASSERT_EQ(linhas.size(), static_cast<size_t>(ui::DatasetRowSource::kPageRows) + 3);
  EXPECT_EQ(linhas.back().value(0), QStringLiteral("Incluído na tela"));
  EXPECT_EQ(linhas.back().value(1), QStringLiteral("900000"));
  confereComODataset(arquivo(QStringLiteral("lista.csv")));
}

// The heap an export of 100,000 rows grows while it writes is no more than at 10,000: one page of
// the server's rows at a time, nothing of a row kept once written.
TEST_F(ExportarLista, hundred_thousand_rows_with_flat_memory) {
  sql(QStringLiteral("create table grande as select i as codigo, 'Servidor ' || i || ' da Conceição' as nome,\n"
                     "  date '1950-01-01' + i % 20000 as nascimento, (1000 + i * 3.25)::numeric(15,2) as salario\n"
                     "from generate_series(1, 100000) i"));
  for (const char* formato : {"csv", "xlsx"}) {
    SCOPED_TRACE(formato);
    long long crescimento[2] = {0, 0};
    for (int vez = 0; vez < 3; ++vez) {
      const int linhas = vez == 2 ? 100000 : 10000;  // the first run sets up what every run reuses
      janela.reset();
      ds = std::make_unique<db::Dataset>(*session);
      ds->setSql(QStringLiteral("select * from grande where codigo <= :n order by codigo"));
      ds->setParam(QStringLiteral("n"), db::Param::integer(linhas));
      ds->open();
      ASSERT_EQ(ds->rowCount(), linhas);
      janela = std::make_unique<QWidget>();
      grade = new ui::DatasetGrid(*ds,
                                  {{QStringLiteral("codigo"), QStringLiteral("Código"), 60},
                                   {QStringLiteral("nome"), QStringLiteral("Nome"), 300},
                                   {QStringLiteral("nascimento"), QStringLiteral("Nascimento"), 90, ui::ValueFormat::Date},
                                   {QStringLiteral("salario"), QStringLiteral("Salário"), 90, ui::ValueFormat::Decimal2}},
                                  janela.get());
      grade->enableExport(QStringLiteral("Grande"), [] { return true; });
      (new QVBoxLayout(janela.get()))->addWidget(grade);
      janela->show();
      janela->activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(janela.get()));
      grade->setFocus();
      const QString caminho = arquivo(QStringLiteral("grande.") + QLatin1String(formato));
      Caixas caixas;
      caixas.answerFile(caminho);
      RelogioMedidor medidor;
      desktop::setClock(&medidor);
      const long long antes = test::heapInUse();
      medidor.pico = antes;
      test::pressKey(janela.get(), Qt::Key_E, Qt::ControlModifier);
      desktop::setClock(relogio.get());
      ASSERT_EQ(caixas.texts().value(1), QStringLiteral("Lista exportada para %1.").arg(QDir::toNativeSeparators(caminho)));
      if (vez > 0) crescimento[vez - 1] = medidor.pico - antes;
      if (vez == 2) {
        const int lidas = QLatin1String(formato) == QLatin1String("csv")
                              ? static_cast<int>(test::csvRows(caminho).size())
                              : test::readSheet("size", caminho)[QStringLiteral("rows")].toInt();
        EXPECT_EQ(lidas, 100001);
      }
      QFile::remove(caminho);
    }
    std::printf("%s: heap growth while exporting %lld B at 10,000 rows, %lld B at 100,000\n", formato, crescimento[0],
                crescimento[1]);
    EXPECT_LT(crescimento[1] - crescimento[0], 1 << 20);
  }
}

}  // namespace
