// The documents about to expire: the period from the workstation's day, "Somente vencidos", the
// secretariat and sector filters, the order by validity, and printing and exporting through the
// report engine, used as the clerk uses them.
#include "platform/ui/datebox.h"
#include "reports/UconrelDocsVencer.h"
#include "telas.h"

#include "sheets.h"
#include "support/fake_clock.h"
#include "support/modal_helper.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace velorin::reports {
namespace {

// Works the expiring-documents screen through its boxes, pick lists and buttons and compares the
// grid with fixed rows, in order. The fixture seeds documents whose validity falls on and just
// beyond the edges of the opening period, under a clock fixed at 11/03/2026. A parameterised suite
// combines the period, the expired-only box and the two pick lists. Further tests follow the
// listed rows into the printed PDF, the audit trail and the exported workbook, and check the
// separate count function.
const QDate kHoje(2026, 3, 11);

// Against 11/03/2026 the dates are yesterday, today, 30 days on (10/04) and 31 days on (11/04),
// besides one in between, one long past and one null. Servant 23 belongs to secretariat 901 but to
// sector 902, so the two filters give different lists and a mix-up between them would show.
const char* const kDocumentos = R"(
insert into secretaria (codigo, nome) values (901, 'SAÚDE'), (902, 'EDUCAÇÃO');
insert into setor (codigo, nome) values (901, 'POSTO CENTRAL'), (902, 'ESCOLA NORTE');
insert into servidores (codigo, nome, idsecr, idsetor) values
 (21, 'Ana da Saúde', 901, 901),
 (22, 'Bruno da Educação', 902, 902),
 (23, 'Carla da Saúde na Escola', 901, 902);
insert into docs (idsvr, nome, ext, n_corredor, n_pasta, n_prateleira, validade) values
 (21, 'CNH', '.pdf', 'C1', 'P1', 'E1', '2026-03-10'),
 (21, 'ATESTADO MÉDICO', '.pdf', 'C2', 'P2', 'E2', '2026-03-11'),
 (22, 'REGISTRO NO CONSELHO', '.pdf', 'C3', 'P3', 'E3', '2026-04-10'),
 (22, 'CNH', '.pdf', 'C4', 'P4', 'E4', '2026-04-11'),
 (23, 'ALVARÁ SANITÁRIO', '.pdf', 'C5', 'P5', 'E5', '2026-03-20'),
 (23, 'RG', '.pdf', 'C6', 'P6', 'E6', null),
 (22, 'CERTIDÃO', '.pdf', 'C7', 'P7', 'E7', '2025-01-01');
)";

// Whole grid rows as displayed, in column order, with the date as dd/MM/yyyy. A change to a seeded
// document must be repeated here.
const QString kAtestado = QStringLiteral("21|Ana da Saúde|ATESTADO MÉDICO|C2|P2|E2|11/03/2026");
const QString kAlvara = QStringLiteral("23|Carla da Saúde na Escola|ALVARÁ SANITÁRIO|C5|P5|E5|20/03/2026");
const QString kRegistro = QStringLiteral("22|Bruno da Educação|REGISTRO NO CONSELHO|C3|P3|E3|10/04/2026");
const QString kCnhOntem = QStringLiteral("21|Ana da Saúde|CNH|C1|P1|E1|10/03/2026");
const QString kCnhDepois = QStringLiteral("22|Bruno da Educação|CNH|C4|P4|E4|11/04/2026");
const QString kCertidao = QStringLiteral("22|Bruno da Educação|CERTIDÃO|C7|P7|E7|01/01/2025");

// Does not check the date taken; callers pass eight digits without slashes.
void digitaData(ui::DateBox* campo, const QString& digitado) {
  campo->setFocus(Qt::TabFocusReason);
  campo->selectAll();
  QTest::keyClicks(campo, digitado);
  QTest::keyClick(campo, Qt::Key_Tab);
}

