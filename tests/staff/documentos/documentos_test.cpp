// The documents page as a clerk uses it: the list and its search, attaching through the type
// registry in pick mode and the file dialog, the files refused, the context menu's four actions
// on the selected document (work files, the desktop's open and print, export, delete), large
// files with their progress and "Cancelar", and the server lost during an attach.
#include "staff/dialogos.h"
#include "staff/servidor_fixture.h"

#include "platform/db/dataset.h"
#include "platform/desktop/fileactions.h"
#include "platform/files/workfile.h"
#include "platform/ui/datasetmodel.h"
#include "platform/ui/datebox.h"
#include "platform/ui/progressdialog.h"
#include "platform/ui/waitnotice.h"
#include "registries/utipodoc.h"
#include "staff/documentos/UservidorDocumentos.h"
#include "sheets.h"
#include "support/files.h"
#include "support/modal_helper.h"
#include "support/tcp_proxy.h"
#include "support/widget_input.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using namespace velorin;
using test::RecordedPrompt;
using Kind = test::RecordedPrompt::Kind;

// Also used to recognise the success box among the prompts, at the moment it is shown.
const QString kSalvo = QStringLiteral("Documento Salvo com sucesso..");
const QString kNenhum = QStringLiteral("Selecione um documento da lista.");

// What the desktop was asked to open or print.
class Lancador : public desktop::FileLauncher {
 public:
  // The launcher is one setting for the whole process. Going away puts back null, which stands for
  // the desktop's own launcher, so two of these must not be nested.
  Lancador() { desktop::setFileLauncher(this); }
  ~Lancador() override { desktop::setFileLauncher(nullptr); }
  void launch(const desktop::FileRequest& r, QWidget*, desktop::LaunchDone done) override {
    pedidos.push_back(r);
    // Read at once and not at the end of the test, because the next document of the same name is
    // written over the same work file.
    conteudos.push_back(test::readFile(r.path));  // as the viewer finds it
    // The answer is given before launch returns, so a test sees the page's reaction without
    // waiting.
    if (done) done(resposta);
  }
  // Success unless a test sets a refusal with its reason.
  desktop::LaunchResult resposta{.ok = true};
  std::vector<desktop::FileRequest> pedidos;
  std::vector<QByteArray> conteudos;
};

// A PDF file of that size: the header, then bytes of every value.
QByteArray pdf(qsizetype tamanho, quint32 semente = 1) {
  // The same size and seed give the same content, and another seed gives another file, so a test
  // can tell two documents apart. The header goes in last, over the first nine bytes.
  QByteArray b(tamanho, Qt::Uninitialized);
  QRandomGenerator gerador(semente);
  gerador.fillRange(reinterpret_cast<quint32*>(b.data()), b.size() / 4);
  b.replace(0, 9, "%PDF-1.4\n");
  return b;
}

// Opens the staff screen on the servant MARIA DA SILVA and goes to the documents page, so a test
// starts with her empty list in front of it. Documents stored by the helper functions reach the
// list only when it is read again, by a search or by showing the page.
class Documentos : public test::ServidorTest {
 protected:
  void SetUp() override {
    ServidorTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    conceder();
    if (viaProxy()) {
      proxy = std::make_unique<test::TcpProxy>(test::TestCluster::get().host, test::TestCluster::get().port);
      // Reset first, because a plain assignment would build the new data module while the old one
      // was still alive.
      dados.reset();
      dados = test::dataModule(proxy->route(database->params()));
      ASSERT_TRUE(dados->DataBase.isOpen());
    }
    // The screen is opened after the data module may have been replaced, so that it works through
    // the proxy when there is one.
    abrir();
    maria = servidor(QStringLiteral("MARIA DA SILVA"));
    carregar(maria);
    clicar(frm->btDocumentos);
    ASSERT_EQ(frm->PageControl->currentWidget(), frm->TabDocs);
  }
  void TearDown() override {
    // Taken down from the user's side inwards: the screen uses the data module, and the module's
    // session may run through the proxy.
    frm.reset();
    dados.reset();
    proxy.reset();
    ServidorTest::TearDown();
  }
  // Asked during SetUp, so a derived fixture can send the whole screen through a proxy that breaks
  // the connection.
  virtual bool viaProxy() const { return false; }

  staff::TPaginaDocs* docs() const { return frm->TabDocs; }
  QString arquivo(const QString& nome, const QByteArray& conteudo) {
    const QString caminho = pasta.filePath(nome);
    EXPECT_TRUE(test::writeFile(caminho, conteudo));
    return caminho;
  }
  // Stored straight in the table, past the page and its checks. This also stands for a document
  // that another user stored meanwhile.
  int documento(int dono, const QString& nome, const QByteArray& conteudo = "%PDF-1.4") {
    return scalar(QStringLiteral("insert into docs (idsvr, nome, doc, ext) values (:s, :n, :d, '.pdf') returning idgeral"),
                  {{QStringLiteral("s"), db::Param::integer(dono)},
                   {QStringLiteral("n"), db::Param::text(nome)},
                   {QStringLiteral("d"), db::Param::bytes(conteudo)}})
        .toInt();
  }
  int documentos() { return scalar(QStringLiteral("select count(*) from docs")).toInt(); }
  QByteArray guardado(int idgeral) {
    return scalar(QStringLiteral("select doc from docs where idgeral=:i"), {{QStringLiteral("i"), db::Param::integer(idgeral)}})
        .toByteArray();
  }
  // The code comes from the database and grows with each document, so the highest one is the
  // latest stored.
  int ultimo() { return scalar(QStringLiteral("select max(idgeral) from docs")).toInt(); }

  // The list as it shows: one column of every row.
  QStringList coluna(int c = 1) const {
    // Column 1 is the name. The text is read from the grid's model, so it is what the user sees
    // and not what the table holds.
    QStringList out;
    const QAbstractItemModel* m = docs()->DBGrid2->model();
    for (int r = 0; r < m->rowCount(); ++r) out << m->index(r, c).data().toString();
    return out;
  }
  QPoint centro(int linha) const {
    return docs()->DBGrid2->visualRect(docs()->DBGrid2->model()->index(linha, 1)).center();
  }
  // The boxes shown, file dialogs left out.
  QStringList avisos() const {
    // File dialogs are recorded as prompts too, so without this filter each attach or export would
    // add an entry of its own.
    QStringList out;
    for (const RecordedPrompt& p : dialogos.prompts())
      if (p.kind != Kind::OpenFile && p.kind != Kind::SaveFile) out << p.text;
    return out;
  }

  void pesquisar(const QString& texto, bool comEnter = true) {
    // The search starts either with Enter or with the button inside the box. Both have to lead to
    // the same list.
    QLineEdit* caixa = docs()->btEditNome;
    sobrescrever(caixa, texto);
    if (comEnter) {
      QTest::keyClick(caixa, Qt::Key_Return);
    } else {
      QToolButton* lupa = caixa->findChild<QToolButton*>();
      ASSERT_NE(lupa, nullptr);
      clicar(lupa);
    }
  }

  // "Novo", then "Anexar": the type of that name picked in the registry (none: the registry
  // closed with Esc), then `caminho` answered in the file dialog (none: no dialog expected).
  void anexar(const QString& tipo, const std::optional<QString>& caminho) {
    // The panel stays open after an attach, so a second call finds it visible and must not press
    // "Novo" again.
    if (!docs()->PanelAdDocs->isVisible()) clicar(docs()->btNovoDoc);
    test::ModalHelper modal;
    // The answer is prepared before the click below, because that click does not return until the
    // registry has been closed.
    modal.then<registries::Tfrmtipodoc>([&](registries::Tfrmtipodoc* f) {
      // A failed ASSERT leaves this function early. Without the guard the registry would stay open
      // and the test would hang in its event loop.
      const auto fecha = qScopeGuard([f] {
        if (!f->isVisible()) return;
        ADD_FAILURE() << "the registry is still open";
        f->done(QDialog::Rejected);
      });
      ASSERT_TRUE(QTest::qWaitForWindowActive(f));
      if (tipo.isEmpty()) {
        QWidget* foco = QApplication::focusWidget();
        // The key goes to the widget that has the focus, as a real key would, but only when that
        // widget belongs to the registry.
        QTest::keyClick(foco && f->isAncestorOf(foco) ? foco : static_cast<QWidget*>(f), Qt::Key_Escape);
        return;
      }
      const QAbstractItemModel* m = f->DBGrid1->model();
      for (int r = 0; r < m->rowCount(); ++r) {
        if (m->index(r, 1).data().toString() != tipo) continue;
        // In pick mode a double click on a row chooses it and closes the registry.
        QTest::mouseDClick(f->DBGrid1->viewport(), Qt::LeftButton, {}, f->DBGrid1->visualRect(m->index(r, 1)).center());
        return;
      }
      ADD_FAILURE() << "no type " << tipo.toStdString();
      f->done(QDialog::Rejected);
    });
    // The file dialog opens during the click below, so its answer has to be waiting already. An
    // empty path stands for a dialog that was cancelled.
    if (caminho) dialogos.answerFile(*caminho);
    clicar(docs()->btAnexar);
    EXPECT_TRUE(modal.waitDone());
  }

  // A context-menu action on a row (-1: where no row is), as the right button and a click do it.
  void acionar(QAction* acao, int linha) {
    // Acts through the mouse and not by triggering the action, so the row under the pointer
    // becomes the selected one in the way it does for a user.
    staff::TPaginaDocs* p = docs();
    QWidget* vista = p->DBGrid2->viewport();
    // Without a row the point lies four pixels above the bottom of the list, which is free as long
    // as the list is short.
    const QPoint onde = linha >= 0 ? centro(linha) : QPoint(vista->width() / 2, vista->height() - 4);
    QTest::mouseClick(vista, Qt::RightButton, {}, onde);
    // A right click simulated by QTest brings no context-menu event with it, so that event is sent
    // separately, at the same point.
    QContextMenuEvent pedido(QContextMenuEvent::Mouse, onde, vista->mapToGlobal(onde));
    QApplication::sendEvent(vista, &pedido);
    ASSERT_TRUE(test::waitFor([p] { return p->PopupDocs->isVisible(); })) << "no context menu";
    // The menu is clicked where the entry is drawn, so an entry that is not shown cannot be
    // chosen.
    QTest::mouseClick(p->PopupDocs, Qt::LeftButton, {}, p->PopupDocs->actionGeometry(acao).center());
    EXPECT_FALSE(p->PopupDocs->isVisible());
  }

