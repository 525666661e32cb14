// The audit trail as the administrator reads it: the events of a period filtered and paged,
// the reads the program records, and the report of everything kept about one servant.
#include "auditoria/auditoria.h"
#include "core/trilha.h"
#include "platform/report/engine/prepared.h"
#include "platform/ui/datebox.h"
#include "staff/cadastro/UservidorCadastroRegras.h"
#include "support/mensagem_recorder.h"
#include "support/modules.h"
#include "support/prompt_recorder.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSysInfo>
#include <QTableView>
#include <QTest>

namespace velorin::auditoria {
namespace {

// Servant 1 is the clerk who logs in, servant 2 the subject of the report, and servant 3 the
// counterpart whose data must not appear in it. The stored passwords share the word "segredo" so
// that one search finds a leak of either, and the image of 2 has five bytes, which the report
// shows as "foto de 5 bytes".
const char* const kDados = R"(
insert into tipo_docs (codigo, nome) values (1, 'CERTIDÃO (NASCIMENTO)');
insert into servidores (codigo, nome, apelido, fone1, senha, imagem) values
 (1, 'JOÃO PEREIRA', 'JOÃO', '(38) 3221-0001', 'segredo-do-joao', null),
 (2, 'MARIA DAS GRAÇAS', 'MARIA', '(38) 3221-0002', 'segredo-da-maria', '\x0102030405'),
 (3, 'PEDRO ALVES', 'PEDRO', '(38) 3221-0003', null, null);
insert into docs (idgeral, idsvr, nome, idtipo, n_corredor, n_pasta, n_prateleira, data)
 values (10, 2, 'certidao.pdf', 1, 'C2', 'P14', 'E3', '2024-03-12'),
        (11, 3, 'do-pedro.pdf', 1, 'C9', 'P99', 'E9', '2024-03-12');
insert into servidor_historico (idserv, texto, data) values (2, 'Entregou a declaração de bens.', '2024-03-15'),
 (3, 'Anotação do Pedro.', '2024-03-15');
insert into acessos (idfunc, idform, abrir, consulta) values (2, 'frmServidor', true, true);
)";

// Gives each test a database with kDados and an empty trail, clerk 1 logged in and the audit
// window shown. Message boxes are gathered in caixas and report previews in previas, so a test can
// click a button and then look at what came of it.
class Auditoria : public test::ModulesTest {
 protected:
  void SetUp() override {
    ModulesTest::SetUp();
    // A skip inside ModulesTest::SetUp() returns from that function alone, so without this check
    // the script below would run with no database behind it.
    if (IsSkipped()) return;
    session->execScript(QString::fromUtf8(kDados));
    sql(QStringLiteral("delete from auditoria.eventos"));  // the fixture's own rows are no one's doing
    // Reads recorded through core::RegistraLeitura carry this clerk, which is why the tests expect
    // usuario 1 for them.
    sessao.logIn(1, QStringLiteral("JOÃO"));
    ASSERT_TRUE(QDir().mkpath(pasta.filePath(QStringLiteral("programa"))));
    frm = std::make_unique<TfrmAuditoria>(nullptr, pasta.filePath(QStringLiteral("programa")));
    // Replaces the preview window with a collector, so printing a report puts it in previas and
    // opens nothing on screen.
    frm->Impressao.setVisualizador(
        [this](const report::PreparedReport& r, const QString&, QWidget*) { previas.push_back(r); });
    frm->show();
  }
  // Runs after a skipped SetUp() too, when frm is still null and reset() does nothing. The window
  // is released before the base fixture is taken down, the reverse of the order in which they were
  // set up.
  void TearDown() override {
    frm.reset();
    ModulesTest::TearDown();
  }

  // A change made by the clerk `usuario`, as the program sends it.
  void comoEscrivao(int usuario, const QString& comando) {
    // The last argument of set_config limits the setting to the current transaction, so the
    // command has to run between the same begin and commit to be credited to usuario.
    session->execScript(QStringLiteral("begin;\nselect set_config('velorin.usuario', '%1', true);\n%2;\ncommit;")
                            .arg(usuario)
                            .arg(comando));
  }