// The grid's rows as shown, in order, each row's cells joined by '|'.
QStringList linhasDaGrade(const QTableView* grade) {
  // Left in the model's order on purpose, since sorting by validity is part of what the tests
  // check.
  QStringList linhas;
  const QAbstractItemModel* m = grade->model();
  for (int r = 0; r < m->rowCount(); ++r) {
    QStringList celulas;
    for (int c = 0; c < m->columnCount(); ++c) celulas << m->index(r, c).data().toString();
    linhas << celulas.join(QLatin1Char('|'));
  }
  return linhas;
}

// Sets up the documents and the screen over TelaTest; the clock, being a member, is fixed before
// the screen is built.
class DocsVencer : public reports::teste::TelaTest {
 protected:
  void SetUp() override {
    TelaTest::SetUp();
    // The base may skip the test, and its skip does not end this function.
    if (IsSkipped()) return;
    session->execScript(QString::fromUtf8(kDocumentos));
    frm = std::make_unique<TfrmDocsVencer>(nullptr, pastaPrograma());
    impressos.instala(frm->Impressao);
  }
  void TearDown() override {
    // The screen is destroyed before the base fixture takes down what it works with.
    frm.reset();
    TelaTest::TearDown();
  }
  void mostra() {
    frm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frm.get()));
  }
  void clica(QAbstractButton* b) {
    ASSERT_TRUE(b->isVisible() && b->isEnabled()) << b->text().toStdString();
    QTest::mouseClick(b, Qt::LeftButton);
  }
  // Picks an entry of a pick list with the keys, as the clerk does: into the list, the first
  // letters of the name.
  void escolhe(ui::LookupCombo* lista, const QString& nome) {
    lista->setFocus(Qt::TabFocusReason);
    // Two letters are enough to tell the seeded names apart and stop short of the accent in
    // "SAÚDE". The check below makes sure that the intended entry was reached.
    QTest::keyClicks(lista, nome.left(2));
    ASSERT_EQ(lista->currentText(), nome);
  }

  test::FakeClock relogio{QDateTime(kHoje, QTime(8, 30))};
  std::unique_ptr<TfrmDocsVencer> frm;
};

TEST_F(DocsVencer, opens_on_today_to_30_days_on_with_an_empty_list) {
  mostra();
  EXPECT_EQ(frm->windowTitle(), QStringLiteral("Documentos a Vencer"));
  EXPECT_EQ(frm->DataInicial->date(), kHoje);
  // Thirty days after 11 March: 20 to the end of the month and 10 into April.
  EXPECT_EQ(frm->Datafinal->date(), QDate(2026, 4, 10));
  EXPECT_FALSE(frm->ckSomenteVencidos->isChecked());
  EXPECT_EQ(frm->ckSomenteVencidos->text(), QStringLiteral("Somente vencidos"));
  // An invalid QVariant stands for no choice, so both filters start switched off.
  EXPECT_EQ(frm->DBLookupSecretaria->key(), QVariant());
  EXPECT_EQ(frm->DBLookupSetor->key(), QVariant());
  EXPECT_EQ(frm->DBGrid1->model()->rowCount(), 0);
  QStringList titulos;
  for (int c = 0; c < frm->DBGrid1->model()->columnCount(); ++c)
    titulos << frm->DBGrid1->model()->headerData(c, Qt::Horizontal).toString();
  EXPECT_EQ(titulos, (QStringList{QStringLiteral("Código"), QStringLiteral("Servidor"), QStringLiteral("Documento"),
                                  QStringLiteral("Corredor"), QStringLiteral("Pasta"), QStringLiteral("Prateleira"),
                                  QStringLiteral("Validade")}));
  // VELORIN_SHOTS=<folder> keeps a picture.
  if (const QString fotos = qEnvironmentVariable("VELORIN_SHOTS"); !fotos.isEmpty())
    frm->grab().save(fotos + QStringLiteral("/documentos-a-vencer.png"));
  // Positions are mapped to the form first, because a nested widget's own coordinates are relative
  // to its parent. Hidden ones are passed over.
  for (QWidget* w : frm->findChildren<QWidget*>()) {
    if (!w->isVisible()) continue;
    EXPECT_TRUE(frm->rect().contains(QRect(w->mapTo(frm.get(), QPoint()), w->size()))) << w->objectName().toStdString();
  }
}

