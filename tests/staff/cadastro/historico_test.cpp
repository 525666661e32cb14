// The tab "Histórico" of the staff record screen as a clerk uses it against a real database: the
// notes of the servant shown, the bar's button, the list and its context menu, the note panel
// with its three modes and what "X" writes in each, a write that fails, and the note cell drawn
// inside its cell whatever the note holds.
#include "staff/servidor_fixture.h"

#include "platform/db/dataset.h"
#include "platform/ui/binding.h"
#include "platform/ui/datasetmodel.h"
#include "platform/ui/tabpages.h"
#include "staff/cadastro/UservidorHistorico.h"
#include "staff/cadastro/UservidorHistoricoRegras.h"
#include "staff/cadastro/UservidorNota.h"
#include "staff/cadastro/UservidorLogin.h"
#include "support/modal_helper.h"
#include "support/widget_input.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFrame>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

namespace {

using namespace velorin;
using db::Param;
using test::ServidorTest;

// ---- The note in its cell ------------------------------------------------------------------------

TEST(NotaNaLista, a_note_breaks_at_words_and_typed_line_breaks_and_only_what_shows_is_laid_out) {
  // The font size is set in pixels and the cell is built from its metrics, three line heights plus
  // kFolgaNota, so the expected three lines hold whatever height the font reports. It also pins
  // that kFolgaNota is room left free below the text and not room for a line.
  QFont fonte(QStringLiteral("DejaVu Sans"));
  fonte.setPixelSize(12);
  const QFontMetrics fm(fonte);
  const QSize celula(200, 3 * fm.height() + staff::kFolgaNota);
  QString longa;
  // Words are added until the text reaches 10,000 characters, so it ends with a whole word and its
  // space. The numbers make the words differ, so a line taken from the wrong place would fail the
  // prefix check below.
  for (int i = 0; longa.size() < 10000; ++i) longa += QStringLiteral("palavra%1 ").arg(i);
  const QStringList linhas = staff::LinhasDaNota(longa, fonte, celula);
  ASSERT_EQ(linhas.size(), 3) << "the lines of the cell, not the whole note";
  QString visto;
  // A broken line keeps the space it was broken after, which is why the pieces joined again must
  // be an exact beginning of the note. The width is measured without that space, since it may hang
  // past the cell's edge unseen.
  for (const QString& l : linhas) {
    EXPECT_TRUE(l.endsWith(QLatin1Char(' '))) << "broken after a word: " << l.toStdString();
    EXPECT_LE(fm.horizontalAdvance(l.trimmed()), celula.width()) << l.toStdString();
    visto += l;
  }
  EXPECT_TRUE(longa.startsWith(visto));

  // The text uses CR LF, LF and a lone CR, and each must count as one break: four lines, where CR
  // LF taken as two would give five. Ten line heights of room keep the cell from cutting the
  // result. One break character stays at the end of a broken line, hence chopped(1); the last line
  // has none.
  const QStringList quebras =
      staff::LinhasDaNota(QStringLiteral("um\r\ndois\ntrês\rquatro"), fonte, QSize(200, 10 * fm.height()));
  ASSERT_EQ(quebras.size(), 4);
  EXPECT_EQ(quebras[0].chopped(1), QStringLiteral("um"));
  EXPECT_EQ(quebras[3], QStringLiteral("quatro"));
}

// ---- The tab on the screen ----------------------------------------------------------------------

class Historico : public ServidorTest {
 public:
  // A skip or a fatal failure in the base SetUp returns only from that function, so it is checked
  // here before anything touches the database. The rights and both servants are in place before
  // the screen is opened.
  void SetUp() override {
    ServidorTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    conceder();
    servidorA = servidor(QStringLiteral("JUREMA BASTOS"));
    servidorB = servidor(QStringLiteral("OUTRO SERVIDOR"));
    abrir();
  }

  staff::TAbaHistorico* aba() const { return cad()->TabHistorico; }
  ui::DatasetGrid* lista() const { return aba()->DBGrid3; }
  QString modo() const { return aba()->lbModo->text(); }
  // isVisible() also needs the parents shown, so a true answer means that the tab itself is the
  // one on display. A false one while another page is open says nothing about the panel, which is
  // why the tests go back to the tab before they ask.
  bool painelVisivel() const { return aba()->PNotificacao->isVisible(); }

  // A note stored directly; its number.
  int nota(int servidor, const QString& texto, const QString& data = QStringLiteral("2025-05-20"),
           const QString& hora = QStringLiteral("09:15:00")) {
    // Goes straight to the database, past the screen and its rights, so a list already loaded
    // doesn't show the note until it is read again. The date and time travel as text and are cast
    // by the server, and "returning codigo" gives the new number in the same statement.
    return scalar(QStringLiteral("insert into servidor_historico (idserv, texto, data, hora) "
                                 "values (:s, :t, cast(:d as date), cast(:h as time)) returning codigo"),
                  {{"s", Param::integer(servidor)}, {"t", Param::text(texto)}, {"d", Param::text(data)},
                   {"h", Param::text(hora)}})
        .toInt();
  }
  // A stored note's column as the server writes it.
  QString gravada(int codigo, const char* coluna) {
    // A column name can't be a bound parameter, so it is put into the statement, and callers pass
    // literals from this file. The cast to text lets a number, a date and a time be compared as
    // strings, for example "2024-12-31".
    return scalar(QStringLiteral("select %1::text from servidor_historico where codigo=:c").arg(QLatin1String(coluna)),
                  {{"c", Param::integer(codigo)}})
        .toString();
  }
  int notas() { return scalar(QStringLiteral("select count(*) from servidor_historico")).toInt(); }