  // Types through key events, as a user would, so the box's own input handling takes part. The old
  // content is deleted first, which also lets an empty texto clear the box.
  void digita(QLineEdit* caixa, const QString& texto) {
    caixa->setFocus();
    caixa->selectAll();
    QTest::keyClick(caixa, Qt::Key_Delete);
    QTest::keyClicks(caixa, texto);
  }

  // The grid's column `titulo` in each row shown.
  QStringList coluna(const QString& titulo) const {
    const QAbstractItemModel* m = frm->DBGrid1->model();
    // An unknown title leaves c at columnCount(), past the last column, so the list has one entry
    // per row but no real values.
    int c = 0;
    while (c < m->columnCount() && m->headerData(c, Qt::Horizontal).toString() != titulo) ++c;
    QStringList valores;
    for (int r = 0; r < m->rowCount(); ++r) valores << m->index(r, c).data().toString();
    return valores;
  }

  // Reads the ids from the dataset behind the grid, in the order shown.
  std::vector<qint64> idsMostrados() const {
    std::vector<qint64> ids;
    for (int r = 0; r < frm->sqlTrilha.rowCount(); ++r)
      ids.push_back(frm->sqlTrilha.value(r, frm->sqlTrilha.fieldIndex(QStringLiteral("id"))).toLongLong());
    return ids;
  }