// One combination of filters and the rows expected, in order. As nome ends up in the test's name,
// it must be unique and limited to letters, digits and underscores.
struct Caso {
  const char* nome;
  QString inicio, fim;  // empty: the period the screen opened with
  bool vencidos;
  QString secretaria, setor;  // empty: none chosen
  QStringList linhas;
};
void PrintTo(const Caso& c, std::ostream* os) { *os << c.nome; }

class Filtros : public DocsVencer, public ::testing::WithParamInterface<Caso> {};

// Sets just the filters that the case names, searches once and expects no message, even when the
// list is empty.
TEST_P(Filtros, lists_the_documents_that_fit_by_validity) {
  const Caso& c = GetParam();
  mostra();
  // The dates are typed before the expired-only box is ticked, because ticking it disables the
  // start date.
  if (!c.inicio.isEmpty()) {
    digitaData(frm->DataInicial, c.inicio);
    digitaData(frm->Datafinal, c.fim);
  }
  if (c.vencidos) clica(frm->ckSomenteVencidos);
  if (!c.secretaria.isEmpty()) escolhe(frm->DBLookupSecretaria, c.secretaria);
  if (!c.setor.isEmpty()) escolhe(frm->DBLookupSetor, c.setor);
  clica(frm->BitBtn2);
  EXPECT_TRUE(caixas.prompts().empty()) << caixas.texts().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(linhasDaGrade(frm->DBGrid1), c.linhas);
}

// The opening period gives 11/03, 20/03 and 10/04, leaving out 10/03 and 11/04. Expired-only
// ignores the period and lists 01/01/2025 before 10/03/2026; today's document is not yet expired.
// "ESCOLA NORTE" alone brings servants 22 and 23, and adding "SAÚDE" leaves 23. The widest period
// lists the six dated documents, never the one without a validity.
INSTANTIATE_TEST_SUITE_P(
    Documentos, Filtros,
    ::testing::Values(
        Caso{"today_to_30_days_on_both_included", {}, {}, false, {}, {}, {kAtestado, kAlvara, kRegistro}},
        Caso{"somente_vencidos_before_today_whatever_the_period", {}, {}, true, {}, {}, {kCertidao, kCnhOntem}},
        Caso{"a_secretariat", {}, {}, false, QStringLiteral("SAÚDE"), {}, {kAtestado, kAlvara}},
        Caso{"a_sector", {}, {}, false, {}, QStringLiteral("ESCOLA NORTE"), {kAlvara, kRegistro}},
        Caso{"a_secretariat_and_a_sector", {}, {}, false, QStringLiteral("SAÚDE"), QStringLiteral("ESCOLA NORTE"),
             {kAlvara}},
        Caso{"expired_of_a_secretariat", {}, {}, true, QStringLiteral("EDUCAÇÃO"), {}, {kCertidao}},
        Caso{"a_typed_period", QStringLiteral("01012025"), QStringLiteral("31122026"), false, {}, {},
             {kCertidao, kCnhOntem, kAtestado, kAlvara, kRegistro, kCnhDepois}},
        Caso{"nothing_in_the_period", QStringLiteral("01012030"), QStringLiteral("31122030"), false, {}, {}, {}}),
    [](const auto& c) { return std::string(c.param.nome); });