  // Null unless viaProxy says otherwise.
  std::unique_ptr<test::TcpProxy> proxy;
  test::Dialogos dialogos;
  Lancador lancador;
  int maria = 0;
};

// ---- What the page shows ------------------------------------------------------------------------

TEST_F(Documentos, the_page_its_list_its_menu_and_the_new_document_panel) {
  staff::TPaginaDocs* p = docs();
  EXPECT_EQ(p->lbTitulo->text(), QStringLiteral("Lista de Documentos"));
  EXPECT_EQ(p->btEditNome->maxLength(), 40);
  EXPECT_NE(p->btEditNome->findChild<QToolButton*>(), nullptr) << "the search button inside the box";
  EXPECT_EQ(p->btNovoDoc->text(), QStringLiteral("Novo"));
  EXPECT_EQ(p->btNovoDoc->toolTip(), QStringLiteral("Anexar um documento"));

  const QAbstractItemModel* m = p->DBGrid2->model();
  // Titles and widths are gathered over all the columns first, so one comparison also catches a
  // missing, extra or moved column.
  QStringList titulos;
  QList<int> larguras;
  for (int c = 0; c < m->columnCount(); ++c) {
    titulos << m->headerData(c, Qt::Horizontal).toString();
    larguras << p->DBGrid2->columnWidth(c);
  }
  EXPECT_EQ(titulos, (QStringList{QStringLiteral("Cód."), QStringLiteral("Nome"), QStringLiteral("Nº Corredor"),
                                  QStringLiteral("Nº Pasta"), QStringLiteral("Nº Prateleira"), QStringLiteral("Data"),
                                  QStringLiteral("Validade"), QStringLiteral("Tipo")}));
  EXPECT_EQ(larguras, (QList<int>{60, 320, 80, 80, 80, 80, 80, 40}));
  EXPECT_EQ(p->DBGrid2->selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_TRUE(p->DBGrid2->verticalScrollBar()->isVisible());

  QStringList menu;
  // Separators are written as a dash, which makes the grouping of the menu part of what is
  // compared.
  for (const QAction* a : p->PopupDocs->actions()) menu << (a->isSeparator() ? QStringLiteral("-") : a->text());
  EXPECT_EQ(menu, (QStringList{QStringLiteral("Visualizar Via Windows"), QStringLiteral("Exportar Documento"),
                               QStringLiteral("-"), QStringLiteral("Imprimir Documento"), QStringLiteral("-"),
                               QStringLiteral("Alterar Validade"), QStringLiteral("Excluir Documento"),
                               QStringLiteral("-"), QStringLiteral("Exportar")}));

  EXPECT_FALSE(p->PanelAdDocs->isVisible()) << "hidden until Novo";
  clicar(p->btNovoDoc);
  ASSERT_TRUE(p->PanelAdDocs->isVisible());
  const QRect painel = p->PanelAdDocs->geometry();
  // One pixel of difference is allowed, since halving an odd width or height has to round.
  EXPECT_LE(std::abs(painel.center().x() - p->DBGrid2->geometry().center().x()), 1) << "centred over the list";
  EXPECT_LE(std::abs(painel.center().y() - p->DBGrid2->geometry().center().y()), 1);
  EXPECT_TRUE(p->DBGrid2->geometry().contains(painel));
  QStringList rotulos;
  for (const QLabel* l : p->PanelAdDocs->findChildren<QLabel*>()) rotulos << l->text();
  EXPECT_EQ(rotulos, (QStringList{QStringLiteral("Novo Documento"), QStringLiteral("Nº Corredor"),
                                  QStringLiteral("Nº Pasta"), QStringLiteral("Nº Prateleira"),
                                  QStringLiteral("Validade")}));
  for (const QLineEdit* e : {p->EditCorredor, p->EditPasta, p->EditPrateleira}) EXPECT_EQ(e->maxLength(), 20);
  EXPECT_EQ(p->btAnexar->text(), QStringLiteral("Anexar"));
  EXPECT_EQ(p->btAnexar->toolTip(), QStringLiteral("Anexar um documento"));
  // The first box has the focus, so the clerk can type as soon as the panel opens. Another test
  // types into it without clicking first.
  EXPECT_TRUE(p->EditCorredor->hasFocus());

  // Nothing cut or squeezed, on the fixed window. VELORIN_SHOTS=<folder> keeps a picture.
  documento(maria, QStringLiteral("CERTIDÃO DE NASCIMENTO DE INTEIRO TEOR COM AVERBAÇÕES"));
  // Leaving the page and coming back reads the list again, so the long name just stored is on
  // screen when the sizes are measured.
  clicar(frm->btDadosInicial);
  clicar(frm->btDocumentos);
  // Pending layout and paint events are handled first, or the sizes below could still be the old
  // ones.
  QApplication::processEvents();
  if (const QString fotos = qEnvironmentVariable("VELORIN_SHOTS"); !fotos.isEmpty())
    frm->grab().save(fotos + QStringLiteral("/documentos.png"));
  for (QWidget* w : p->findChildren<QWidget*>()) {
    // A menu is a window of its own, and what lies inside an edit box is placed by the box.
    // Neither follows the page's layout.
    if (!w->isVisible() || qobject_cast<QMenu*>(w) || qobject_cast<QLineEdit*>(w->parentWidget())) continue;
    // The widget's place is converted to the window's coordinates, since its own geometry is
    // relative to its parent.
    const QRect r(w->mapTo(frm.get(), QPoint(0, 0)), w->size());
    EXPECT_TRUE(frm->rect().contains(r)) << w->objectName().toStdString() << " leaves the window";
    if (auto* l = qobject_cast<QLabel*>(w)) {
      // A label narrower than the size it asks for would show its text cut.
      EXPECT_GE(l->width(), l->sizeHint().width()) << l->text().toStdString();
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
      EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
    }
  }
  clicar(p->btFecharPanel);
  EXPECT_FALSE(p->PanelAdDocs->isVisible());
}

TEST_F(Documentos, the_list_holds_the_servants_documents_newest_first) {
  const int outro = servidor(QStringLiteral("JOSE"));
  documento(maria, QStringLiteral("RG"));
  documento(outro, QStringLiteral("CPF"));
  documento(maria, QStringLiteral("CNH"));
  // The page was listed in SetUp, before these documents existed.
  clicar(frm->btDadosInicial);
  clicar(frm->btDocumentos);  // showing the page lists again
  EXPECT_EQ(coluna(), (QStringList{QStringLiteral("CNH"), QStringLiteral("RG")}));
  // Column 7 is the type, which holds the stored extension.
  EXPECT_EQ(coluna(7), (QStringList{QStringLiteral(".pdf"), QStringLiteral(".pdf")}));
  EXPECT_FALSE(docs()->sqlcondoc->hasField(QStringLiteral("doc"))) << "the list never reads the files";
}

struct Pesquisa {
  const char* name;
  QString texto;
  // True searches with Enter, false with the button inside the box.
  bool comEnter;
  QStringList nomes;
};
void PrintTo(const Pesquisa& p, std::ostream* os) { *os << p.name; }

class PesquisaDocs : public Documentos, public ::testing::WithParamInterface<Pesquisa> {};

// Each search runs on the same three names, stored with RG first. A text that ends no name, like
// CASA, still finds CERTIDAO DE CASAMENTO by its middle part.
TEST_P(PesquisaDocs, the_search_box_lists_the_types_that_fit) {
  const Pesquisa& c = GetParam();
  documento(maria, QStringLiteral("RG"));
  documento(maria, QStringLiteral("CERTIDAO DE CASAMENTO"));
  documento(maria, QStringLiteral("CPF"));
  pesquisar(c.texto, c.comEnter);
  EXPECT_EQ(coluna(), c.nomes);
}

INSTANTIATE_TEST_SUITE_P(
    Textos, PesquisaDocs,
    ::testing::Values(Pesquisa{"rg_finds_RG", QStringLiteral("rg"), true, {QStringLiteral("RG")}},
                      Pesquisa{"a_middle_part_by_the_button", QStringLiteral("CASA"), false,
                               {QStringLiteral("CERTIDAO DE CASAMENTO")}},
                      Pesquisa{"empty_lists_all", QString(), true,
                               {QStringLiteral("CPF"), QStringLiteral("CERTIDAO DE CASAMENTO"), QStringLiteral("RG")}},
                      Pesquisa{"nothing_fits", QStringLiteral("CNH"), false, {}}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(Documentos, the_search_box_takes_forty_characters) {
  // Typed through the keyboard, where the length limit applies. Of the 50 characters the last ten
  // are lost.
  pesquisar(QString(50, QLatin1Char('x')));
  EXPECT_EQ(docs()->btEditNome->text(), QString(40, QLatin1Char('x')));
}

// ---- Attaching ------------------------------------------------------------------------------------

TEST_F(Documentos, attach_picks_a_type_then_the_file_and_empties_the_panels_boxes) {
  const int rg = inserir(QStringLiteral("tipo_docs"), QStringLiteral("RG"));
  // A second type makes the choice count: with only RG in the registry, a wrong row could not be
  // told from the right one.
  inserir(QStringLiteral("tipo_docs"), QStringLiteral("CPF"));
  // Different seeds and sizes, so neither file can pass for the other when the stored bytes are
  // compared.
  const QByteArray primeiro = pdf(1000, 1);
  const QByteArray segundo = pdf(2000, 2);
  clicar(docs()->btNovoDoc);
  test::typeText(docs()->EditCorredor, QStringLiteral("12"));
  QTest::mouseClick(docs()->EditPasta, Qt::LeftButton);
  test::typeText(docs()->EditPasta, QStringLiteral("PASTA 7-B"));
  anexar(QStringLiteral("RG"), arquivo(QStringLiteral("rg.pdf"), primeiro));
  // Checked before anything else about the dialog, since the lines below read its first entry.
  ASSERT_EQ(dialogos.arquivos.size(), 1u);
  EXPECT_EQ(dialogos.arquivos[0].titulo, QStringLiteral("Carregar Documento"));
  EXPECT_EQ(dialogos.arquivos[0].filtro, QStringLiteral("Files  (*.pdf *.pdf)"));
  EXPECT_TRUE(avisos().isEmpty()) << avisos().join(QLatin1Char('|')).toStdString();
  const db::Result r = sql(QStringLiteral("select idsvr, idtipo, ext, n_corredor, n_pasta, n_prateleira, nome from docs"));
  EXPECT_EQ(r.value(0, 0).toInt(), maria);
  EXPECT_EQ(r.value(0, 1).toInt(), rg);
  EXPECT_EQ(r.value(0, 2).toString(), QStringLiteral(".pdf"));
  EXPECT_EQ(r.value(0, 3).toString(), QStringLiteral("12"));
  EXPECT_EQ(r.value(0, 4).toString(), QStringLiteral("PASTA 7-B"));
  // The shelf was left empty in the panel, and the attach must go through without it.
  EXPECT_EQ(r.value(0, 5).toString(), QString());
  EXPECT_EQ(r.value(0, 6).toString(), QStringLiteral("RG")) << "the type's name, copied";
  EXPECT_TRUE(guardado(ultimo()) == primeiro);
  EXPECT_TRUE(docs()->PanelAdDocs->isVisible()) << "the panel stays open";
  for (const QLineEdit* e : {docs()->EditCorredor, docs()->EditPasta, docs()->EditPrateleira})
    EXPECT_EQ(e->text(), QString()) << "stored, its boxes are emptied: " << e->objectName().toStdString();
  // The dataset is closed after the attach, so it does not keep the file in memory while the page
  // stays open.
  EXPECT_FALSE(docs()->sqlDocumentos->isOpen());

  // The extension in capitals is accepted as well. The panel is still open from the first attach,
  // which is how a clerk files several documents in a row.
  anexar(QStringLiteral("RG"), arquivo(QStringLiteral("rg-verso.PDF"), segundo));
  EXPECT_EQ(coluna(), (QStringList{QStringLiteral("RG"), QStringLiteral("RG")})) << "same name, both listed";
  // Both rows carry the same name, so their codes are what shows the order.
  EXPECT_EQ(coluna(0), (QStringList{QString::number(ultimo()), QString::number(ultimo() - 1)})) << "newest first";
  EXPECT_TRUE(guardado(ultimo()) == segundo);
}

TEST_F(Documentos, attach_with_a_search_in_the_box_lists_what_fits_it) {
  inserir(QStringLiteral("tipo_docs"), QStringLiteral("CPF"));
  documento(maria, QStringLiteral("RG"));
  // The text stays in the box during the attach. The list read afterwards must still follow it, so
  // the new CPF is stored but not shown.
  pesquisar(QStringLiteral("rg"));
  anexar(QStringLiteral("CPF"), arquivo(QStringLiteral("cpf.pdf"), pdf(500)));
  EXPECT_EQ(documentos(), 2);
  EXPECT_EQ(coluna(), QStringList{QStringLiteral("RG")}) << "the list of the box's text";
}

TEST_F(Documentos, a_pick_closed_shows_no_file_dialog_and_the_list_comes_again) {
  inserir(QStringLiteral("tipo_docs"), QStringLiteral("RG"));
  // The registry leaves its choice in this shared value. An earlier one is put there to show that
  // closing the registry without picking does not reuse it.
  registries::DadosTipoDocs = {true, 1, QStringLiteral("ANTERIOR")};
  documento(maria, QStringLiteral("CPF"));  // stored meanwhile, elsewhere
  // The row above went straight into the table, so the list cannot know of it yet. Finding it at
  // the end proves that the list was read again.
  ASSERT_TRUE(coluna().isEmpty());
  anexar(QString(), std::nullopt);
  EXPECT_TRUE(dialogos.arquivos.empty());
  EXPECT_EQ(documentos(), 1);
  EXPECT_EQ(coluna(), QStringList{QStringLiteral("CPF")});
}

TEST_F(Documentos, a_file_dialog_cancelled_attaches_nothing) {
  inserir(QStringLiteral("tipo_docs"), QStringLiteral("RG"));
  // The empty path is the answer of a cancelled dialog. The type has been picked by then, and
  // still nothing may be stored.
  anexar(QStringLiteral("RG"), QString());
  EXPECT_EQ(dialogos.arquivos.size(), 1u);
  EXPECT_EQ(documentos(), 0);
  EXPECT_TRUE(avisos().isEmpty());
}

struct Recusa {
  const char* name;
  QByteArray conteudo;  // "<none>": no such file; "<folder>": a folder of that name
  const char* arquivo;
  // A file whose content is refused brings a notice. One that cannot be read at all brings an
  // error.
  Kind tipo;
  QString texto;  // the start of what the box says
};
void PrintTo(const Recusa& r, std::ostream* os) { *os << r.name; }

class RecusaDocs : public Documentos, public ::testing::WithParamInterface<Recusa> {};

TEST_P(RecusaDocs, a_file_that_cannot_be_a_document_stores_nothing) {
  const Recusa& c = GetParam();
  inserir(QStringLiteral("tipo_docs"), QStringLiteral("RG"));
  // The path is formed in every case, also when no file is made there, so the dialog can return a
  // file that has vanished.
  QString caminho = pasta.filePath(QString::fromUtf8(c.arquivo));
  if (c.conteudo != "<none>") {
    if (c.conteudo == "<folder>") ASSERT_TRUE(QDir().mkpath(caminho));
    else arquivo(QString::fromUtf8(c.arquivo), c.conteudo);
  }
  anexar(QStringLiteral("RG"), caminho);
  EXPECT_EQ(documentos(), 0);
  // The order matters too: first the file dialog, then a single box that gives the reason.
  ASSERT_EQ(dialogos.tipos(), (std::vector<Kind>{Kind::OpenFile, c.tipo}));
  // Only the beginning is compared, because the rest of a read error can hold the path and the
  // system's own words.
  EXPECT_TRUE(dialogos.prompts()[1].text.startsWith(c.texto)) << dialogos.prompts()[1].text.toStdString();
  EXPECT_FALSE(docs()->sqlDocumentos->isOpen());
}

// In the third case 1024 spaces fill the whole range searched, so the header behind them starts
// one byte too late. The last two cases cannot be read as a file.
INSTANTIATE_TEST_SUITE_P(
    Arquivos, RecusaDocs,
    ::testing::Values(
        Recusa{"empty", QByteArray(""), "vazio.pdf", Kind::Notice, QStringLiteral("O arquivo escolhido está vazio.")},
        Recusa{"not_a_pdf", QByteArray("\x89PNG\r\n\x1a\n0000", 12), "foto.pdf", Kind::Notice,
               QStringLiteral("O arquivo escolhido não é um documento PDF.")},
        Recusa{"no_header_in_the_first_1024_bytes", QByteArray(1024, ' ') + "%PDF-1.4\n", "tarde.pdf", Kind::Notice,
               QStringLiteral("O arquivo escolhido não é um documento PDF.")},
        Recusa{"gone_before_it_was_read", QByteArray("<none>"), "sumiu.pdf", Kind::Error,
               QStringLiteral("Não foi possível ler o arquivo ")},
        Recusa{"a_folder", QByteArray("<folder>"), "pasta.pdf", Kind::Error,
               QStringLiteral("Não foi possível ler o arquivo ")}),
    [](const auto& c) { return std::string(c.param.name); });

// A document above [Documentos] TamanhoMaximoMB (512 MB unless set) is refused before it is read:
// the server could never take it, and reading it whole would take twice its size in memory.
struct DocumentoGrande {
  const char* name;
  const char* configuracao;  // Velorin.ini; null: none, the default limit
  qint64 tamanho;
  QString texto;
};
void PrintTo(const DocumentoGrande& c, std::ostream* os) { *os << c.name; }

class DocumentosGrandes : public Documentos, public ::testing::WithParamInterface<DocumentoGrande> {};

// The refusal must rest on the size alone. The file begins with a valid header, so a check of its
// content would let it pass.
TEST_P(DocumentosGrandes, a_document_above_the_limit_is_refused_before_it_is_read) {
  const DocumentoGrande& c = GetParam();
  inserir(QStringLiteral("tipo_docs"), QStringLiteral("RG"));
  if (c.configuracao) {
    // Set on the open screen before the attach, so the limit has to be looked up when the document
    // is chosen.
    frm->Dados->ArquivoConfiguracao = pasta.filePath(QStringLiteral("Velorin.ini"));
    ASSERT_TRUE(test::writeFile(frm->Dados->ArquivoConfiguracao, c.configuracao));
  }
  // A PDF's header, then nothing but the size (a sparse file): its content is never looked at.
  QFile grande(arquivo(QStringLiteral("grande.pdf"), "%PDF-1.4\n"));
  // Only the length grows. On a file system with sparse files the 1100 megabytes take almost no
  // room on the disk.
  ASSERT_TRUE(grande.resize(c.tamanho));
  anexar(QStringLiteral("RG"), grande.fileName());
  EXPECT_EQ(avisos(), QStringList{c.texto});
  EXPECT_EQ(documentos(), 0);
}

// Sizes are counted in units of 1,048,576 bytes and written the Brazilian way. 1100 shifted by 20
// bits gives 1.100,0 MB, and 5 shifted by 19 bits gives 2,621,440 bytes, which is 2,5 MB and just
// above a limit of 2.
INSTANTIATE_TEST_SUITE_P(
    Arquivos, DocumentosGrandes,
    ::testing::Values(
        DocumentoGrande{"the_default_512_megabytes", nullptr, 1100LL << 20,
                        QStringLiteral("O arquivo escolhido é grande demais: tem 1.100,0 MB, e um documento pode ter até "
                                       "512 MB.")},
        DocumentoGrande{"the_setting", "[Documentos]\nTamanhoMaximoMB=2\n", (5LL << 19),
                        QStringLiteral("O arquivo escolhido é grande demais: tem 2,5 MB, e um documento pode ter até 2 MB.")}),
    [](const auto& c) { return std::string(c.param.name); });

// ---- The four actions -----------------------------------------------------------------------------

class IdaEVolta : public Documentos, public ::testing::WithParamInterface<int> {};

// The size comes in megabytes, and 50 shifted by 20 bits is 52,428,800 bytes. The document makes
// the full trip from a file through the page into the database and back to another file.
TEST_P(IdaEVolta, a_document_attached_and_exported_is_the_same_file) {
  inserir(QStringLiteral("tipo_docs"), QStringLiteral("Título de Eleitor"));
  const QByteArray conteudo = pdf(GetParam() << 20);
  anexar(QStringLiteral("Título de Eleitor"), arquivo(QStringLiteral("origem.pdf"), conteudo));
  ASSERT_EQ(documentos(), 1);
  // The answer has no extension, so the export has to add one to the name the user typed.
  const QString destino = pasta.filePath(QStringLiteral("exportado"));
  dialogos.answerFile(destino);
  bool inteiro = false;
  // The file is read at the very moment the success box appears. Reading it only at the end would
  // not show a message given too early.
  dialogos.onPrompt = [&](const RecordedPrompt& p) {
    if (p.text == kSalvo) inteiro = test::readFile(destino + QStringLiteral(".pdf")) == conteudo;
  };
  acionar(docs()->mnExportar, 0);
  EXPECT_EQ(avisos(), QStringList{kSalvo});
  EXPECT_TRUE(inteiro) << "told once the file is whole";
  ASSERT_EQ(dialogos.arquivos.size(), 2u);
  EXPECT_EQ(dialogos.arquivos[1].titulo, QStringLiteral("Exportar Documento"));
  EXPECT_EQ(dialogos.arquivos[1].filtro, QStringLiteral("Aquivos (*.pdf)"));
  EXPECT_EQ(QFileInfo(dialogos.arquivos[1].proposto).fileName(), QStringLiteral("Título de Eleitor.pdf"));
  EXPECT_TRUE(test::readFile(destino + QStringLiteral(".pdf")) == conteudo) << "the default extension added";
  // The export leaves one line in the audit trail, tied to the document by its code.
  EXPECT_EQ(scalar(QStringLiteral("select count(*) from auditoria.trilha where acao = 'documento_exportado'"
                                  " and tabela = 'docs' and chave = (select idgeral from docs)")).toInt(),
            1);
}

INSTANTIATE_TEST_SUITE_P(Megabytes, IdaEVolta, ::testing::Values(1, 50),
                         [](const auto& c) { return std::to_string(c.param) + "_MB"; });

TEST_F(Documentos, the_export_dialog_cancelled_writes_nothing) {
  documento(maria, QStringLiteral("RG"));
  pesquisar(QString());
  // The document is on the list and selected, so the cancelled dialog is the one thing that stops
  // the export.
  dialogos.answerFile(QString());
  acionar(docs()->mnExportar, 0);
  EXPECT_TRUE(avisos().isEmpty());
  // No file may be left in the test's folder, not even an empty or partial one. The audit trail
  // stays empty as well, because nothing left the system.
  EXPECT_EQ(QDir(pasta.path()).entryList(QDir::Files), QStringList());
  EXPECT_EQ(scalar(QStringLiteral("select count(*) from auditoria.trilha where acao like 'documento%'")).toInt(), 0);
}

TEST_F(Documentos, view_and_print_hand_the_work_file_to_the_desktop) {
  const QByteArray primeiro = pdf(3000, 1);
  const QByteArray segundo = pdf(4000, 2);
  documento(maria, QStringLiteral("RG"), primeiro);
  documento(maria, QStringLiteral("RG"), segundo);
  // A name with a path in it, which must not lead out of the work folder when it becomes a file
  // name.
  documento(maria, QStringLiteral("..\\Atestado/Médico: 2ª via"), primeiro);
  pesquisar(QString());
  ASSERT_EQ(coluna().size(), 3);
  const QString trabalho = files::workFilePath(QStringLiteral("RG"), QStringLiteral(".pdf"));
  // The newest document is row 0, so the first RG is row 2, the second is row 1 and the
  // certificate is row 0.
  acionar(docs()->mnVisualizar, 2);  // the first RG
  acionar(docs()->mnVisualizar, 1);  // the second, over the same work file
  acionar(docs()->mnImprimir, 0);
  ASSERT_EQ(lancador.pedidos.size(), 3u);
  EXPECT_EQ(lancador.pedidos[0], desktop::openFileRequest(trabalho));
  EXPECT_EQ(lancador.pedidos[1], desktop::openFileRequest(trabalho));
  EXPECT_TRUE(lancador.conteudos[0] == primeiro);
  EXPECT_TRUE(lancador.conteudos[1] == segundo) << "the second over the first";
  const desktop::FileRequest impressao = lancador.pedidos[2];
  // The path is taken from the request itself, so this line checks everything except the path. The
  // next two check its name and its folder.
  EXPECT_EQ(impressao, desktop::printFileRequest(impressao.path));
  // Each separator and the colon becomes an underscore and the leading dots are gone, while the
  // accents and the ordinal sign stay.
  EXPECT_EQ(QFileInfo(impressao.path).fileName(), QStringLiteral("_Atestado_Médico_ 2ª via.pdf"));
  EXPECT_EQ(QFileInfo(impressao.path).absolutePath(), QFileInfo(pasta.productFolder()).absoluteFilePath())
      << "directly in the product folder";
  EXPECT_TRUE(lancador.conteudos[2] == primeiro);
  EXPECT_TRUE(avisos().isEmpty());
  // Each is a read of that document in the audit trail, for its servant.
  EXPECT_EQ(scalar(QStringLiteral("select string_agg(t.acao || ' ' || d.idgeral::text || ' ' || (t.servidor = :s)::text,"
                                  " ', ' order by t.id)"
                                  " from auditoria.trilha t join docs d on d.idgeral = t.chave where t.acao like 'documento%'"),
                   {{QStringLiteral("s"), db::Param::integer(maria)}})
                .toString(),
            scalar(QStringLiteral("select 'documento_visualizado ' || min(idgeral) || ' true, documento_visualizado '"
                                  " || (min(idgeral) + 1) || ' true, documento_impresso ' || max(idgeral) || ' true' from docs"))
                .toString())
      << "the first RG and the second viewed, the certificate printed";
}

// The desktop's own launcher, with a PATH of the test's own: an `lp` that takes the file (and says
// what it was given), one that refuses it as a print server does, none at all. A failure is told,
// never taken for a print.
struct Impressora {
  const char* name;
  const char* lp;   // the script standing for lp; null: no lp on the PATH
  QString aviso;    // what the clerk is told; empty: nothing
};
void PrintTo(const Impressora& c, std::ostream* os) { *os << c.name; }

class ImprimeDocs : public Documentos, public ::testing::WithParamInterface<Impressora> {};

// Here the real launcher runs a real process, with a small script in the place of lp. What the
// script writes to its error output is what the clerk has to read.
TEST_P(ImprimeDocs, a_print_that_fails_says_why) {
  const Impressora& c = GetParam();
  documento(maria, QStringLiteral("RG"), pdf(300));
  pesquisar(QString());
  const QString bin = pasta.filePath(QStringLiteral("bin"));
  ASSERT_TRUE(QDir().mkpath(bin));
  const QString recebido = pasta.filePath(QStringLiteral("lp.args"));
  if (c.lp) {
    // The script first writes down its arguments and then ends as the case asks, so even the
    // refused print shows which file was handed over.
    ASSERT_TRUE(test::writeFile(bin + QStringLiteral("/lp"),
                                QByteArray("#!/bin/sh\necho \"$@\" > '") + QFile::encodeName(recebido) + "'\n" + c.lp,
                                true));
  }
  const QByteArray path = qgetenv("PATH");
  // The new PATH holds this folder alone, so an lp installed on the machine cannot answer in the
  // place of the script.
  qputenv("PATH", QFile::encodeName(bin));
  desktop::setFileLauncher(nullptr);
  // Puts back both the PATH and the recording launcher, also when an ASSERT ends the test early.
  // Later tests in the same process depend on them.
  const auto volta = qScopeGuard([&] {
    qputenv("PATH", path);
    desktop::setFileLauncher(&lancador);
  });
  acionar(docs()->mnImprimir, 0);
  if (c.lp) {
    // The print runs in another process, so the action returns before the script has done its
    // part.
    ASSERT_TRUE(test::waitFor([&] { return QFileInfo::exists(recebido); })) << "lp never ran";
    EXPECT_EQ(test::readFile(recebido).trimmed(),
              QFile::encodeName(files::workFilePath(QStringLiteral("RG"), QStringLiteral(".pdf"))));
  }
  if (!c.aviso.isEmpty()) {
    // A failure is known only once the process ends, so the message is waited for before the list
    // of boxes is compared.
    ASSERT_TRUE(test::waitFor([&] { return !avisos().isEmpty(); })) << "nothing said";
  }
  EXPECT_EQ(avisos(), c.aviso.isEmpty() ? QStringList() : QStringList{c.aviso});
}

// For a refusal the text of lp follows the page's own opening words. A missing lp has a message of
// its own, since there is no program to give a reason.
INSTANTIATE_TEST_SUITE_P(
    Desktop, ImprimeDocs,
    ::testing::Values(
        Impressora{"taken", "exit 0\n", {}},
        Impressora{"refused_by_the_print_server", "echo 'lp: Error - no default destination available.' >&2\nexit 1\n",
                   QStringLiteral("Não foi possível imprimir o documento: lp: Error - no default destination available.")},
        Impressora{"no_lp", nullptr,
                   QStringLiteral("Não foi possível imprimir o documento: o programa de impressão lp não foi encontrado "
                                  "neste computador.")}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(Documentos, a_document_no_program_can_open_says_so) {
  documento(maria, QStringLiteral("RG"), pdf(300));
  pesquisar(QString());
  // The launcher gives only the reason. The page puts its own words before it, as the text
  // compared below shows.
  lancador.resposta = {.ok = false, .reason = QStringLiteral("nenhum programa deste computador abre arquivos deste tipo.")};
  acionar(docs()->mnVisualizar, 0);
  ASSERT_EQ(lancador.pedidos.size(), 1u);
  EXPECT_EQ(avisos(),
            QStringList{QStringLiteral("Não foi possível abrir o documento: nenhum programa deste computador abre arquivos "
                                       "deste tipo.")});
}

TEST_F(Documentos, a_work_file_that_cannot_be_written_opens_nothing) {
  documento(maria, QStringLiteral("RG"));
  pesquisar(QString());
  // A plain file takes the place of the product folder, so creating the folder fails and no work
  // file can be written.
  ASSERT_TRUE(QDir(pasta.productFolder()).removeRecursively());
  ASSERT_TRUE(test::writeFile(pasta.productFolder(), "a plain file where the folder should be"));
  acionar(docs()->mnVisualizar, 0);
  acionar(docs()->mnImprimir, 0);
  // The desktop must not be called with a path where no file was written.
  EXPECT_TRUE(lancador.pedidos.empty());
  ASSERT_EQ(dialogos.tipos(), (std::vector<Kind>{Kind::Error, Kind::Error}));
  EXPECT_TRUE(dialogos.prompts()[0].text.startsWith(QStringLiteral("Não foi possível criar a pasta ")));
}

// The list is empty, so the menu opens without a row. Each of the three actions has to stop with
// its own notice before it reads, asks or launches.
TEST_F(Documentos, nothing_selected_is_refused_instead_of_an_empty_file) {
  ASSERT_TRUE(coluna().isEmpty());
  acionar(docs()->mnExportar, -1);
  acionar(docs()->mnVisualizar, -1);
  acionar(docs()->mnImprimir, -1);
  EXPECT_EQ(avisos(), (QStringList{kNenhum, kNenhum, kNenhum}));
  EXPECT_TRUE(dialogos.arquivos.empty()) << "no save dialog";
  EXPECT_TRUE(lancador.pedidos.empty());
}

TEST_F(Documentos, a_document_deleted_elsewhere_is_told_and_the_list_comes_again) {
  const int rg = documento(maria, QStringLiteral("RG"));
  documento(maria, QStringLiteral("CPF"));
  pesquisar(QString());
  // Removed behind the page's back: the list still shows the row, and the export has to find out
  // by itself that it is gone.
  sql(QStringLiteral("delete from docs where idgeral=%1").arg(rg));
  // CPF was stored later and is row 0, so row 1 is the RG just deleted.
  acionar(docs()->mnExportar, 1);
  EXPECT_EQ(avisos(), QStringList{QStringLiteral("O documento não existe mais: foi excluído por outro usuário.")});
  EXPECT_EQ(coluna(), QStringList{QStringLiteral("CPF")});
  EXPECT_TRUE(dialogos.arquivos.empty());
}

// ---- Deleting -------------------------------------------------------------------------------------

TEST_F(Documentos, delete_is_gated_asked_and_takes_only_the_selected_document) {
  documento(maria, QStringLiteral("RG"));
  const int cpf = documento(maria, QStringLiteral("CPF"));
  pesquisar(QString());
  // The right is taken away while the screen is open, so it must be read when the action runs and
  // not only when the screen opens.
  sql(QStringLiteral("update acessos set excluir = false where idfunc=%1 and idform='frmServidor'").arg(usuario));
  acionar(docs()->mnExcluir, 0);
  EXPECT_EQ(textosMensagens(), QStringList{test::kSemAcesso});
  EXPECT_TRUE(dialogos.prompts().empty()) << "not even asked";
  EXPECT_EQ(documentos(), 2);

  sql(QStringLiteral("update acessos set excluir = true where idfunc=%1 and idform='frmServidor'").arg(usuario));
  // The first question is answered with no and must change nothing. The second, further down, is
  // answered with yes.
  dialogos.answerNo();
  acionar(docs()->mnExcluir, 0);
  EXPECT_EQ(documentos(), 2);
  dialogos.answerYes();
  // The box keeps this text after the delete, which is what makes the check of the whole list
  // below mean something.
  pesquisar(QStringLiteral("CPF"));
  acionar(docs()->mnExcluir, 0);
  // Two questions in all. The attempt without the right asked none.
  ASSERT_EQ(dialogos.prompts().size(), 2u);
  EXPECT_EQ(dialogos.prompts()[1].title, QStringLiteral("Atenção"));
  EXPECT_EQ(dialogos.prompts()[1].text, QStringLiteral("Deseja Excluir Este Registro?"));
  EXPECT_EQ(scalar(QStringLiteral("select string_agg(nome, ',') from docs")).toString(), QStringLiteral("RG"));
  EXPECT_EQ(scalar(QStringLiteral("select count(*) from docs where idgeral=%1").arg(cpf)).toInt(), 0);
  EXPECT_EQ(coluna(), QStringList{QStringLiteral("RG")}) << "the whole list again, whatever the box holds";
}

TEST_F(Documentos, delete_on_an_empty_list_deletes_nothing_and_lists_again) {
  ASSERT_TRUE(coluna().isEmpty());
  documento(servidor(QStringLiteral("JOSE")), QStringLiteral("RG"));
  // The page has not listed this document yet, so it must be neither deleted nor taken for the
  // selected one.
  const int meu = documento(maria, QStringLiteral("CPF"));  // stored meanwhile, elsewhere
  dialogos.answerYes();
  acionar(docs()->mnExcluir, -1);
  // Both documents remain, even though the yes was ready for a question.
  EXPECT_EQ(documentos(), 2);
  EXPECT_EQ(coluna(0), QStringList{QString::number(meu)});
}

// ---- Large files ------------------------------------------------------------------------------------

// Presses "Cancelar" on the progress dialog once it shows and `quando` holds.
class CancelaProgresso : public QObject {
 public:
  // Watches the whole application, because the progress dialog is made inside the page and the
  // test has no pointer to it.
  explicit CancelaProgresso(std::function<bool()> quando) : m_quando(std::move(quando)) {
    qApp->installEventFilter(this);
    connect(&m_relogio, &QTimer::timeout, this, [this] { tentar(); });
  }
  ~CancelaProgresso() override { qApp->removeEventFilter(this); }
  QString texto;  // what the dialog said when it was cancelled
  // Tells whether the dialog appeared at all, apart from whether it was cancelled. With a
  // condition that is never true the object merely watches.
  bool mostrado = false;
  bool cancelado = false;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Show && qobject_cast<ui::ProgressDialog*>(o) && !mostrado) {
      mostrado = true;
      m_dialogo = qobject_cast<QWidget*>(o);
      // Queued, because the dialog is still in the middle of being shown when this event arrives.
      QMetaObject::invokeMethod(this, [this] { tentar(); }, Qt::QueuedConnection);
      // Tries again every ten milliseconds until the condition holds, for instance until the
      // session is busy.
      m_relogio.start(10);
    }
    // The event always goes on to the dialog, which could not show itself otherwise.
    return false;
  }

 private:
  void tentar() {
    // The pointer turns null when the dialog is destroyed, so a late tick of the timer does
    // nothing.
    if (cancelado || !m_dialogo || !m_quando()) return;
    for (QPushButton* b : m_dialogo->findChildren<QPushButton*>()) {
      if (b->text() != QStringLiteral("Cancelar")) continue;
      texto = m_dialogo->findChild<QLabel*>()->text();
      if (const QString fotos = qEnvironmentVariable("VELORIN_SHOTS"); !fotos.isEmpty())
        m_dialogo->grab().save(fotos + QStringLiteral("/progresso.png"));
      // Set before the click, since handling the click may run events and bring another tick here.
      cancelado = true;
      m_relogio.stop();
      QTest::mouseClick(b, Qt::LeftButton);
    }
  }
  std::function<bool()> m_quando;
  QPointer<QWidget> m_dialogo;
  QTimer m_relogio;
};

TEST_F(Documentos, a_large_file_cancelled_while_it_is_read_stores_nothing) {
  inserir(QStringLiteral("tipo_docs"), QStringLiteral("RG"));
  // The condition is true from the start, so the cancel comes as early as possible, while the file
  // is still being read.
  CancelaProgresso cancela([] { return true; });
  anexar(QStringLiteral("RG"), arquivo(QStringLiteral("grande.pdf"), pdf(staff::TPaginaDocs::kDocumentoGrande + 1)));
  ASSERT_TRUE(cancela.mostrado) << "a large file shows its progress";
  EXPECT_TRUE(cancela.cancelado);
  EXPECT_EQ(documentos(), 0);
  EXPECT_TRUE(avisos().isEmpty()) << "the user's own cancel is not an error";
}

// A named pipe chosen as the document: opened for reading it waits for a writer that may never
// come, with the window held the whole time. It is refused at once, and the window goes on.
TEST_F(Documentos, a_named_pipe_is_refused_without_holding_the_window) {
  inserir(QStringLiteral("tipo_docs"), QStringLiteral("RG"));
  const QString canal = pasta.filePath(QStringLiteral("canal.pdf"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(canal).constData(), 0600), 0);
  // Should the program wait on the pipe, a writer comes once three seconds pass without the
  // attach ending, and ends the wait, so that the test fails instead of hanging.
  std::mutex m;
  std::condition_variable fim;
  bool terminou = false;
  std::atomic<bool> socorreu{false};
  std::thread escritor([&] {
    // The lock is released during the wait and taken again after it. When the attach ends in time
    // the thread leaves here without touching the pipe.
    std::unique_lock<std::mutex> trava(m);
    if (fim.wait_for(trava, std::chrono::seconds(3), [&] { return terminou; })) return;
    // Opened without blocking, this fails when nobody has the pipe open for reading. Success
    // therefore means that the program was caught waiting on it.
    const int fd = ::open(QFile::encodeName(canal).constData(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) {
      socorreu = true;
      ::close(fd);
    }
  });
  anexar(QStringLiteral("RG"), canal);
  {
    // The flag is set under the lock, so the thread cannot check it and fall asleep in between and
    // miss the signal. The inner block frees the lock before the signal is sent.
    const std::lock_guard<std::mutex> trava(m);
    terminou = true;
  }
  fim.notify_one();
  // Joined before the flag is read, so its value is final. A thread still running at the end of
  // the test would also end the whole program.
  escritor.join();
  EXPECT_FALSE(socorreu) << "the window waited on the pipe";
  EXPECT_EQ(documentos(), 0);
  ASSERT_EQ(dialogos.tipos(), (std::vector<Kind>{Kind::OpenFile, Kind::Error}));
  EXPECT_EQ(dialogos.prompts()[1].text,
            QStringLiteral("Não foi possível ler o arquivo %1: não é um arquivo comum (é um canal, um dispositivo ou um "
                           "soquete).")
                .arg(canal));
}

// What a PDF reader opens is filed: a header behind a byte-order mark or a scanner's preamble.
TEST_F(Documentos, a_pdf_whose_header_comes_after_a_preamble_is_filed_byte_for_byte) {
  inserir(QStringLiteral("tipo_docs"), QStringLiteral("RG"));
  // Five bytes stand before the header, well within the range searched. They belong to the file
  // and must be stored with it.
  const QByteArray conteudo = "\xEF\xBB\xBF\r\n" + pdf(2000);
  anexar(QStringLiteral("RG"), arquivo(QStringLiteral("digitalizado.pdf"), conteudo));
  EXPECT_TRUE(avisos().isEmpty()) << avisos().join(QLatin1Char('|')).toStdString();
  ASSERT_EQ(documentos(), 1);
  EXPECT_TRUE(guardado(ultimo()) == conteudo);
}

TEST_F(Documentos, a_small_file_is_read_with_its_progress_too) {
  inserir(QStringLiteral("tipo_docs"), QStringLiteral("RG"));
  // This condition never holds, so the object only notes that the dialog was shown and the attach
  // runs to its end.
  CancelaProgresso progresso([] { return false; });
  anexar(QStringLiteral("RG"), arquivo(QStringLiteral("pequeno.pdf"), pdf(100)));
  EXPECT_TRUE(progresso.mostrado) << "its progress and \"Cancelar\" at any size";
  EXPECT_EQ(documentos(), 1);
  EXPECT_TRUE(avisos().isEmpty());
}

TEST_F(Documentos, a_large_file_cancelled_while_the_server_waits_stores_nothing) {
  inserir(QStringLiteral("tipo_docs"), QStringLiteral("RG"));
  const std::unique_ptr<db::Session> bloqueio = database->connect();
  bloqueio->execRaw(QStringLiteral("begin"));
  // The insert cannot get past this lock, so the attach is still waiting for the server when the
  // cancel arrives.
  bloqueio->execRaw(QStringLiteral("lock table docs in exclusive mode"));
  // Pressed only while a statement is running. An earlier press would cancel the reading of the
  // file, which is the other test's case.
  CancelaProgresso cancela([this] { return dados->DataBase.isBusy(); });
  anexar(QStringLiteral("RG"), arquivo(QStringLiteral("grande.pdf"), pdf(staff::TPaginaDocs::kDocumentoGrande)));
  bloqueio->execRaw(QStringLiteral("rollback"));
  ASSERT_TRUE(cancela.cancelado);
  // The text shows which step was cancelled: the file had been read and was on its way to the
  // database.
  EXPECT_EQ(cancela.texto, QStringLiteral("Gravando o documento no banco de dados…"));
  EXPECT_EQ(documentos(), 0);
  EXPECT_TRUE(avisos().isEmpty());
  // The attach uses a wait hook of its own for the progress. Left in place, it would serve later
  // statements with a dialog that is gone.
  EXPECT_NE(dynamic_cast<ui::WaitNotice*>(dados->DataBase.waitHook()), nullptr) << "the session's own wait notice is back";
  anexar(QStringLiteral("RG"), arquivo(QStringLiteral("pequeno.pdf"), pdf(100)));
  EXPECT_EQ(documentos(), 1) << "the next attach works";
}

// The session closed, as a lost connection closes it, once the progress of a large file shows.
class FechaNoProgresso : public QObject {
 public:
  // Watches the application for the progress dialog in the same way as the class above, but closes
  // the session where that one presses a button.
  explicit FechaNoProgresso(db::Session& sessao) : m_sessao(sessao) { qApp->installEventFilter(this); }
  ~FechaNoProgresso() override { qApp->removeEventFilter(this); }
  bool fechou = false;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Show && qobject_cast<ui::ProgressDialog*>(o) && !fechou) {
      fechou = true;
      // Queued so that the session is closed from the event loop, with the dialog already up and
      // the export under way.
      QMetaObject::invokeMethod(this, [this] { m_sessao.close(); }, Qt::QueuedConnection);
    }
    return false;
  }

 private:
  db::Session& m_sessao;
};

// The document has been read in full before the progress of the writing shows. Losing the session
// then must not matter, so the export has to hold the bytes apart from the dataset, which closes
// with the session.
TEST_F(Documentos, a_large_export_is_written_whole_when_the_connection_goes_while_it_is_written) {
  const QByteArray conteudo = pdf(staff::TPaginaDocs::kDocumentoGrande + 1);
  documento(maria, QStringLiteral("RG"), conteudo);
  pesquisar(QString());
  const QString destino = pasta.filePath(QStringLiteral("exportado.pdf"));
  dialogos.answerFile(destino);
  FechaNoProgresso queda(dados->DataBase);
  acionar(docs()->mnExportar, 0);
  // If the dialog had not appeared, the session would have stayed open and the checks below would
  // prove nothing.
  ASSERT_TRUE(queda.fechou) << "a large file shows its progress";
  EXPECT_FALSE(docs()->sqlDocumentos->isOpen()) << "the document was closed with the session";
  EXPECT_EQ(avisos(), QStringList{kSalvo});
  EXPECT_TRUE(test::readFile(destino) == conteudo);
}

// The document is read before the user is asked where to save it. Here that copy is lost while the
// dialog is open, so the export has to fetch it again instead of writing an empty file.
TEST_F(Documentos, a_document_closed_while_the_save_dialog_is_open_is_read_again) {
  const QByteArray conteudo = pdf(5000);
  documento(maria, QStringLiteral("RG"), conteudo);
  pesquisar(QString());
  const QString destino = pasta.filePath(QStringLiteral("exportado.pdf"));
  dialogos.answerFile(destino);
  dialogos.onPrompt = [&](const RecordedPrompt& p) {
    // Runs while the prompt is being answered, that is, after the document was read and before the
    // file is written.
    if (p.kind == Kind::SaveFile) dados->DataBase.close();  // the connection lost meanwhile
  };
  acionar(docs()->mnExportar, 0);
  EXPECT_EQ(avisos(), QStringList{kSalvo});
  EXPECT_TRUE(test::readFile(destino) == conteudo);
}

TEST_F(Documentos, a_document_deleted_while_the_save_dialog_is_open_writes_nothing) {
  const int id = documento(maria, QStringLiteral("RG"));
  pesquisar(QString());
  const QString destino = pasta.filePath(QStringLiteral("exportado.pdf"));
  dialogos.answerFile(destino);
  dialogos.onPrompt = [&](const RecordedPrompt& p) {
    if (p.kind != Kind::SaveFile) return;
    sql(QStringLiteral("delete from docs where idgeral=%1").arg(id));
    // Closing the dataset forces the export to read the document again, and that read now finds no
    // row.
    docs()->sqlDocumentos->close();
  };
  acionar(docs()->mnExportar, 0);
  EXPECT_EQ(avisos(), QStringList{QStringLiteral("O documento não existe mais: foi excluído por outro usuário.")});
  // The destination had been chosen already. It must not be created before the document is known
  // to exist.
  EXPECT_FALSE(QFileInfo::exists(destino));
  EXPECT_TRUE(coluna().isEmpty()) << "the list comes again";
}

// ---- Validity ---------------------------------------------------------------------------------------

// Types a day into a date box as the user does: into the box, over what it held.
void digitaData(ui::DateBox* caixa, const QString& digitado) {
  // The digits go in without separators as day, month and year: 15042026 is 15 April 2026.
  // Everything is selected first, so they replace the old day. An empty text presses Delete, which
  // clears the box.
  caixa->setFocus(Qt::TabFocusReason);
  caixa->selectAll();
  if (digitado.isEmpty()) QTest::keyClick(caixa, Qt::Key_Delete);
  else QTest::keyClicks(caixa, digitado);
}

class Validades : public Documentos {
 protected:
  // Returned as a variant, because null is a meaning of its own here: the document does not
  // expire.
  QVariant validade(int idgeral) {
    return scalar(QStringLiteral("select validade from docs where idgeral=:i"), {{QStringLiteral("i"), db::Param::integer(idgeral)}});
  }
  // Sets the day straight in the table, past the page, so the list has to be read again before it
  // shows.
  void definir(int idgeral, const QDate& dia) {
    sql(QStringLiteral("update docs set validade=:v where idgeral=:i"),
        {{QStringLiteral("v"), db::Param::date(dia)}, {QStringLiteral("i"), db::Param::integer(idgeral)}});
  }
  // The colour the "Validade" cell of a row is painted on, read from the grid as it shows.
  QColor corValidade(int linha) {
    ui::DatasetGrid* g = docs()->DBGrid2;
    // Column 6 is "Validade", next to last in the order the first test checks.
    const QRect r = g->visualRect(g->model()->index(linha, 6));
    const QImage img = g->viewport()->grab(r).toImage();
    // One pixel from the corner lies on the background, away from the text of the cell.
    return img.pixelColor(1, 1);
  }
  // "Alterar Validade" on a row, the dialog answered by `passo` (null: it must not open).
  void alterarValidade(int linha, const std::function<void(staff::TfrmValidade*)>& passo) {
    // Here the action is expected to be refused, so no helper waits for a dialog.
    if (!passo) {
      acionar(docs()->mnAlterarValidade, linha);
      return;
    }
    test::ModalHelper modal;
    modal.then<staff::TfrmValidade>([&](staff::TfrmValidade* f) {
      ASSERT_TRUE(QTest::qWaitForWindowActive(f));
      passo(f);
      // A step that leaves the dialog open would hold the menu action forever, so it is closed
      // here without saving.
      if (f->isVisible()) f->done(QDialog::Rejected);
    });
    acionar(docs()->mnAlterarValidade, linha);
    EXPECT_TRUE(modal.waitDone());
  }
  void semDireito(const QStringList& acoes) {
    // All rights of the user are removed first, so what remains is exactly the list given.
    sql(QStringLiteral("delete from acessos where idfunc=:u"), {{QStringLiteral("u"), db::Param::integer(usuario)}});
    conceder(acoes);
  }
};

TEST_F(Validades, a_document_attached_with_and_without_a_validity) {
  inserir(QStringLiteral("tipo_docs"), QStringLiteral("CNH"));
  clicar(docs()->btNovoDoc);
  // An empty box reads as an invalid date, which is stored as null.
  ASSERT_EQ(docs()->EditValidade->date(), QDate());
  digitaData(docs()->EditValidade, QStringLiteral("15042026"));
  ASSERT_EQ(docs()->EditValidade->date(), QDate(2026, 4, 15));
  anexar(QStringLiteral("CNH"), arquivo(QStringLiteral("cnh.pdf"), pdf(800)));
  EXPECT_TRUE(avisos().isEmpty()) << avisos().join(QLatin1Char('|')).toStdString();
  ASSERT_EQ(documentos(), 1);
  EXPECT_EQ(validade(ultimo()).toDate(), QDate(2026, 4, 15));
  EXPECT_EQ(docs()->EditValidade->date(), QDate()) << "stored, the box is emptied with the others";

  // The panel is used again as the first attach left it. The old day would be stored a second time
  // had the box not been emptied.
  anexar(QStringLiteral("CNH"), arquivo(QStringLiteral("cnh2.pdf"), pdf(900)));
  ASSERT_EQ(documentos(), 2);
  EXPECT_TRUE(validade(ultimo()).isNull()) << "no validity typed: none stored";
}

TEST_F(Validades, a_file_refused_keeps_what_was_typed) {
  inserir(QStringLiteral("tipo_docs"), QStringLiteral("CNH"));
  clicar(docs()->btNovoDoc);
  test::typeText(docs()->EditCorredor, QStringLiteral("4"));
  digitaData(docs()->EditValidade, QStringLiteral("29022028"));
  ASSERT_EQ(docs()->EditValidade->date(), QDate(2028, 2, 29)) << "29 February of a leap year is a day";
  // The text carries no PDF header, so the file is refused after the boxes were filled in. The
  // clerk can then choose another file without typing again.
  anexar(QStringLiteral("CNH"), arquivo(QStringLiteral("foto.pdf"), "nada disso"));
  EXPECT_EQ(documentos(), 0);
  EXPECT_EQ(docs()->EditCorredor->text(), QStringLiteral("4"));
  EXPECT_EQ(docs()->EditValidade->date(), QDate(2028, 2, 29));
  anexar(QStringLiteral("CNH"), arquivo(QStringLiteral("cnh.pdf"), pdf(800)));
  ASSERT_EQ(documentos(), 1);
  EXPECT_EQ(validade(ultimo()).toDate(), QDate(2028, 2, 29));
}

// The colour of the "Validade" cell on the workstation's day (the clock seam): expired from the
// day after the validity, about to expire from 30 days before it up to that day.
struct Fronteira {
  const char* name;
  QDate hoje;
  // Negative for a validity already past: -1 is yesterday.
  int dias;  // the validity, counted from today
  enum { Nenhuma, Ambar, Vermelha } cor;
};
void PrintTo(const Fronteira& c, std::ostream* os) { *os << c.name; }

class FronteirasValidade : public Validades, public ::testing::WithParamInterface<Fronteira> {};

TEST_P(FronteirasValidade, the_cell_is_red_when_expired_and_amber_within_30_days) {
  const Fronteira& c = GetParam();
  // Set before the list is read and painted, so the colours follow the day of the case and not the
  // real one.
  relogio.set(QDateTime(c.hoje, QTime(9, 0)));
  const int id = documento(maria, QStringLiteral("ATESTADO MÉDICO"));
  // Stored second, so it is listed first and takes the selection. The document under test then
  // sits in row 1, where the colour of a selected row cannot hide its own.
  documento(maria, QStringLiteral("RG"));  // no validity, the row selected
  definir(id, c.hoje.addDays(c.dias));
  pesquisar(QString());
  ASSERT_EQ(coluna(), (QStringList{QStringLiteral("RG"), QStringLiteral("ATESTADO MÉDICO")}));
  const QColor cor = corValidade(1);
  switch (c.cor) {
    case Fronteira::Vermelha: EXPECT_EQ(cor, staff::CorVencido); break;
    case Fronteira::Ambar: EXPECT_EQ(cor, staff::CorAVencer); break;
    case Fronteira::Nenhuma:
      EXPECT_NE(cor, staff::CorVencido);
      EXPECT_NE(cor, staff::CorAVencer);
      break;
  }
  // The row without a validity must stay plain on every one of the days tried.
  const QColor semValidade = corValidade(0);
  EXPECT_NE(semValidade, staff::CorVencido);
  EXPECT_NE(semValidade, staff::CorAVencer);
}

// The limits lie at both ends: a validity of today is still amber and yesterday's is red, 30 days
// ahead is amber and 31 is plain. From 29 February 2028 those last two fall on 30 and 31 March,
// and on 1 March the leap day itself is yesterday.
INSTANTIATE_TEST_SUITE_P(
    Dias, FronteirasValidade,
    ::testing::Values(Fronteira{"yesterday_red", QDate(2026, 3, 11), -1, Fronteira::Vermelha},
                      Fronteira{"today_amber", QDate(2026, 3, 11), 0, Fronteira::Ambar},
                      Fronteira{"in_30_days_amber", QDate(2026, 3, 11), 30, Fronteira::Ambar},
                      Fronteira{"in_31_days_plain", QDate(2026, 3, 11), 31, Fronteira::Nenhuma},
                      Fronteira{"on_29_february_in_30_days_amber", QDate(2028, 2, 29), 30, Fronteira::Ambar},
                      Fronteira{"on_29_february_in_31_days_plain", QDate(2028, 2, 29), 31, Fronteira::Nenhuma},
                      Fronteira{"on_1_march_after_a_29_february_validity_red", QDate(2028, 3, 1), -1,
                                Fronteira::Vermelha}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(Validades, the_colours_follow_the_clock_without_reading_the_list_again) {
  const int id = documento(maria, QStringLiteral("CNH"));
  definir(id, QDate(2026, 3, 20));
  pesquisar(QString());
  EXPECT_EQ(corValidade(0), staff::CorAVencer);
  // One second past midnight on the day after the validity. The list is only painted again, so the
  // colour has to be worked out at each painting and not stored with the rows.
  relogio.set(QDateTime(QDate(2026, 3, 21), QTime(0, 0, 1)));
  docs()->DBGrid2->viewport()->update();
  EXPECT_EQ(corValidade(0), staff::CorVencido);
}

TEST_F(Validades, the_legend_under_the_list_tells_the_colours) {
  // The legend has two labels. This one is a member of the page, and the other is found by its
  // object name.
  const QLabel* vencido = docs()->lbLegenda;
  const QLabel* aVencer = docs()->findChild<QLabel*>(QStringLiteral("lbLegendaAVencer"));
  ASSERT_NE(aVencer, nullptr);
  EXPECT_EQ(vencido->text(), QStringLiteral("Vencido"));
  EXPECT_EQ(aVencer->text(), QStringLiteral("Vence em até 30 dias"));
  EXPECT_TRUE(vencido->isVisible() && aVencer->isVisible());
  EXPECT_GT(vencido->y(), docs()->DBGrid2->geometry().bottom()) << "under the list";
}

// Three rounds on one document: a day saved with the button, another given up with "Cancelar", and
// an emptied box saved with Enter.
TEST_F(Validades, alterar_validade_sets_and_clears_the_day) {
  const int id = documento(maria, QStringLiteral("CNH"));
  pesquisar(QString());
  alterarValidade(0, [](staff::TfrmValidade* f) {
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Alterar Validade"));
    EXPECT_EQ(f->EditValidade->date(), QDate()) << "none yet";
    digitaData(f->EditValidade, QStringLiteral("01042026"));
    QTest::mouseClick(f->btSalvar, Qt::LeftButton);
  });
  EXPECT_EQ(validade(id).toDate(), QDate(2026, 4, 1));
  // No search comes in between, so the page itself has to bring the list up to date after the
  // save.
  EXPECT_EQ(corValidade(0), staff::CorAVencer) << "the list shows it at once";

  alterarValidade(0, [](staff::TfrmValidade* f) {
    EXPECT_EQ(f->EditValidade->date(), QDate(2026, 4, 1)) << "the stored day offered";
    digitaData(f->EditValidade, QStringLiteral("01052026"));
    QTest::mouseClick(f->btCancelar, Qt::LeftButton);
  });
  EXPECT_EQ(validade(id).toDate(), QDate(2026, 4, 1)) << "Cancelar changes nothing";

  alterarValidade(0, [](staff::TfrmValidade* f) {
    digitaData(f->EditValidade, QString());
    QTest::keyClick(f->EditValidade, Qt::Key_Return);
  });
  EXPECT_TRUE(validade(id).isNull()) << "an empty box: the document does not expire";
  EXPECT_TRUE(avisos().isEmpty()) << avisos().join(QLatin1Char('|')).toStdString();
}

TEST_F(Validades, alterar_validade_that_fails_keeps_the_dialog_and_the_day_typed) {
  const int id = documento(maria, QStringLiteral("CNH"));
  pesquisar(QString());
  bool aberto = false;
  QDate digitada;
  alterarValidade(0, [&](staff::TfrmValidade* f) {
    digitaData(f->EditValidade, QStringLiteral("01042026"));
    // Renaming the column makes the update fail on the server while the session itself stays good,
    // so the second attempt can succeed.
    sql(QStringLiteral("alter table docs rename column validade to validade_fora"));
    QTest::mouseClick(f->btSalvar, Qt::LeftButton);
    // Noted inside the step, because the dialog is closed by the time the checks after it run.
    aberto = f->isVisible();
    digitada = f->EditValidade->date();
    sql(QStringLiteral("alter table docs rename column validade_fora to validade"));
    QTest::mouseClick(f->btSalvar, Qt::LeftButton);  // the server well again
  });
  EXPECT_TRUE(aberto) << "a failed write leaves the dialog open";
  EXPECT_EQ(digitada, QDate(2026, 4, 1)) << "with the day typed";
  // One error for the failed save and nothing more. The second save went through in silence.
  ASSERT_EQ(dialogos.tipos(), std::vector<Kind>{Kind::Error});
  EXPECT_EQ(validade(id).toDate(), QDate(2026, 4, 1));
}

TEST_F(Validades, alterar_validade_on_an_empty_list_says_so) {
  pesquisar(QString());
  // With no row there is nothing to change, so a notice takes the place of the dialog.
  alterarValidade(-1, nullptr);
  EXPECT_EQ(avisos(), QStringList{kNenhum});
}

// Each write of the page by a consult-only user: refused with "Sem Acesso.", nothing stored; by
// a user who may change the record, done.
struct Gate {
  const char* name;
  // The rights the user is left with, in place of everything granted in SetUp.
  QStringList acoes;
  bool permitido;
};
void PrintTo(const Gate& c, std::ostream* os) { *os << c.name; }

class PortaoDocs : public Validades, public ::testing::WithParamInterface<Gate> {};

TEST_P(PortaoDocs, anexar_is_gated_by_alterar) {
  const Gate& c = GetParam();
  inserir(QStringLiteral("tipo_docs"), QStringLiteral("RG"));
  clicar(docs()->btNovoDoc);
  test::typeText(docs()->EditCorredor, QStringLiteral("9"));
  // Taken away only after the panel was opened and filled in, so the check has to happen when
  // "Anexar" is pressed.
  semDireito(c.acoes);
  if (c.permitido) {
    anexar(QStringLiteral("RG"), arquivo(QStringLiteral("rg.pdf"), pdf(700)));
    EXPECT_EQ(documentos(), 1);
    EXPECT_TRUE(textosMensagens().isEmpty());
  } else {
    // Clicked directly, since the helper would wait for a registry that must not open.
    clicar(docs()->btAnexar);  // no type registry, no file dialog
    EXPECT_EQ(textosMensagens(), QStringList{test::kSemAcesso});
    EXPECT_TRUE(dialogos.arquivos.empty());
    EXPECT_EQ(documentos(), 0);
    EXPECT_EQ(docs()->EditCorredor->text(), QStringLiteral("9")) << "what was typed stays";
  }
}

// The same pair of users as for the attach. A refusal has to come before the dialog opens, so no
// day can be typed in vain.
TEST_P(PortaoDocs, alterar_validade_is_gated_by_alterar) {
  const Gate& c = GetParam();
  const int id = documento(maria, QStringLiteral("RG"));
  pesquisar(QString());
  semDireito(c.acoes);
  if (c.permitido) {
    alterarValidade(0, [](staff::TfrmValidade* f) {
      digitaData(f->EditValidade, QStringLiteral("10102030"));
      QTest::mouseClick(f->btSalvar, Qt::LeftButton);
    });
    EXPECT_EQ(validade(id).toDate(), QDate(2030, 10, 10));
  } else {
    alterarValidade(0, nullptr);
    EXPECT_EQ(textosMensagens(), QStringList{test::kSemAcesso});
    EXPECT_TRUE(validade(id).isNull());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Direitos, PortaoDocs,
    ::testing::Values(Gate{"consult_only_refused", {QStringLiteral("abrir"), QStringLiteral("consulta")}, false},
                      Gate{"alterar_allowed", {QStringLiteral("abrir"), QStringLiteral("alterar")}, true}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(Validades, the_header_line_names_the_servant) {
  EXPECT_EQ(docs()->lbServidor->toolTip(), QStringLiteral("Servidor: %1 - MARIA DA SILVA").arg(maria));
  EXPECT_EQ(docs()->lbServidor->text(), docs()->lbServidor->toolTip()) << "a short name shows whole";
  EXPECT_TRUE(docs()->lbServidor->isVisible());
  // At 95 characters the name cannot fit in the line, so the shortening has to take place.
  const QString longo = QStringLiteral("JOSÉ ") + QString(90, QLatin1Char('X'));
  const int outro = servidor(longo);
  // The other servant is loaded from the first page, and coming back to the documents has to show
  // the new name.
  clicar(frm->btDadosInicial);
  carregar(outro);
  clicar(frm->btDocumentos);
  ASSERT_EQ(frm->PageControl->currentWidget(), frm->TabDocs);
  EXPECT_EQ(docs()->lbServidor->toolTip(), QStringLiteral("Servidor: %1 - %2").arg(outro).arg(longo));
  EXPECT_TRUE(docs()->lbServidor->text().endsWith(QChar(0x2026))) << "a long name is cut, whole in the tooltip";
  // Measured in the label's own font: the shortened text, ellipsis included, has to fit the width
  // it was given.
  EXPECT_LE(docs()->lbServidor->fontMetrics().horizontalAdvance(docs()->lbServidor->text()), docs()->lbServidor->width());
}

// "Exportar" of the list, behind the right "relatorio" of the staff screen.
TEST_P(PortaoDocs, the_lists_export_is_gated_by_relatorio) {
  const Gate& c = GetParam();
  documento(maria, QStringLiteral("CERTIDÃO (NASCIMENTO)"));
  documento(maria, QStringLiteral("ALVARÁ"));
  sql(QStringLiteral("update docs set validade = '2027-03-31' where nome = 'ALVARÁ'"));
  pesquisar(QString());
  QStringList acoes = c.acoes;
  // The right "alterar" does not open the export by itself, so the allowed user gets "relatorio"
  // in addition.
  if (c.permitido) acoes << QStringLiteral("relatorio");
  semDireito(acoes);
  const QString destino = pasta.filePath(QStringLiteral("docs.csv"));
  // Prepared only for the allowed user. The refused one must not reach a dialog at all.
  if (c.permitido) dialogos.answerFile(destino);
  acionar(docs()->mnExportarLista, 0);
  if (c.permitido) {
    EXPECT_TRUE(textosMensagens().isEmpty());
    ASSERT_TRUE(QFileInfo::exists(destino));
    // "Validade", drawn from beside the list, is written as the grid shows it.
    const std::vector<QStringList> linhas = test::csvRows(destino);
    // The line of titles and one line for each of the two documents.
    ASSERT_EQ(linhas.size(), 3u);
    // The columns are found by their titles, so the test does not depend on their order in the
    // file.
    const qsizetype nome = linhas[0].indexOf(QStringLiteral("Nome")), validade = linhas[0].indexOf(QStringLiteral("Validade"));
    ASSERT_GE(validade, 0);
    QStringList vistos;
    for (size_t r = 1; r < linhas.size(); ++r) vistos << linhas[r].value(nome) + QStringLiteral(" ") + linhas[r].value(validade);
    // Sorted, so that the order of the rows plays no part. The document without a validity keeps
    // the joining space at its end, with an empty cell behind it.
    vistos.sort();
    EXPECT_EQ(vistos, (QStringList{QStringLiteral("ALVARÁ 31/03/2027"), QStringLiteral("CERTIDÃO (NASCIMENTO) ")}));
  } else {
    EXPECT_EQ(textosMensagens(), QStringList{test::kSemAcesso});
    EXPECT_TRUE(dialogos.arquivos.empty()) << "no save dialog";
    EXPECT_FALSE(QFileInfo::exists(destino));
  }
}

// ---- A server lost ------------------------------------------------------------------------------------

class DocumentosNaRede : public Documentos {
 protected:
  // The whole screen works through the proxy, which can then cut the line at a chosen statement.
  bool viaProxy() const override { return true; }
};

TEST_F(DocumentosNaRede, the_server_lost_during_an_attach_stores_nothing) {
  inserir(QStringLiteral("tipo_docs"), QStringLiteral("RG"));
  // The line is cut once the insert has gone through, so the page cannot know from an answer
  // whether the document was stored. Nothing may remain, because the transaction was never
  // committed.
  proxy->on("insert into", test::TcpProxy::Action::CutAfter);
  anexar(QStringLiteral("RG"), arquivo(QStringLiteral("rg.pdf"), pdf(1 << 20)));
  ASSERT_TRUE(proxy->triggered());
  ASSERT_EQ(dialogos.tipos(), (std::vector<Kind>{Kind::OpenFile, Kind::Error})) << "the general error report";
  EXPECT_EQ(documentos(), 0) << "nothing stored half";
  EXPECT_EQ(frm->PageControl->currentWidget(), frm->TabDocs) << "the screen stays on the page";
}

}  // namespace
