// "Imprimir" on the staff record screen: the registration sheet of the record on screen, saved
// or not, with the names of its lookup fields, its photo and never its password; the designer
// when "Designer" is ticked; no right asked for.
#include "staff/servidor_fixture.h"

#include "platform/image/photo.h"
#include "platform/report/engine/report.h"
#include "reports/telas.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

using namespace velorin;
using db::Param;
using test::ServidorTest;

// The marker NaoImprimir inside it is what the test looks for, so a sheet that shows just that
// part of the value is noticed too.
const QString kSenha = QStringLiteral("$2b$12$NaoImprimirEsteHashDeSenhaJamais000000000000000000000");

QByteArray foto() {
  QImage imagem(60, 80, QImage::Format_RGB32);
  imagem.fill(QColor(90, 110, 140));
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  imagem.save(&buffer, "JPEG", 90);
  return image::encodePhoto(jpeg);
}

class Ficha : public ServidorTest {
 public:
  void SetUp() override {
    ServidorTest::SetUp();
    // ASSERT and GTEST_SKIP in the base SetUp only return from that function, so without this
    // check the rest would run on a fixture that is not ready.
    if (IsSkipped() || HasFatalFailure()) return;
    conceder();
    ASSERT_TRUE(pastaPrograma.isValid());
    const int cargo = inserir(QStringLiteral("cargo"), QStringLiteral("ANALISTA DE RECURSOS HUMANOS"));
    const int setor = inserir(QStringLiteral("setor"), QStringLiteral("DEPARTAMENTO DE PESSOAL"));
    // Two different rows of secretaria, so that a sheet showing one of them in both places misses
    // the other name.
    const int origem = inserir(QStringLiteral("secretaria"), QStringLiteral("SECRETARIA DE ADMINISTRACAO"));
    const int atuacao = inserir(QStringLiteral("secretaria"), QStringLiteral("SECRETARIA DE SAUDE"));
    // Qualified because the member servidor of this class hides the base method of the same name.
    servidor = ServidorTest::servidor(QStringLiteral("MARIA DAS GRACAS"));
    // The row is complete before the screen opens and loads it; CENTRO is the stored district that
    // the first test types over.
    sql(QStringLiteral("update servidores set idcargo=:c, idsetor=:s, idsecr=:o, idsecr_atuacao=:a, senha=:p, "
                       "imagem=:i, bairro='CENTRO' where codigo=:cd"),
        {{"c", Param::integer(cargo)},  {"s", Param::integer(setor)}, {"o", Param::integer(origem)},
         {"a", Param::integer(atuacao)}, {"p", Param::text(kSenha)},  {"i", Param::bytes(foto())},
         {"cd", Param::integer(servidor)}});
    abrir();
    // The print operation on a program folder of the test's own, its previews and designer caught.
    cad()->Impressao = std::make_unique<reports::TImpressao>(core::Dmdados->DataBase, pastaPrograma.path(), cad());
    // Has to follow the replacement above, since it hooks into the TImpressao object that is
    // installed at that moment.
    impressos.instala(*cad()->Impressao);
  }

  // Every text of the last sheet previewed, and whether it shows a picture.
  QString textoImpresso(bool* comFoto = nullptr) const {
    QStringList textos;
    // Set before the early return, so the caller gets a defined false even when nothing was
    // previewed.
    if (comFoto) *comFoto = false;
    if (impressos.previas.empty()) return {};
    for (const report::PreparedPage& pagina : impressos.previas.back().pages)
      for (const report::DisplayItem& item : pagina.items) {
        textos << item.text;
        if (comFoto && item.kind == report::DisplayItem::Kind::Image) *comFoto = true;
      }
    // The bar keeps neighbouring texts apart, so that a name searched for cannot arise from the
    // end of one item and the start of the next.
    return textos.join(QLatin1Char('|'));
  }

  QTemporaryDir pastaPrograma;
  reports::teste::Impressos impressos;
  int servidor = 0;
};