TEST_F(DocsVencer, on_29_february_the_period_ends_30_days_on) {
  // The screen was already built under the 2026 clock, so the dates expected below hold only if it
  // takes the day when shown.
  relogio.set(QDateTime(QDate(2028, 2, 29), QTime(7, 0)));
  // One day before, the day itself, 30 days on and 31 days on: the middle two must be listed.
  sql(QStringLiteral("insert into docs (idsvr, nome, ext, validade) values"
                     " (21, 'CNH', '.pdf', '2028-02-28'), (21, 'CRM', '.pdf', '2028-02-29'),"
                     " (21, 'COREN', '.pdf', '2028-03-30'), (21, 'OAB', '.pdf', '2028-03-31')"));
  mostra();
  EXPECT_EQ(frm->Datafinal->date(), QDate(2028, 3, 30));
  clica(frm->BitBtn2);
  QStringList tipos;
  // Field 2 of the joined row is the document's name.
  for (const QString& l : linhasDaGrade(frm->DBGrid1)) tipos << l.section(QLatin1Char('|'), 2, 2);
  EXPECT_EQ(tipos, (QStringList{QStringLiteral("CRM"), QStringLiteral("COREN")}));
}

// A start of 11/04 with an end of 10/04 is refused before any query opens. The same reversed dates
// are then left in place to show that the expired-only search does not look at them.
TEST_F(DocsVencer, the_period_is_checked_before_searching) {
  mostra();
  digitaData(frm->DataInicial, QStringLiteral("11042026"));
  digitaData(frm->Datafinal, QStringLiteral("10042026"));
  clica(frm->BitBtn2);
  EXPECT_EQ(caixas.texts(), QStringList{QStringLiteral("Data Inicial não pode ser maior que a data final")});
  EXPECT_FALSE(frm->sqlDocsVencer.isOpen());
  // "Somente vencidos" leaves the period aside.
  clica(frm->ckSomenteVencidos);
  EXPECT_FALSE(frm->DataInicial->isEnabled());
  clica(frm->BitBtn2);
  EXPECT_EQ(linhasDaGrade(frm->DBGrid1), (QStringList{kCertidao, kCnhOntem}));
}

// The first click comes before any search and must give the notice without a preview; the second
// prints the three rows found.
TEST_F(DocsVencer, printing_shows_the_listed_documents_in_order) {
  mostra();
  clica(frm->BitBtn1);
  EXPECT_EQ(caixas.texts(), QStringList{QStringLiteral("Nenhum Registro para Impressão!")}) << "nothing searched yet";
  EXPECT_TRUE(impressos.previas.empty());

  clica(frm->BitBtn2);
  clica(frm->BitBtn1);
  ASSERT_EQ(impressos.previas.size(), 1u);
  const QString texto = reports::teste::textoPdf(impressos.previas[0]);
  // Each name has to appear later in the PDF text than the one before. A missing name gives -1 and
  // fails as well.
  qsizetype antes = -1;
  for (const char* visto : {"ATESTADO MÉDICO", "ALVARÁ SANITÁRIO", "REGISTRO NO CONSELHO"}) {
    const qsizetype onde = texto.indexOf(QString::fromUtf8(visto));
    EXPECT_GT(onde, antes) << visto << "\n" << texto.toStdString();
    antes = onde;
  }
  for (const char* visto : {"Relatório de Servidores", "Documentos a Vencer", "Ana da Saúde", "11/03/2026",
                            "20/03/2026", "10/04/2026", "C5", "P5", "E5", "Documentos listados: 3"})
    EXPECT_TRUE(texto.contains(QString::fromUtf8(visto))) << visto << "\n" << texto.toStdString();
  EXPECT_TRUE(QFile::exists(modeloLocal("RelDocsVencer.lrf"))) << "the stored template taken";
  // The preview is a read of the servants listed, recorded with the period.
  const db::Result lida = sql(QStringLiteral("select acao, detalhes->>'lista', detalhes->>'linhas',"
                                             " detalhes->'filtros'->>'data_inicial', cardinality(servidores)"
                                             " from auditoria.trilha where acao like 'relatorio%'"));
  // A single entry after two clicks on print: the refused attempt left no trace in the audit.
  ASSERT_EQ(lida.rowCount(), 1);
  EXPECT_EQ(lida.value(0, 0).toString(), QStringLiteral("relatorio_impresso"));
  EXPECT_EQ(lida.value(0, 1).toString(), QStringLiteral("Documentos a Vencer"));
  EXPECT_EQ(lida.value(0, 2).toInt(), 3);
  EXPECT_EQ(lida.value(0, 3).toString(), frm->DataInicial->date().toString(Qt::ISODate));
  EXPECT_GE(lida.value(0, 4).toInt(), 1);
}