  // Loads the servant and clicks the tab "Histórico".
  void abrirHistorico(int servidor) {
    // The servant has to be loaded first: with a record not yet stored, the click on the tab ends
    // on TabLogin. The assertion stops this helper and not the calling test, which goes on with
    // its own checks.
    carregar(servidor);
    mostrarAba(lista());
    ASSERT_EQ(cad()->PageDados->currentWidget(), aba());
  }
  // The list's texts of a column, row by row, as the grid shows them.
  QStringList coluna(int c) const {
    // Reads the model's display text, so dates and times come formatted as the clerk sees them,
    // while gravada() gives the server's form. Comparing the two tells a note stored from a note
    // merely shown.
    QStringList out;
    const QAbstractItemModel* m = lista()->model();
    for (int r = 0; r < m->rowCount(); ++r) out << m->data(m->index(r, c)).toString();
    return out;
  }
  // Column 1 is the note's text. A row that doesn't exist gives an empty rectangle, so on an empty
  // list the click still goes to the viewport but meets no note.
  QPoint centro(int linha) const { return lista()->visualRect(lista()->model()->index(linha, 1)).center(); }
  void selecionar(int linha) { QTest::mouseClick(lista()->viewport(), Qt::LeftButton, {}, centro(linha)); }
  // The plain click comes first so that the row is already the current one when the double click
  // arrives.
  void duploClique(int linha) {
    selecionar(linha);
    QTest::mouseDClick(lista()->viewport(), Qt::LeftButton, {}, centro(linha));
  }
  // A right click on the row, then the menu entry picked with the mouse.
  void menu(int linha, const QString& entrada) {
    // The right click moves the selection as a real one would, but a simulated click brings no
    // context menu event with it; that event is sent separately below. The menu then runs its own
    // event loop inside sendEvent, so the entry has to be picked from a timer started beforehand.
    QTest::mouseClick(lista()->viewport(), Qt::RightButton, {}, centro(linha));
    bool escolhido = false;
    QTimer espera;
    espera.setInterval(20);
    QObject::connect(&espera, &QTimer::timeout, [&] {
      auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!m) return;
      // Stopped before the entry is clicked, because the entry's action may run an event loop of
      // its own, such as the delete question, and a further tick there would look for a menu
      // again.
      espera.stop();
      for (QAction* a : m->actions())
        if (a->text() == entrada) {
          QTest::mouseClick(m, Qt::LeftButton, {}, m->actionGeometry(a).center());
          escolhido = true;
        }
      // With no such entry the menu must still be closed, or its loop would not end and the test
      // would hang instead of failing at the check below.
      if (!escolhido) m->close();
    });
    espera.start();
    QContextMenuEvent e(QContextMenuEvent::Mouse, centro(linha), lista()->viewport()->mapToGlobal(centro(linha)));
    QApplication::sendEvent(lista()->viewport(), &e);
    EXPECT_TRUE(escolhido) << "no entry " << entrada.toStdString();
  }
  // The text goes in at the cursor and replaces nothing. On a note just opened for editing it
  // lands in front: "Texto a não perder: " typed over "Será apagada lá fora" gives the two in that
  // order. Tests that want it elsewhere move the cursor or empty the box first.
  void digitarNota(const QString& texto) {
    // The box is the window's focus: it has the keyboard whenever the window is active, which
    // after a menu the offscreen platform may leave to later or never tell.
    ASSERT_EQ(aba()->MemoNota->window()->focusWidget(), aba()->MemoNota) << "the text box takes the focus";
    test::typeText(aba()->MemoNota, texto);
  }
  // Emptied from the keyboard, as a clerk would do it. The assertion matters because an empty box
  // makes "X" write nothing, so leftover text would turn the test into another case.
  void limparNota() {
    aba()->MemoNota->selectAll();
    QTest::keyClick(aba()->MemoNota, Qt::Key_Delete);
    ASSERT_TRUE(aba()->MemoNota->toPlainText().isEmpty());
  }
  void fechar() { clicar(aba()->btFecharNota); }

  int servidorA = 0;
  int servidorB = 0;
};