  test::PromptRecorder caixas;
  std::unique_ptr<TfrmAuditoria> frm;
  // Filled by the viewer set in SetUp(). TearDown() destroys frm, and the lambda with it, before
  // this vector goes away.
  std::vector<report::PreparedReport> previas;
};

TEST_F(Auditoria, a_read_is_recorded_once_with_the_clerk_and_the_workstation) {
  // Two shapes of read: one about a list of servants with details, the other naming just a
  // document, whose owner and table the caller does not supply.
  core::RegistraLeitura(core::Leitura::RelatorioExportado,
                        {.detalhes = {{QStringLiteral("linhas"), 2}}, .servidores = {2, 3}});
  core::RegistraLeitura(core::Leitura::DocumentoVisualizado, {.documento = 10});
  // The filter on acao limits the count to the two reads made here, and ordering by id puts them
  // in the order they were recorded.
  const db::Result r = sql(QStringLiteral("select acao, usuario, estacao, servidor, servidores::text, tabela, chave,"
                                          " detalhes->>'linhas' from auditoria.trilha where acao like 'relatorio%' or"
                                          " acao like 'documento%' order by id"));
  ASSERT_EQ(r.rowCount(), 2);
  EXPECT_EQ(r.value(0, 0).toString(), QStringLiteral("relatorio_exportado"));
  EXPECT_EQ(r.value(0, 1).toInt(), 1);
  // The workstation is stored cut to 100 characters, so the expected host name is cut the same
  // way.
  EXPECT_EQ(r.value(0, 2).toString(), QSysInfo::machineHostName().left(100));
  EXPECT_EQ(r.value(0, 4).toString(), QStringLiteral("{2,3}"));
  EXPECT_EQ(r.value(0, 7).toString(), QStringLiteral("2"));
  EXPECT_EQ(r.value(1, 0).toString(), QStringLiteral("documento_visualizado"));
  EXPECT_EQ(r.value(1, 3).toInt(), 2) << "the document's owner, found by the server";
  EXPECT_EQ(r.value(1, 5).toString(), QStringLiteral("docs"));
  EXPECT_EQ(r.value(1, 6).toInt(), 10);
  // The identity lasted for its own transaction only: a write after it names nobody.
  sql(QStringLiteral("update servidores set fone2 = 'x' where codigo = 3"));
  EXPECT_TRUE(scalar(QStringLiteral("select usuario from auditoria.trilha where acao = 'update'")).isNull());
}

// Every write of the program's session names the clerk and the workstation, set for that
// transaction alone; a write rolled back leaves no event.
TEST_F(Auditoria, the_programs_writes_name_the_clerk_and_a_rolled_back_one_leaves_nothing) {
  // This is the session the program itself writes through, unlike the fixture's session used by
  // comoEscrivao().
  db::Session& programa = core::Dmdados->DataBase;
  db::Dataset ds(programa);
  // Two writes by different routes, a dataset post and GravaSenha, followed by a third that is
  // undone. Just the first two may reach the trail.
  ds.setSql(QStringLiteral("select * from servidores where codigo = 3"));
  ds.open();
  ds.setValue(QStringLiteral("fone1"), QStringLiteral("(38) 9999-0003"));
  ds.post();
  ASSERT_TRUE(staff::GravaSenha(programa, 3, QStringLiteral("nova")));
  programa.begin();
  programa.exec(QStringLiteral("update servidores set fone2 = 'desfeito' where codigo = 3"));
  programa.exec(QStringLiteral("rollback"));
  const db::Result r = sql(QStringLiteral("select usuario, estacao, dados::text from auditoria.trilha order by id"));
  // The third update would show here as an extra row had its event survived the rollback.
  ASSERT_EQ(r.rowCount(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(r.value(i, 0).toInt(), 1);
    EXPECT_EQ(r.value(i, 1).toString(), QSysInfo::machineHostName().left(100));
  }
  EXPECT_TRUE(r.value(0, 2).toString().contains(QStringLiteral("9999-0003")));
  // The whole of dados is compared, so neither the new password nor another field may stand beside
  // the marker.
  EXPECT_EQ(r.value(1, 2).toString(), QStringLiteral("{\"senha\": \"alterada\"}"));
  // Nothing of the identity outlives its transaction on the connection.
  EXPECT_TRUE(programa.exec(QStringLiteral("select current_setting('velorin.usuario', true)")).value(0, 0).toString().isEmpty());
}

// Two clerks at two workstations writing in turn, each on a session of their own (through the
// transaction pooler when the suite runs behind one): every event names the one who wrote it.
TEST_F(Auditoria, clerks_writing_in_turn_are_each_named) {
  std::vector<std::unique_ptr<db::Session>> sessoes;
  for (int clerk : {1, 3}) {
    auto s = database->connect();
    // The session calls this to get the statements that go ahead of a write. clerk is captured by
    // value because the loop variable is gone by the time the writes happen, and it is sent as
    // text because set_config takes text.
    s->setWritePrefix([clerk] {
      return std::vector<db::Session::Statement>{
          {QStringLiteral("select set_config('velorin.usuario', $1, true)"), {db::Param::text(QString::number(clerk))}}};
    });
    sessoes.push_back(std::move(s));
  }
  for (int volta = 0; volta < 10; ++volta) {
    // Even turns go to clerk 1 and odd turns to clerk 3, so an identity left over from the
    // previous turn would name the wrong one.
    db::Session& s = *sessoes[static_cast<size_t>(volta % 2)];
    db::Dataset ds(s);
    // Opened afresh each turn, so the dataset starts from the value the other clerk has just
    // written.
    ds.setSql(QStringLiteral("select * from servidores where codigo = 2"));
    ds.open();
    ds.setValue(QStringLiteral("fone2"), QStringLiteral("volta %1").arg(volta));
    ds.post();
  }
  // Builds one string from the whole trail: the clerk and the new value of fone2 for each event in
  // id order. It starts "1:volta 0,3:volta 1", so a wrong name, a missing event or an extra one
  // would all break the match.
  EXPECT_EQ(scalar(QStringLiteral("select string_agg(usuario::text || ':' || (dados->'fone2'->>'para'), ',' order by id)"
                                  " from auditoria.trilha"))
                .toString(),
            QStringLiteral("1:volta 0,3:volta 1,1:volta 2,3:volta 3,1:volta 4,3:volta 5,1:volta 6,3:volta 7,1:volta 8,3:volta 9"));
}

TEST_F(Auditoria, a_database_without_the_trail_still_opens_records) {
  // Removes the trail's tables and functions together, so the call below has nothing to write to
  // and must still return normally.
  sql(QStringLiteral("drop schema auditoria cascade"));
  EXPECT_NO_THROW(core::RegistraLeitura(core::Leitura::RegistroAberto, {.servidor = 2}));
}

// An empty servidor or usuario leaves its box blank, which means no filter on it; tipo must be a
// text the combo box offers.
struct Filtro {
  const char* name;
  QString servidor;
  QString usuario;
  QString tipo;
  QStringList esperados;  // the "Tipo" and "Servidor" of each row shown, newest first
};
// GoogleTest uses this to show a failing case by its name.
void PrintTo(const Filtro& f, std::ostream* os) { *os << f.name; }

class Filtros : public Auditoria, public ::testing::WithParamInterface<Filtro> {};

// Four events are recorded, oldest first: clerk 1 changes servant 2, clerk 3 changes servant 3,
// then clerk 1 prints a report listing 2 and 3 and opens the record of 3. Each case filters the
// same four.
TEST_P(Filtros, the_events_shown_are_the_periods_own_newest_first) {
  comoEscrivao(1, QStringLiteral("update servidores set fone1 = '(38) 9999-0002' where codigo = 2"));
  comoEscrivao(3, QStringLiteral("update servidores set fone1 = '(38) 9999-0003' where codigo = 3"));
  // This event holds a list instead of a single servant, so its "Servidor" cell stays blank, yet a
  // search for 2 or for 3 has to find it.
  core::RegistraLeitura(core::Leitura::RelatorioImpresso, {.servidores = {2, 3}});
  core::RegistraLeitura(core::Leitura::RegistroAberto, {.servidor = 3});
  const Filtro& f = GetParam();
  digita(frm->edServidor, f.servidor);
  digita(frm->edUsuario, f.usuario);
  // findText() gives -1 for an unknown text, which would leave the combo box with nothing
  // selected.
  frm->cbTipo->setCurrentIndex(frm->cbTipo->findText(f.tipo));
  QTest::mouseClick(frm->btBuscar, Qt::LeftButton);
  QStringList mostrados;
  const QStringList tipos = coluna(QStringLiteral("Tipo")), servidores = coluna(QStringLiteral("Servidor"));
  for (int i = 0; i < tipos.size(); ++i) mostrados << tipos[i] + QStringLiteral(" | ") + servidores[i];
  EXPECT_EQ(mostrados, f.esperados);
  EXPECT_TRUE(caixas.prompts().empty());
}

// In servant_and_clerk, servant 3 matches the last three events and clerk 1 then drops the change
// made by clerk 3, which leaves the opened record and the printed list.
INSTANTIATE_TEST_SUITE_P(
    Cases, Filtros,
    ::testing::Values(
        Filtro{"everything", {}, {}, QStringLiteral("Todos"),
               {QStringLiteral("Cadastro aberto | PEDRO ALVES"), QStringLiteral("Relatório impresso | "),
                QStringLiteral("Alteração | PEDRO ALVES"), QStringLiteral("Alteração | MARIA DAS GRAÇAS")}},
        Filtro{"about_a_servant_lists_included", QStringLiteral("2"), {}, QStringLiteral("Todos"),
               {QStringLiteral("Relatório impresso | "), QStringLiteral("Alteração | MARIA DAS GRAÇAS")}},
        Filtro{"by_a_clerk", {}, QStringLiteral("3"), QStringLiteral("Todos"),
               {QStringLiteral("Alteração | PEDRO ALVES")}},
        Filtro{"by_kind", {}, {}, QStringLiteral("Cadastro aberto"), {QStringLiteral("Cadastro aberto | PEDRO ALVES")}},
        Filtro{"servant_and_clerk", QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("Todos"),
               {QStringLiteral("Cadastro aberto | PEDRO ALVES"), QStringLiteral("Relatório impresso | ")}}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(Auditoria, a_change_shows_its_fields_from_what_to_what_and_a_password_only_as_changed) {
  comoEscrivao(1, QStringLiteral("update servidores set fone1 = '(38) 9999-0002', senha = 'outra' where codigo = 2"));
  QTest::mouseClick(frm->btBuscar, Qt::LeftButton);
  const QStringList alteracoes = coluna(QStringLiteral("Alterações"));
  ASSERT_EQ(alteracoes.size(), 1);
  // The phone shows its old and new values, while the password, changed in the same update, is
  // reduced to a word. The fields are joined in one cell with a semicolon.
  EXPECT_EQ(alteracoes[0], QStringLiteral("fone1: (38) 3221-0002 → (38) 9999-0002; senha: alterada"));
  // The clerk appears under the full name stored for code 1, not the short name given to logIn().
  EXPECT_EQ(coluna(QStringLiteral("Usuário")), QStringList{QStringLiteral("JOÃO PEREIRA")});
}

// 250 events in one transaction share their time: the pages follow each other by the id too,
// none shown twice, none left out.
TEST_F(Auditoria, the_pages_go_through_every_event_once_and_back) {
  // One statement records all 250 events, so they share a transaction and its time. At 100 to a
  // page they make pages of 100, 100 and 50.
  sql(QStringLiteral("select auditoria.registra_leitura('registro_aberto', 2) from generate_series(1, 250)"));
  QTest::mouseClick(frm->btBuscar, Qt::LeftButton);
  std::vector<qint64> vistos = idsMostrados();
  // Kept for the way back, when the first page must hold exactly the same ids.
  const std::vector<qint64> primeira = vistos;
  EXPECT_EQ(frm->lbPagina->text(), QStringLiteral("Página 1: eventos 1 a 100"));
  EXPECT_FALSE(frm->btAnteriores->isEnabled());
  QTest::mouseClick(frm->btProximos, Qt::LeftButton);
  const std::vector<qint64> segunda = idsMostrados();
  vistos.insert(vistos.end(), segunda.begin(), segunda.end());
  QTest::mouseClick(frm->btProximos, Qt::LeftButton);
  EXPECT_EQ(frm->lbPagina->text(), QStringLiteral("Página 3: eventos 201 a 250"));
  // Page three is the last, so there is nothing further to go to.
  EXPECT_FALSE(frm->btProximos->isEnabled());
  const std::vector<qint64> terceira = idsMostrados();
  vistos.insert(vistos.end(), terceira.begin(), terceira.end());
  ASSERT_EQ(vistos.size(), 250u);
  // Sorted when read backwards means the ids descend. In a sorted list equal ids would be
  // neighbours, so adjacent_find() finding none means no event was shown twice; with 250 of them,
  // none is missing either.
  EXPECT_TRUE(std::is_sorted(vistos.rbegin(), vistos.rend()) && std::adjacent_find(vistos.begin(), vistos.end()) == vistos.end())
      << "newest first, each once";
  // Going back must rebuild the same pages, first the second and then the first, without skipping
  // or repeating at the boundary.
  QTest::mouseClick(frm->btAnteriores, Qt::LeftButton);
  EXPECT_EQ(idsMostrados(), segunda);
  QTest::mouseClick(frm->btAnteriores, Qt::LeftButton);
  EXPECT_EQ(idsMostrados(), primeira);
}

TEST_F(Auditoria, the_period_needs_both_dates_in_order) {
  frm->DataInicial->setDate(QDate::currentDate());
  frm->DataFinal->setDate(QDate::currentDate().addDays(-1));
  QTest::mouseClick(frm->btBuscar, Qt::LeftButton);
  EXPECT_EQ(caixas.texts(), QStringList{QStringLiteral("Data Inicial não pode ser maior que a data final")});
  // The refusal comes before the query: the dataset has not been opened at all.
  EXPECT_FALSE(frm->sqlTrilha.isOpen());
}

// The servant's report: their data and the events about them, nothing of another servant's,
// no password, the photo by its size; printing it is itself recorded.
TEST_F(Auditoria, the_data_subject_report_holds_the_servant_and_no_one_else) {
  // Grants clerk 1 the report right on this window; the next test shows the refusal without it.
  conceder(1, TelaAuditoria, {core::Acao::Abrir, core::Acao::Relatorio});
  comoEscrivao(1, QStringLiteral("update servidores set fone1 = '(38) 9999-0002' where codigo = 2"));
  comoEscrivao(1, QStringLiteral("update servidores set fone1 = '(38) 9999-0003' where codigo = 3"));
  // An event about 2 and 3 together: it belongs in the report of 2, but must not bring in the name
  // of 3.
  core::RegistraLeitura(core::Leitura::RelatorioImpresso, {.servidores = {2, 3}});
  digita(frm->edServidor, QStringLiteral("2"));
  QTest::mouseClick(frm->btTitular, Qt::LeftButton);
  ASSERT_EQ(previas.size(), 1u);
  EXPECT_TRUE(caixas.prompts().empty());
  QStringList linhas;
  // Flattens each row to the first two characters of its section, the field and the value, as in
  // "1.fone1 = (38) 9999-0002". The section number in front ties an expected text to its part of
  // the report.
  for (int r = 0; r < frm->sqlTitular.rowCount(); ++r)
    linhas << frm->sqlTitular.value(r, frm->sqlTitular.fieldIndex(QStringLiteral("secao"))).toString().left(2) +
                  frm->sqlTitular.value(r, frm->sqlTitular.fieldIndex(QStringLiteral("campo"))).toString() +
                  QStringLiteral(" = ") +
                  frm->sqlTitular.value(r, frm->sqlTitular.fieldIndex(QStringLiteral("valor"))).toString();
  const QString tudo = linhas.join(u'\n');
  // Covers the servant's data, documents, notes, access rights and events. The last two texts come
  // from the trail and are looked for without a section or field in front.
  for (const QString& esperado :
       {QStringLiteral("1.nome = MARIA DAS GRAÇAS"), QStringLiteral("1.fone1 = (38) 9999-0002"),
        QStringLiteral("1.imagem = foto de 5 bytes"),
        QStringLiteral("2.CERTIDÃO (NASCIMENTO) — certidao.pdf = de 12/03/2024; corredor C2, pasta P14, prateleira E3"),
        QStringLiteral("3.15/03/2024 = Entregou a declaração de bens."),
        QStringLiteral("4.frmServidor = abrir, consulta"),
        QStringLiteral("fone1: (38) 3221-0002 → (38) 9999-0002"), QStringLiteral("Relatório impresso")})
    EXPECT_TRUE(tudo.contains(esperado)) << esperado.toStdString() << "\n" << tudo.toStdString();
  EXPECT_FALSE(tudo.contains(QStringLiteral("1.senha"))) << tudo.toStdString();
  // The texts cover the stored passwords and the name, document, new phone and note of servant 3,
  // so a missing servant filter in one of those parts would be noticed.
  for (const QString& alheio : {QStringLiteral("segredo"), QStringLiteral("PEDRO"),
                                QStringLiteral("do-pedro"), QStringLiteral("9999-0003"), QStringLiteral("Anotação do Pedro")})
    EXPECT_FALSE(tudo.contains(alheio)) << alheio.toStdString() << "\n" << tudo.toStdString();
  // The list printed above is also a relatorio_impresso, but it names no single servant. The
  // conditions on servidor and relatorio pick out the event that this report itself recorded.
  EXPECT_EQ(scalar(QStringLiteral("select count(*) from auditoria.trilha where acao = 'relatorio_impresso'"
                                  " and servidor = 2 and usuario = 1 and detalhes->>'relatorio' = 'titular'"))
                .toInt(),
            1);
}

// Tries the three refusals in turn: no right, an unknown code and an empty box. Granting the right
// in between shows that the later messages come from the code typed and not from the missing
// right.
TEST_F(Auditoria, the_data_subject_report_needs_the_right_and_a_known_servant) {
  digita(frm->edServidor, QStringLiteral("2"));
  {
    // Lives for this block alone, where the refusal comes as a message and not as one of the boxes
    // in caixas. The answer is set before the click because the message appears while the click is
    // being handled.
    test::MensagemRecorder mensagens;
    mensagens.responder(test::MensagemRecorder::Resposta::BotaoPrincipal);
    QTest::mouseClick(frm->btTitular, Qt::LeftButton);
    ASSERT_EQ(mensagens.mensagens().size(), 1u);
    EXPECT_EQ(mensagens.mensagens()[0].texto, QStringLiteral("Sem Acesso."));
  }
  conceder(1, TelaAuditoria, {core::Acao::Abrir, core::Acao::Relatorio});
  // texts() is compared as a whole list, so earlier prompts have to be cleared before each
  // attempt.
  caixas.clear();
  // kDados has servants 1 to 3, so 999 is a well-formed code that belongs to nobody.
  digita(frm->edServidor, QStringLiteral("999"));
  QTest::mouseClick(frm->btTitular, Qt::LeftButton);
  EXPECT_EQ(caixas.texts(), QStringList{QStringLiteral("Servidor não encontrado.")});
  caixas.clear();
  digita(frm->edServidor, QString());
  QTest::mouseClick(frm->btTitular, Qt::LeftButton);
  EXPECT_EQ(caixas.texts(), QStringList{QStringLiteral("Informe o código do servidor.")});
  EXPECT_TRUE(previas.empty());
  // A refused report must not be recorded as printed, just as it opens no preview.
  EXPECT_EQ(scalar(QStringLiteral("select count(*) from auditoria.trilha where acao = 'relatorio_impresso'")).toInt(), 0);
}

}  // namespace
}  // namespace velorin::auditoria