TEST_F(DocsVencer, exportar_dados_in_the_preview_writes_the_listed_documents) {
  const int ana = 21;
  sessao.logIn(ana, QStringLiteral("ANA"));
  conceder(ana, QStringLiteral("frmServidor"), {QStringLiteral("relatorio")});
  // Removes the capture from SetUp, so that the preview with its export button opens.
  frm->Impressao.setVisualizador({});
  mostra();
  clica(frm->BitBtn2);
  ASSERT_EQ(frm->sqlDocsVencer.rowCount(), 3);
  QTemporaryDir destino;
  // Queued ahead of the click, as the question about the file comes while the preview is up.
  caixas.answerFile(destino.filePath(QStringLiteral("vencer")));
  {
    reports::teste::ExportaNaPrevia previa;
    clica(frm->BitBtn1);
    ASSERT_TRUE(previa.botao());
  }
  const QJsonArray linhas =
      test::readSheet("xlsx", destino.filePath(QStringLiteral("vencer.xlsx")))[QStringLiteral("rows")].toArray();
  ASSERT_EQ(linhas.size(), 4);
  EXPECT_TRUE(QJsonValue(linhas[1].toArray()).toArray().size() >= 7);
  QStringList tipos;
  for (int r = 1; r < 4; ++r) {
    // Looks for the document names in any cell, so the check is on the order of the rows and does
    // not depend on the column's position.
    for (const QJsonValue& c : linhas[r].toArray()) {
      const QString v = c.toObject()[QStringLiteral("v")].toString();
      if (v == QStringLiteral("ATESTADO MÉDICO") || v == QStringLiteral("ALVARÁ SANITÁRIO") ||
          v == QStringLiteral("REGISTRO NO CONSELHO"))
        tipos << v;
    }
  }
  EXPECT_EQ(tipos, (QStringList{QStringLiteral("ATESTADO MÉDICO"), QStringLiteral("ALVARÁ SANITÁRIO"),
                                QStringLiteral("REGISTRO NO CONSELHO")}));
}

// Calls the count directly with a given day, without the screen. For 12/03/2026 the period runs to
// 11/04, which drops one document and gains another, so the total stays at 3.
TEST_F(DocsVencer, the_status_count_is_of_those_expiring_from_today_to_30_days_on) {
  EXPECT_EQ(ContaDocsVencer(*session, kHoje), 3);
  EXPECT_EQ(ContaDocsVencer(*session, QDate(2026, 3, 12)), 3) << "the one of 11/03 gone, the one of 11/04 come";
  EXPECT_EQ(ContaDocsVencer(*session, QDate(2030, 1, 1)), 0);
}

TEST_F(DocsVencer, esc_closes_the_screen) {
  test::ModalHelper modal;
  // Set before exec() blocks, so that Esc is sent once the dialog is running.
  modal.then<TfrmDocsVencer>([&](TfrmDocsVencer* d) {
    QWidget* alvo = QApplication::focusWidget() ? QApplication::focusWidget() : d;
    QTest::keyClick(alvo, Qt::Key_Escape);
  });
  EXPECT_EQ(frm->exec(), QDialog::Rejected);
  EXPECT_TRUE(modal.waitDone());
}

}  // namespace
}  // namespace velorin::reports