TEST_F(Historico, lists_the_servants_notes_with_its_columns_bar_menu_and_hidden_panel) {
  // The other servant's note is stored between the two of this one, so a list that ignored the
  // servant would show three rows with the stranger in the middle.
  const int n1 = nota(servidorA, QStringLiteral("Entregou atestado médico"), QStringLiteral("2025-03-04"),
                      QStringLiteral("08:05:09"));
  nota(servidorB, QStringLiteral("Nota de outro servidor"));
  const int n2 = nota(servidorA, QStringLiteral("Pediu férias"));
  abrirHistorico(servidorA);

  EXPECT_EQ(coluna(0), (QStringList{QString::number(n1), QString::number(n2)}));
  EXPECT_EQ(coluna(1), (QStringList{QStringLiteral("Entregou atestado médico"), QStringLiteral("Pediu férias")}));
  // Stored as 2025-03-04 and shown as 04/03/2025, day first; the hour keeps its leading zeros and
  // its seconds.
  EXPECT_EQ(coluna(2).value(0), QStringLiteral("04/03/2025"));
  EXPECT_EQ(coluna(3).value(0), QStringLiteral("08:05:09"));
  const QStringList titulos{QStringLiteral("Número"), QStringLiteral("Notificação"), QStringLiteral("Data"),
                            QStringLiteral("Hora")};
  const int larguras[] = {64, 450, 80, 64};
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(lista()->model()->headerData(c, Qt::Horizontal).toString(), titulos[c]);
    EXPECT_EQ(lista()->columnWidth(c), larguras[c]) << titulos[c].toStdString();
  }
  EXPECT_EQ(lista()->selectionBehavior(), QAbstractItemView::SelectRows);
  // The hint shows over the rows, where the clerk points.
  QHelpEvent dica(QEvent::ToolTip, centro(0), lista()->viewport()->mapToGlobal(centro(0)));
  QApplication::sendEvent(lista()->viewport(), &dica);
  EXPECT_TRUE(test::waitFor([] { return QToolTip::isVisible(); }));
  EXPECT_EQ(QToolTip::text(), QStringLiteral("Dê um Duplo Clique Para Visualizar Notificação"));
  // The tooltip is shared by the whole application, so it is taken down before it can be mistaken
  // for one of a later check.
  QToolTip::hideText();

  EXPECT_TRUE(aba()->PBarra->isVisible());
  EXPECT_LT(aba()->PBarra->height(), 30) << "a thin bar";
  EXPECT_EQ(aba()->btNovaNota->toolTip(), QStringLiteral("Nova Notificação"));
  EXPECT_GE(aba()->btNovaNota->geometry().right(), aba()->PBarra->width() - 6) << "at the bar's right end";

  QStringList entradas;
  // A separator is written as "-" so that one comparison covers the entries, their order and the
  // line between them.
  for (QAction* a : lista()->actions()) entradas << (a->isSeparator() ? QStringLiteral("-") : a->text());
  EXPECT_EQ(entradas, (QStringList{QStringLiteral("Editar Texto"), QStringLiteral("-"), QStringLiteral("Excluir Texto")}));
  // Under this policy Qt builds the menu from the widget's own actions, which is what the menu()
  // helper relies on.
  EXPECT_EQ(lista()->contextMenuPolicy(), Qt::ActionsContextMenu);

  EXPECT_FALSE(painelVisivel());
  EXPECT_TRUE(modo().isEmpty());
  EXPECT_TRUE(avisos().isEmpty());
}

TEST_F(Historico, a_record_not_stored_shows_dados_login_instead_and_another_servants_notes_are_read_again) {
  nota(servidorA, QStringLiteral("Nota de A"));
  nota(servidorB, QStringLiteral("Nota de B"));
  clicar(cad()->btNovo);
  mostrarAba(lista());
  EXPECT_EQ(cad()->PageDados->currentWidget(), cad()->TabLogin);
  EXPECT_TRUE(avisos().isEmpty());

  abrirHistorico(servidorA);
  EXPECT_EQ(coluna(1), QStringList{QStringLiteral("Nota de A")});
  abrirHistorico(servidorB);
  EXPECT_EQ(coluna(1), QStringList{QStringLiteral("Nota de B")});
  // Stored after the list was filled, so it can appear only if leaving the tab and coming back
  // runs the query again. The steps before it load different servants and would pass even if the
  // notes were read just once per servant.
  nota(servidorB, QStringLiteral("Escrita em outra estação"));
  mostrarAba(cad()->DBEditRG);
  mostrarAba(lista());
  EXPECT_EQ(coluna(1), (QStringList{QStringLiteral("Nota de B"), QStringLiteral("Escrita em outra estação")}))
      << "read each time the tab is shown";
}