TEST_F(Ficha, shows_the_record_on_screen_with_changes_not_saved_its_lookup_names_and_photo_but_no_password) {
  carregar(servidor);
  digitar(QStringLiteral("bairro"), QStringLiteral("VILA NOVA DE SÃO JOSÉ"));
  ASSERT_TRUE(frm->Dados->Editando()) << "precondition: the change is not saved";
  // The rights go only now, after loading and typing, so that printing is the step that has to
  // work without them.
  sql(QStringLiteral("delete from acessos"));  // printing asks for no right
  clicar(cad()->btImprimir);

  ASSERT_EQ(impressos.previas.size(), 1u);
  EXPECT_TRUE(impressos.designer.isEmpty());
  bool comFoto = false;
  const QString texto = textoImpresso(&comFoto);
  for (const char* visto : {"MARIA DAS GRACAS", "VILA NOVA DE SÃO JOSÉ", "ANALISTA DE RECURSOS HUMANOS",
                            "DEPARTAMENTO DE PESSOAL", "SECRETARIA DE ADMINISTRACAO", "SECRETARIA DE SAUDE"})
    EXPECT_TRUE(texto.contains(QString::fromUtf8(visto))) << visto;
  EXPECT_FALSE(texto.contains(QStringLiteral("CENTRO"))) << "the stored value gave way to the typed one";
  EXPECT_FALSE(texto.contains(QStringLiteral("NaoImprimir"))) << "the password is never printed";
  EXPECT_TRUE(comFoto) << "the photo from imagem";
  EXPECT_EQ(impressos.previas.back().title, QStringLiteral("Relatório de Servidores"));
  EXPECT_TRUE(avisos().isEmpty());
  EXPECT_TRUE(mensagens.mensagens().empty()) << "no \"Sem Acesso.\"";
  EXPECT_TRUE(frm->Dados->Editando()) << "the edit goes on";
  EXPECT_EQ(gravado(servidor, QStringLiteral("bairro")), QStringLiteral("CENTRO"));
  // The reading is counted for this record alone and must leave exactly one row, although an
  // unsaved edit was on the sheet.
  EXPECT_EQ(scalar(QStringLiteral("select count(*) from auditoria.trilha where acao = 'ficha_impressa' and servidor = :s"),
                   {{QStringLiteral("s"), db::Param::integer(servidor)}})
                .toInt(),
            1)
      << "the sheet seen is a reading of the record";
}

TEST_F(Ficha, a_new_record_not_saved_prints_as_typed_and_no_record_prints_an_empty_sheet) {
  // Nothing has been loaded since SetUp opened the screen, so the sheet is expected with its
  // heading but without even the label "Nome Completo".
  clicar(cad()->btImprimir);
  ASSERT_EQ(impressos.previas.size(), 1u);
  EXPECT_TRUE(textoImpresso().contains(QStringLiteral("Ficha Cadastral do Servidor")));
  EXPECT_FALSE(textoImpresso().contains(QStringLiteral("Nome Completo"))) << "no record, no data";
  EXPECT_TRUE(avisos().isEmpty());
  EXPECT_FALSE(frm->Dados->sqlServidores->isOpen()) << "printing loads nothing";

  clicar(cad()->btNovo);
  digitar(QStringLiteral("nome"), QStringLiteral("SERVIDOR AINDA NAO SALVO"));
  // Inserting means the row exists only in the dataset, so the name on the second sheet can come
  // from nowhere but the screen.
  ASSERT_EQ(frm->Dados->sqlServidores->state(), db::Dataset::State::Inserting);
  clicar(cad()->btImprimir);
  ASSERT_EQ(impressos.previas.size(), 2u);
  EXPECT_TRUE(textoImpresso().contains(QStringLiteral("SERVIDOR AINDA NAO SALVO")));
  EXPECT_EQ(servidores(), 2) << "nothing saved by printing: the clerk and the servant only";
  EXPECT_EQ(scalar(QStringLiteral("select count(*) from auditoria.trilha where acao = 'ficha_impressa'")).toInt(), 0)
      << "no servant's record was read";
}

TEST_F(Ficha, designer_ticked_opens_the_template_in_the_designer_with_every_column_and_the_lookup_fields) {
  EXPECT_FALSE(cad()->ckDesigner->isChecked()) << "not ticked when the screen opens";
  QStringList campos;
  QString caminho;
  // The field names are copied inside the callback because the source is gone once printing
  // returns, as the last check of this test requires.
  cad()->Impressao->setDesigner([&](report::Report& r, const QString& c, QWidget*) {
    caminho = c;
    if (report::DataSource* fonte = r.dataSources().value(QStringLiteral("frDBDataSet1"))) campos = fonte->fieldNames();
  });
  carregar(servidor);
  // A check box reacts on its indicator and text, not on the whole width of the widget, so the
  // click goes near the left edge at half height.
  QTest::mouseClick(cad()->ckDesigner, Qt::LeftButton, {}, QPoint(4, cad()->ckDesigner->height() / 2));
  ASSERT_TRUE(cad()->ckDesigner->isChecked());
  clicar(cad()->btImprimir);

  EXPECT_EQ(caminho, pastaPrograma.filePath(QStringLiteral("FichaCad.lrf")));
  EXPECT_TRUE(impressos.previas.empty()) << "the designer instead of the preview";
  QStringList esperados;
  // The columns come from the database in table order, so a column added to servidores is expected
  // without touching the test. The four lookup fields follow them, and the comparison includes the
  // order.
  const db::Result colunas =
      sql(QStringLiteral("select column_name from information_schema.columns where table_name='servidores' "
                         "order by ordinal_position"));
  for (int r = 0; r < colunas.rowCount(); ++r) esperados << colunas.value(r, 0).toString();
  esperados << QStringLiteral("SelecaoCargo") << QStringLiteral("SelecaoSetor") << QStringLiteral("SelecaoSecretaria")
            << QStringLiteral("Selecao_Secatuacao");
  EXPECT_EQ(campos, esperados);
  EXPECT_TRUE(cad()->ckDesigner->isChecked()) << "kept for the life of the screen";
  EXPECT_TRUE(cad()->Impressao->frReport1().dataSources().value(QStringLiteral("frDBDataSet1")) == nullptr)
      << "the engine keeps no source that has ended";
}

}  // namespace