TEST_F(Historico, a_new_note_is_listed_after_x_with_the_time_of_day_and_the_servant) {
  nota(servidorA, QStringLiteral("Anterior"));
  abrirHistorico(servidorA);
  clicar(aba()->btNovaNota);
  ASSERT_TRUE(painelVisivel());
  EXPECT_EQ(aba()->PNotificacao->geometry(), QRect(104, 33, 456, 112));
  EXPECT_EQ(modo(), QStringLiteral("Novo"));
  EXPECT_TRUE(aba()->MemoNota->toPlainText().isEmpty());
  // A single border, the terracotta title bar with its caption, the mode label small, bold and
  // blue at its left, a flat "X" at its right.
  EXPECT_EQ(aba()->PNotificacao->frameShape(), QFrame::Box);
  EXPECT_EQ(aba()->PNotificacao->lineWidth(), 1);
  QStringList legendas;
  for (QLabel* l : aba()->PNotificacao->findChildren<QLabel*>()) legendas << l->text();
  EXPECT_TRUE(legendas.contains(QStringLiteral("Notificação")));
  EXPECT_TRUE(aba()->lbModo->font().bold());
  EXPECT_EQ(aba()->lbModo->palette().color(QPalette::WindowText), QColor(0, 0, 255));
  const QPoint modoNoPainel = aba()->lbModo->mapTo(aba()->PNotificacao, QPoint(0, 0));
  const QPoint xNoPainel = aba()->btFecharNota->mapTo(aba()->PNotificacao, QPoint(0, 0));
  // The panel is 456 pixels wide, so the mode label must begin within 10 pixels of the left edge
  // and the "X" must end past pixel 446. Both positions are mapped to the panel because the
  // widgets may sit inside the title bar.
  EXPECT_LT(modoNoPainel.x(), 10);
  EXPECT_GT(xNoPainel.x() + aba()->btFecharNota->width(), 456 - 10);
  EXPECT_EQ(aba()->btFecharNota->text(), QStringLiteral("X"));
  EXPECT_TRUE(aba()->btFecharNota->autoRaise());
  EXPECT_GT(aba()->MemoNota->mapTo(aba()->PNotificacao, QPoint(0, 0)).y(), modoNoPainel.y()) << "under the title bar";
  // Accents, a dash, guillemets and an emoji beyond 16 bits check that the text passes unchanged
  // through the box, the parameter and the column.
  digitarNota(QStringLiteral("Ligou às 14h pedindo férias — «urgente» 😀"));
  // Return must put a line break in the note, not close the panel; it is stored as a single LF.
  QTest::keyClick(aba()->MemoNota, Qt::Key_Return);
  test::typeText(aba()->MemoNota, QStringLiteral("segunda linha"));
  fechar();

  EXPECT_FALSE(painelVisivel());
  EXPECT_TRUE(modo().isEmpty());
  // The newest note is found by the highest number, because the screen doesn't tell the test which
  // one it stored.
  const int codigo = scalar(QStringLiteral("select max(codigo) from servidor_historico")).toInt();
  EXPECT_EQ(gravada(codigo, "texto"), QStringLiteral("Ligou às 14h pedindo férias — «urgente» 😀\nsegunda linha"));
  EXPECT_EQ(gravada(codigo, "idserv"), QString::number(servidorA));
  EXPECT_EQ(gravada(codigo, "hora"), QStringLiteral("14:35:07")) << "the workstation's time of day";
  EXPECT_EQ(gravada(codigo, "data"), scalar(QStringLiteral("select current_date::text")).toString())
      << "the database's own date: the client does not write it";
  // Listed at once, selected, without reading the notes again.
  ASSERT_EQ(coluna(0), (QStringList{coluna(0).value(0), QString::number(codigo)}));
  EXPECT_EQ(coluna(3).value(1), QStringLiteral("14:35:07"));
  // The earlier note holds row 0, so a current row of 1 shows that the selection moved to the new
  // note.
  EXPECT_EQ(lista()->currentIndex().row(), 1);
  EXPECT_TRUE(avisos().isEmpty());
}

// A note keeps its line breaks; a pasted NUL, which would cut it where it is stored, does not.
TEST_F(Historico, a_pasted_note_keeps_its_lines_and_drops_a_nul) {
  abrirHistorico(servidorA);
  clicar(aba()->btNovaNota);
  const QString colada = QStringLiteral("ANTES") + QChar(0) + QStringLiteral("DEPOIS\r\nsegunda linha");
  QApplication::clipboard()->setText(colada);
  // A precondition: if the clipboard itself dropped the NUL or changed the line break, the paste
  // below would prove nothing about the note.
  ASSERT_EQ(QApplication::clipboard()->text(), colada);
  aba()->MemoNota->setFocus();
  QTest::keyClick(aba()->MemoNota, Qt::Key_V, Qt::ControlModifier);
  fechar();
  const int codigo = scalar(QStringLiteral("select max(codigo) from servidor_historico")).toInt();
  // The characters on both sides of the NUL survive and are joined, and CR LF becomes LF.
  EXPECT_EQ(gravada(codigo, "texto"), QStringLiteral("ANTESDEPOIS\nsegunda linha"));
  EXPECT_TRUE(avisos().isEmpty());
}

TEST_F(Historico, x_with_an_empty_box_writes_nothing_in_either_mode_and_keeps_the_mode) {
  const int n = nota(servidorA, QStringLiteral("Texto guardado"));
  abrirHistorico(servidorA);

  clicar(aba()->btNovaNota);
  fechar();
  EXPECT_FALSE(painelVisivel());
  EXPECT_EQ(notas(), 1);
  // A write that succeeds clears the mode label, but an "X" that writes nothing hides the panel
  // and leaves the label as it was. The edit below therefore starts with "Novo" still set and must
  // replace it.
  EXPECT_EQ(modo(), QStringLiteral("Novo"));

  menu(0, QStringLiteral("Editar Texto"));
  ASSERT_EQ(modo(), QStringLiteral("Editar"));
  ASSERT_FALSE(lista()->isEnabled());
  limparNota();
  fechar();
  EXPECT_FALSE(painelVisivel());
  EXPECT_EQ(gravada(n, "texto"), QStringLiteral("Texto guardado"));
  EXPECT_EQ(modo(), QStringLiteral("Editar"));
  EXPECT_TRUE(lista()->isEnabled()) << "the list is usable again";
  EXPECT_TRUE(avisos().isEmpty());
}

TEST_F(Historico, editar_and_excluir_on_an_empty_list_do_nothing) {
  // This note belongs to someone else, so the list is empty while the table is not: a count still
  // at 1 shows that the delete didn't reach a row the clerk can't see.
  nota(servidorB, QStringLiteral("De outro servidor"));
  abrirHistorico(servidorA);
  ASSERT_EQ(lista()->model()->rowCount(), 0);
  // The actions are triggered directly because there is no row for a right click.
  aba()->EditarTexto->trigger();
  EXPECT_FALSE(painelVisivel());
  EXPECT_TRUE(lista()->isEnabled());
  EXPECT_TRUE(modo().isEmpty());
  aba()->ExcluirTexto->trigger();
  duploClique(0);
  EXPECT_FALSE(painelVisivel()) << "nothing to show";
  EXPECT_EQ(notas(), 1);
  EXPECT_TRUE(avisos().isEmpty());
}

TEST_F(Historico, a_note_shown_by_double_click_and_changed_is_not_written) {
  // Thirty lines are far more than the 112-pixel panel can show, while the second note has two, so
  // the same box is seen both with and without its scroll bar.
  QStringList linhas;
  for (int i = 1; i <= 30; ++i) linhas << QStringLiteral("linha %1").arg(i);
  nota(servidorA, linhas.join(QLatin1Char('\n')));
  const int n = nota(servidorA, QStringLiteral("Segunda nota\ncom duas linhas"));
  abrirHistorico(servidorA);
  // The text box scrolls when the note needs it, and only then.
  duploClique(0);
  ASSERT_TRUE(painelVisivel());
  EXPECT_EQ(aba()->MemoNota->toPlainText(), linhas.join(QLatin1Char('\n')));
  // The scroll bar appears or goes once the layout has been worked out, which may be after the
  // text is set, so its state is waited for.
  EXPECT_TRUE(test::waitFor([&] { return aba()->MemoNota->verticalScrollBar()->isVisible(); }));
  EXPECT_EQ(aba()->MemoNota->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  fechar();
  duploClique(1);
  ASSERT_TRUE(painelVisivel());
  EXPECT_EQ(modo(), QStringLiteral("Visualizando Texto"));
  EXPECT_EQ(aba()->MemoNota->toPlainText(), QStringLiteral("Segunda nota\ncom duas linhas"));
  EXPECT_TRUE(test::waitFor([&] { return !aba()->MemoNota->verticalScrollBar()->isVisible(); }));
  EXPECT_TRUE(lista()->isEnabled());
  // With VELORIN_SHOTS naming a folder, a picture of the screen is saved there; without it the
  // test runs the same.
  const QString fotos = qEnvironmentVariable("VELORIN_SHOTS");
  if (!fotos.isEmpty()) frm->grab().save(fotos + QStringLiteral("/historico-visualizar.png"));
  // The box takes typing even in this mode. What protects the note is the decision at "X", which
  // for "Visualizando Texto" is to write nothing even when the text has changed.
  digitarNota(QStringLiteral(" mudada"));
  fechar();
  EXPECT_FALSE(painelVisivel());
  EXPECT_EQ(gravada(n, "texto"), QStringLiteral("Segunda nota\ncom duas linhas"));
  EXPECT_EQ(coluna(1).value(1), QStringLiteral("Segunda nota\ncom duas linhas"));
  EXPECT_EQ(notas(), 2);
}

TEST_F(Historico, an_edited_note_keeps_its_date_and_time_and_shows_at_once) {
  const int n1 = nota(servidorA, QStringLiteral("Primeira"));
  // The last day of a year and a late hour differ from the helper's defaults and from the time a
  // new note receives, so an edit that stamped the note afresh would be noticed.
  const int n2 = nota(servidorA, QStringLiteral("Segunda"), QStringLiteral("2024-12-31"), QStringLiteral("23:59:58"));
  abrirHistorico(servidorA);
  menu(1, QStringLiteral("Editar Texto"));
  ASSERT_TRUE(painelVisivel());
  EXPECT_EQ(aba()->PNotificacao->geometry(), QRect(104, 33, 456, 112));
  EXPECT_EQ(modo(), QStringLiteral("Editar"));
  EXPECT_EQ(aba()->MemoNota->toPlainText(), QStringLiteral("Segunda"));
  EXPECT_FALSE(lista()->isEnabled()) << "the selection cannot move while the note is edited";
  const QString fotos = qEnvironmentVariable("VELORIN_SHOTS");
  if (!fotos.isEmpty()) frm->grab().save(fotos + QStringLiteral("/historico-editar.png"));
  // Moves to the end of the text, so that what is typed follows "Segunda" instead of preceding it.
  QTest::keyClick(aba()->MemoNota, Qt::Key_End, Qt::ControlModifier);
  digitarNota(QStringLiteral(", corrigida"));
  fechar();

  EXPECT_FALSE(painelVisivel());
  EXPECT_TRUE(modo().isEmpty());
  EXPECT_TRUE(lista()->isEnabled());
  EXPECT_EQ(gravada(n2, "texto"), QStringLiteral("Segunda, corrigida"));
  EXPECT_EQ(gravada(n2, "data"), QStringLiteral("2024-12-31"));
  EXPECT_EQ(gravada(n2, "hora"), QStringLiteral("23:59:58"));
  EXPECT_EQ(gravada(n1, "texto"), QStringLiteral("Primeira"));
  EXPECT_EQ(coluna(1), (QStringList{QStringLiteral("Primeira"), QStringLiteral("Segunda, corrigida")}));
}

TEST_F(Historico, an_edit_goes_to_its_note_after_the_tab_is_shown_again) {
  // The second note is the one edited, because reading the list again could put the selection back
  // on the first row; the edit would then overwrite "Primeira".
  const int n1 = nota(servidorA, QStringLiteral("Primeira"));
  const int n2 = nota(servidorA, QStringLiteral("Segunda"));
  abrirHistorico(servidorA);
  menu(1, QStringLiteral("Editar Texto"));
  // The clerk looks at another tab meanwhile: the notes are read again on the way back.
  mostrarAba(cad()->DBEditRG);
  mostrarAba(lista());
  ASSERT_TRUE(painelVisivel());
  EXPECT_EQ(lista()->currentIndex().row(), 1);
  // A click in the top left corner puts the cursor before the first letter, so "Nova " goes in
  // front whatever position the box held.
  QTest::mouseClick(aba()->MemoNota->viewport(), Qt::LeftButton, {}, QPoint(2, 2));
  digitarNota(QStringLiteral("Nova "));
  fechar();
  EXPECT_EQ(gravada(n2, "texto"), QStringLiteral("Nova Segunda"));
  EXPECT_EQ(gravada(n1, "texto"), QStringLiteral("Primeira"));
}

// ---- The rights of the notes --------------------------------------------------------------------

// Writing and editing a note take "alterar", deleting one "excluir" and the question every
// delete asks (Não unless Sim is chosen): by a user who lacks the right, "Sem Acesso." and
// nothing stored; by one who holds it, the note written or deleted.
struct PortaoNota {
  const char* name;
  QStringList direitos;
  // Compared as text in the test body, where a value other than "novo" or "editar" is handled as a
  // delete.
  const char* acao;       // "novo", "editar", "excluir"
  // Set by hand in the table, not worked out from direitos, so the two have to agree when a case
  // is added.
  bool permitido;
  // Read only when the delete is permitted; the other cases leave it false.
  bool sim = false;       // the answer to the delete question
};
// Lets a failing case be reported by its name instead of by the raw bytes of the structure.
void PrintTo(const PortaoNota& c, std::ostream* os) { *os << c.name; }

const QStringList kConsulta{QStringLiteral("abrir"), QStringLiteral("consulta")};
// Holds "alterar" without "excluir", and the list below the reverse, so a refused case usually
// holds the other right and shows that one doesn't stand in for the other.
const QStringList kAlterar{QStringLiteral("abrir"), QStringLiteral("consulta"), QStringLiteral("alterar")};
const QStringList kExcluir{QStringLiteral("abrir"), QStringLiteral("consulta"), QStringLiteral("excluir")};

class PortoesNota : public Historico, public ::testing::WithParamInterface<PortaoNota> {};

TEST_P(PortoesNota, the_right_decides_and_a_refusal_stores_nothing) {
  const PortaoNota& c = GetParam();
  const int n1 = nota(servidorA, QStringLiteral("Primeira"));
  nota(servidorA, QStringLiteral("Segunda"));
  abrirHistorico(servidorA);
  // The rights change after the screen is open and the notes are listed. A case passes only if
  // they are looked up when the action is asked for, not remembered from the opening.
  sql(QStringLiteral("delete from acessos"));
  conceder(c.direitos);
  const QString acao = QString::fromLatin1(c.acao);
  if (acao == QLatin1String("novo")) {
    clicar(aba()->btNovaNota);
  } else if (acao == QLatin1String("editar")) {
    menu(1, QStringLiteral("Editar Texto"));
  } else {
    // The answer is set before the menu is used, because the question comes up while the entry is
    // being clicked. A refused case sets none, since it must end before any question.
    if (c.permitido) (c.sim ? prompts.answerYes() : prompts.answerNo());
    menu(1, QStringLiteral("Excluir Texto"));
  }

  if (!c.permitido) {
    EXPECT_EQ(textosMensagens(), QStringList{test::kSemAcesso});
    EXPECT_TRUE(prompts.prompts().empty()) << "no question after a refusal";
    EXPECT_FALSE(painelVisivel());
    EXPECT_TRUE(lista()->isEnabled());
  } else if (acao != QLatin1String("excluir")) {
    ASSERT_TRUE(painelVisivel());
    // An edit opens with "Segunda" in the box and a new note opens empty, so clearing the first
    // lets both cases expect exactly the same text.
    if (acao == QLatin1String("editar")) limparNota();
    digitarNota(QStringLiteral("Escrita por quem pode"));
    fechar();
    EXPECT_TRUE(textosMensagens().isEmpty());
    EXPECT_FALSE(painelVisivel());
  } else {
    ASSERT_EQ(prompts.prompts().size(), 1u);
    EXPECT_EQ(prompts.prompts()[0].kind, test::RecordedPrompt::Kind::Confirmation);
    EXPECT_EQ(prompts.prompts()[0].title, QStringLiteral("Atenção"));
    EXPECT_EQ(prompts.prompts()[0].text, QStringLiteral("Deseja Excluir Este Registro?"));
    EXPECT_EQ(prompts.prompts()[0].defaultButton, QStringLiteral("Não")) << "Enter answers Não";
  }

  // The start is "Primeira|Segunda". A new note adds a third part, an edit replaces the second, a
  // confirmed delete leaves "Primeira", and a refusal or Não changes nothing.
  QStringList esperadas{QStringLiteral("Primeira"), QStringLiteral("Segunda")};
  if (c.permitido && acao == QLatin1String("novo")) esperadas << QStringLiteral("Escrita por quem pode");
  if (c.permitido && acao == QLatin1String("editar")) esperadas[1] = QStringLiteral("Escrita por quem pode");
  // Asks for no action because the one case with sim set is a delete.
  if (c.permitido && c.sim) esperadas.removeLast();
  // The whole table becomes one string in the order of the numbers, so a missing, extra or altered
  // note shows in a single comparison.
  EXPECT_EQ(scalar(QStringLiteral("select string_agg(texto, '|' order by codigo) from servidor_historico")).toString(),
            esperadas.join(QLatin1Char('|')));
  EXPECT_EQ(coluna(1), esperadas) << "the list shows what is stored";
  EXPECT_EQ(gravada(n1, "texto"), QStringLiteral("Primeira"));
}

// Four cases are refused and four allowed. The generator at the end takes the name of the test
// from the structure, so names must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Staff, PortoesNota,
    ::testing::Values(PortaoNota{"new_note_without_alterar", kExcluir, "novo", false},
                      PortaoNota{"edit_without_alterar", kExcluir, "editar", false},
                      PortaoNota{"delete_without_excluir", kAlterar, "excluir", false},
                      PortaoNota{"delete_by_consult_only", kConsulta, "excluir", false},
                      PortaoNota{"new_note_with_alterar", kAlterar, "novo", true},
                      PortaoNota{"edit_with_alterar", kAlterar, "editar", true},
                      PortaoNota{"delete_answered_nao", kExcluir, "excluir", true, false},
                      PortaoNota{"delete_answered_sim", kExcluir, "excluir", true, true}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(Historico, a_right_taken_away_while_writing_keeps_the_note_on_the_panel) {
  abrirHistorico(servidorA);
  clicar(aba()->btNovaNota);
  digitarNota(QStringLiteral("Texto a não perder"));
  // The right was there when the panel opened and is gone before "X", so the refusal can only come
  // from a second check at the moment of writing.
  sql(QStringLiteral("update acessos set alterar=false"));
  fechar();
  EXPECT_EQ(textosMensagens(), QStringList{test::kSemAcesso});
  EXPECT_TRUE(painelVisivel());
  EXPECT_EQ(modo(), QStringLiteral("Novo"));
  EXPECT_EQ(aba()->MemoNota->toPlainText(), QStringLiteral("Texto a não perder"));
  EXPECT_EQ(notas(), 0);
}

TEST_F(Historico, the_register_page_or_another_servant_hides_the_panel_and_frees_the_list) {
  nota(servidorA, QStringLiteral("Nota"));
  abrirHistorico(servidorA);
  menu(0, QStringLiteral("Editar Texto"));
  ASSERT_TRUE(painelVisivel());
  ASSERT_FALSE(lista()->isEnabled());
  // Goes to the register page and back with the edit still open; the note was neither changed nor
  // saved, and the list that the edit had disabled must be usable again.
  clicar(frm->btPesquisar);
  clicar(frm->btDadosInicial);
  mostrarAba(lista());
  EXPECT_FALSE(painelVisivel());
  EXPECT_TRUE(lista()->isEnabled());
  EXPECT_EQ(gravada(scalar(QStringLiteral("select max(codigo) from servidor_historico")).toInt(), "texto"),
            QStringLiteral("Nota"));

  clicar(aba()->btNovaNota);
  digitarNota(QStringLiteral("Nota que era de A"));
  carregar(servidorB);  // Novo, the code typed: another servant
  mostrarAba(lista());
  EXPECT_FALSE(painelVisivel()) << "the panel belonged to the other servant's notes";
  // The second servant has no notes, so an empty list also shows that the text typed for the first
  // was not stored under the second.
  EXPECT_EQ(lista()->model()->rowCount(), 0);
}

TEST_F(Historico, a_write_the_database_refuses_keeps_the_note_on_the_panel) {
  const int n = nota(servidorA, QStringLiteral("Será apagada lá fora"));
  abrirHistorico(servidorA);
  menu(0, QStringLiteral("Editar Texto"));
  digitarNota(QStringLiteral("Texto a não perder: "));
  // Deleted behind the screen's back, so the update meets no row. That has to be reported as an
  // error with the text kept, and must not turn into an insert.
  sql(QStringLiteral("delete from servidor_historico where codigo=:c"), {{"c", Param::integer(n)}});
  fechar();
  ASSERT_EQ(prompts.prompts().size(), 1u);
  EXPECT_EQ(prompts.prompts()[0].kind, test::RecordedPrompt::Kind::Error);
  EXPECT_TRUE(painelVisivel());
  EXPECT_EQ(modo(), QStringLiteral("Editar"));
  EXPECT_EQ(aba()->MemoNota->toPlainText(), QStringLiteral("Texto a não perder: Será apagada lá fora"));
  EXPECT_EQ(notas(), 0) << "nothing stored in its place";
}

// The trigger ends the server process that is running the insert, so the transaction can't commit
// and the screen loses its connection during the write, not before it.
TEST_F(Historico, a_note_lost_with_the_connection_stays_on_the_panel_and_is_stored_once) {
  // The connection ends in the middle of the insert, before anything is stored.
  sql(QStringLiteral("create function corta() returns trigger language plpgsql as $$ begin "
                     "perform pg_terminate_backend(pg_backend_pid()); return new; end $$"));
  sql(QStringLiteral("create trigger corta before insert on servidor_historico for each row execute function corta()"));
  abrirHistorico(servidorA);
  clicar(aba()->btNovaNota);
  digitarNota(QStringLiteral("Nota que não se perde"));
  fechar();
  // The notice may come after the click has returned, so it is waited for. Its expected text is
  // taken from lostWriteText() for an insert known not to be stored, so the wording lives in one
  // place.
  ASSERT_TRUE(test::waitFor([&] { return !avisos().isEmpty(); }));
  EXPECT_EQ(avisos(), QStringList{ui::DataSource::lostWriteText(db::LostWrite::Kind::Insert,
                                                                db::WriteOutcome::NotStored)});
  EXPECT_TRUE(painelVisivel());
  EXPECT_EQ(aba()->MemoNota->toPlainText(), QStringLiteral("Nota que não se perde"));
  EXPECT_EQ(notas(), 0);

  // With the trigger gone, the same panel is sent again without typing anything. A count of
  // exactly 1 shows that the first attempt left nothing behind and that the retry didn't write
  // twice.
  sql(QStringLiteral("drop trigger corta on servidor_historico"));
  fechar();

  EXPECT_FALSE(painelVisivel());
  EXPECT_EQ(notas(), 1);
  EXPECT_EQ(coluna(1), QStringList{QStringLiteral("Nota que não se perde")});
}

// ---- The note cell, drawn ------------------------------------------------------------------------

// A note of 10,000 characters and one with line breaks and emoji: every pixel the notes paint
// lies inside its own cell and at least 2 pixels above the cell's bottom edge. The picture of
// the list with the notes is compared with the same list whose notes are empty.
TEST_F(Historico, the_note_cell_keeps_any_note_inside_itself) {
  QString longa;
  // Letters with tails and capitals with accents reach the lowest and highest points of a line,
  // where text would first spill out of the cell.
  for (int i = 0; longa.size() < 10000; ++i) longa += QStringLiteral("Anotação%1 jgpqy ÇÁÊ ").arg(i);
  longa.truncate(10000);
  const int n1 = nota(servidorA, longa);
  // The emoji include a skin tone and a flag, which are several code points drawn as one sign and
  // often come from another font with its own height. The six typed lines, one of them empty,
  // exercise breaks together with the limit of the cell.
  const int n2 = nota(servidorA, QStringLiteral("Primeira linha 😀👍🏽\r\nSegunda linha 🇧🇷 com emoji\n\nQuarta\nQuinta\nSexta"));
  abrirHistorico(servidorA);
  ASSERT_EQ(lista()->model()->rowCount(), 2);
  QApplication::processEvents();
  const QString fotos = qEnvironmentVariable("VELORIN_SHOTS");
  if (!fotos.isEmpty()) frm->grab().save(fotos + QStringLiteral("/historico-notas.png"));
  const QImage com = lista()->viewport()->grab().toImage();

  // The texts are emptied and the rows kept, so numbers, dates, grid lines and row positions stay
  // the same and a differing pixel can be put down to the note text.
  sql(QStringLiteral("update servidor_historico set texto='' where codigo in (:a, :b)"),
      {{"a", Param::integer(n1)}, {"b", Param::integer(n2)}});
  mostrarAba(cad()->DBEditRG);
  mostrarAba(lista());
  QApplication::processEvents();
  const QImage sem = lista()->viewport()->grab().toImage();
  // The pictures are compared by coordinates, which has a meaning only if both have the same size.
  ASSERT_EQ(com.size(), sem.size());

  const int altura = lista()->fontMetrics().height();
  QRect caixas[2];
  for (int linha = 0; linha < 2; ++linha) {
    const QRect celula = lista()->visualRect(lista()->model()->index(linha, 1));
    ASSERT_GT(celula.height(), 2 * altura) << "precondition: the row has room for more than one line";
    // The box stops short of the cell's bottom by kFolgaNota, so paint in that strip counts as
    // outside even though it is still within the cell.
    caixas[linha] = celula.adjusted(0, 0, 0, -staff::kFolgaNota);
  }
  int pintados[2] = {0, 0};
  // Starts at -1, above the first pixel row, so a note that paints nothing can't pass for one that
  // reached some line.
  int ultimaLinha[2] = {-1, -1};
  int fora = 0;
  for (int y = 0; y < com.height(); ++y)
    for (int x = 0; x < com.width(); ++x) {
      // Equal pixels belong to what both pictures share. A differing one is credited to the row
      // whose box contains it, and to "fora" when neither does.
      if (com.pixel(x, y) == sem.pixel(x, y)) continue;
      int dentro = -1;
      for (int linha = 0; linha < 2; ++linha)
        if (caixas[linha].contains(x, y)) dentro = linha;
      if (dentro < 0) {
        ++fora;
        continue;
      }
      ++pintados[dentro];
      ultimaLinha[dentro] = std::max(ultimaLinha[dentro], y);
    }
  for (int linha = 0; linha < 2; ++linha) {
    SCOPED_TRACE(linha);
    EXPECT_GT(pintados[linha], 0) << "precondition: the note is drawn";
    // The lowest painted pixel must lie more than two line heights below the top: with a height of
    // 15 and a top at 20, past 50. This keeps a note cut down to one line from passing merely
    // because nothing was painted outside.
    EXPECT_GT(ultimaLinha[linha], caixas[linha].top() + 2 * altura) << "the text goes on over several lines";
  }
  EXPECT_EQ(fora, 0) << "pixels outside the cells or in their last 2 pixels";
}

}  // namespace
