// The data-aware controls against a real database: text bindings, the grid over a dataset, the
// pages without tabs, and a change kept across a lost session.
#include "platform/db/dataset.h"
#include "platform/ui/binding.h"
#include "platform/ui/datasetmodel.h"
#include "platform/ui/pages.h"
#include "support/prompt_recorder.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

namespace {

using namespace velorin;
using db::Dataset;
using db::Param;

// ---- Value texts -------------------------------------------------------------------------------

struct FormatCase {
  const char* name;
  QVariant value;
  ui::ValueFormat format;
  QString text;
};

// GoogleTest finds this overload by the argument's namespace and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class FormatValue : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatValue, reads_as_the_screens_show_it) {
  EXPECT_EQ(ui::formatValue(GetParam().value, GetParam().format), GetParam().text);
}

// The lambda turns each case name into the test's suffix, so names must be unique and hold only
// letters, digits and underscores. With Auto the value's own type picks the format; the timestamp
// case asks for Date and so loses its 00:00 time.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatValue,
    ::testing::Values(
        FormatCase{"null_is_empty", QVariant(), ui::ValueFormat::Auto, QString()},
        FormatCase{"date_by_type", QDate(2026, 3, 9), ui::ValueFormat::Auto, QStringLiteral("09/03/2026")},
        FormatCase{"time_by_type", QTime(7, 5, 3), ui::ValueFormat::Auto, QStringLiteral("07:05:03")},
        FormatCase{"day_of_a_timestamp", QDateTime(QDate(2026, 3, 9), QTime(0, 0)), ui::ValueFormat::Date,
                   QStringLiteral("09/03/2026")},
        FormatCase{"decimal_in_pt_br", 1234567.5, ui::ValueFormat::Decimal2, QStringLiteral("1.234.567,50")},
        FormatCase{"integer_as_is", 42, ui::ValueFormat::Auto, QStringLiteral("42")}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(CharacterCount, counts_a_surrogate_pair_as_one_character) {
  EXPECT_EQ(ui::characterCount(QStringLiteral("aé😀")), 3);
  EXPECT_EQ(QStringLiteral("aé😀").size(), 4) << "precondition: the emoji takes two UTF-16 units";
}

// ---- Text bindings -----------------------------------------------------------------------------

class Bindings : public test::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // A skip in the base SetUp returns from that function only, so it is checked again here before
    // session is used.
    if (IsSkipped()) return;
    ds = std::make_unique<Dataset>(*session);
    source = std::make_unique<ui::DataSource>(*ds);
    window.resize(400, 300);
    edit = new QLineEdit(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(edit);
  }
  // Reverse order of construction: source was built on ds, and ds on the session, so both go
  // before the base class tears down. After a skipped SetUp both pointers are null and reset does
  // nothing.
  void TearDown() override {
    source.reset();
    ds.reset();
    DbTest::TearDown();
  }
  // Returns the key the database generated for the new row, which the "returning" clause hands
  // back from the same insert.
  int addCargo(const QString& nome) {
    return scalar(QStringLiteral("insert into cargo (nome) values (:n) returning codigo"), {{"n", Param::text(nome)}})
        .toInt();
  }
  // Asks the table and not the dataset, so a change that is typed but not posted does not show
  // here. Tests use it to tell pending from stored.
  QString storedName(int codigo) {
    return scalar(QStringLiteral("select nome from cargo where codigo=:c"), {{"c", Param::integer(codigo)}}).toString();
  }
  void open(const QString& sql) {
    ds->setSql(sql);
    ds->open();
  }
  // Keyboard focus takes effect only in the active window, so the wait comes before setFocus.
  void showAndFocus() {
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
  }
  // Sends Ctrl+V instead of calling a setter, so the text takes the same way into the box as a
  // user's paste.
  void paste(const QString& text) {
    QApplication::clipboard()->setText(text);
    ASSERT_EQ(QApplication::clipboard()->text(), text) << "precondition: the clipboard holds the text";
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
  }

  std::unique_ptr<Dataset> ds;
  std::unique_ptr<ui::DataSource> source;
  QWidget window;
  // A child of window, which lives as long as the fixture, so the box is still there when TearDown
  // drops source.
  QLineEdit* edit = nullptr;
};

TEST_F(Bindings, typing_while_browsing_edits_the_current_row_and_stores_nothing) {
  const int codigo = addCargo(QStringLiteral("Vigia"));
  open(QStringLiteral("select * from cargo order by codigo"));
  source->bindText(edit, QStringLiteral("nome"), 80);
  int changes = 0;
  QObject::connect(source.get(), &ui::DataSource::dataChange, [&] { ++changes; });
  showAndFocus();
  ASSERT_EQ(edit->text(), QStringLiteral("Vigia"));
  ASSERT_EQ(ds->state(), Dataset::State::Browsing);

  // Puts the cursor at the end with nothing selected, so the keys append to "Vigia" instead of
  // replacing it or landing in front.
  edit->end(false);
  QTest::keyClicks(edit, QStringLiteral(" Noturno"));
  EXPECT_EQ(ds->state(), Dataset::State::Editing);
  // The dataset follows the box as the keys arrive, without a post.
  EXPECT_EQ(ds->value(QStringLiteral("nome")).toString(), QStringLiteral("Vigia Noturno"));
  EXPECT_EQ(edit->text(), QStringLiteral("Vigia Noturno")) << "no key lost when editing starts";
  EXPECT_GT(changes, 0);
  // Nothing was posted, so the table still has the old name although box and dataset show the new
  // one.
  EXPECT_EQ(storedName(codigo), QStringLiteral("Vigia"));
}

TEST_F(Bindings, typing_into_an_empty_result_starts_a_new_row) {
  // No row has the key -1, so the result is open but empty, which is a different state from a
  // closed dataset.
  open(QStringLiteral("select * from cargo where codigo=-1"));
  source->bindText(edit, QStringLiteral("nome"), 80);
  showAndFocus();
  ASSERT_TRUE(ds->isEmpty());
  QTest::keyClicks(edit, QStringLiteral("Motorista"));
  ASSERT_EQ(ds->state(), Dataset::State::Inserting);
  ds->post();
  // The key was never typed: after the post, the dataset holds the one the database generated.
  const int codigo = ds->value(QStringLiteral("codigo")).toInt();
  EXPECT_GT(codigo, 0);
  EXPECT_EQ(storedName(codigo), QStringLiteral("Motorista"));
}

TEST_F(Bindings, a_closed_dataset_takes_no_input) {
  // Bound before any open, so the binding has to cope with a dataset that has no rows or fields
  // yet.
  source->bindText(edit, QStringLiteral("nome"), 80);
  showAndFocus();
  ASSERT_FALSE(ds->isOpen());
  QTest::keyClicks(edit, QStringLiteral("abc"));
  EXPECT_EQ(edit->text(), QString());
  EXPECT_FALSE(ds->isOpen());
}

TEST_F(Bindings, display_bindings_show_the_format_and_never_take_input) {
  sql(QStringLiteral("insert into cargo (nome, data, hora) values ('Vigia', '2026-03-09', '07:05:03')"));
  open(QStringLiteral("select * from cargo"));
  auto* hora = new QLineEdit(&window);
  window.layout()->addWidget(hora);
  source->bindDisplay(edit, QStringLiteral("data"), ui::ValueFormat::Date);
  source->bindDisplay(hora, QStringLiteral("hora"), ui::ValueFormat::Time);
  showAndFocus();
  EXPECT_EQ(edit->text(), QStringLiteral("09/03/2026"));
  EXPECT_EQ(hora->text(), QStringLiteral("07:05:03"));
  // The box has the focus here, so the key does reach it; the unchanged text and the Browsing
  // state show that the binding turned it away.
  QTest::keyClicks(edit, QStringLiteral("1"));
  EXPECT_EQ(ds->state(), Dataset::State::Browsing);
  EXPECT_EQ(edit->text(), QStringLiteral("09/03/2026"));
}

// The limit counts characters as varchar(n) does.
struct LimitCase {
  const char* name;
  QString stored;  // empty: an empty result, the text starts a new row
  QString typed;   // typed at the end
  QString pasted;  // pasted at the end
  // Expected both in the box and in the dataset's field.
  QString shown;
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

// Bindings is already a GoogleTest fixture, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class TextLimit : public Bindings, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(TextLimit, the_box_stops_at_the_length_and_cuts_what_is_pasted) {
  const LimitCase& c = GetParam();
  if (c.stored.isEmpty()) {
    open(QStringLiteral("select * from cargo where codigo=-1"));
  } else {
    addCargo(c.stored);
    open(QStringLiteral("select * from cargo"));
  }
  source->bindText(edit, QStringLiteral("nome"), 5);
  showAndFocus();
  // Also holds for a stored text longer than the limit: 8 characters are shown whole although the
  // limit is 5.
  ASSERT_EQ(edit->text(), c.stored);
  edit->end(false);
  // Typing comes before pasting, so in cases with both, the paste has only the room the typing
  // left.
  if (!c.typed.isEmpty()) QTest::keyClicks(edit, c.typed);
  if (!c.pasted.isEmpty()) paste(c.pasted);
  EXPECT_EQ(edit->text(), c.shown);
  EXPECT_EQ(ds->value(QStringLiteral("nome")).toString(), c.shown);
  // A text ending in a high surrogate would mean that the cut fell inside a character stored as
  // two UTF-16 units.
  EXPECT_FALSE(!edit->text().isEmpty() && edit->text().back().isHighSurrogate()) << "no half of a surrogate pair";
}

// All cases run with a limit of 5. After typing "ab" there is room for three more, so pasting
// "cdefgh" adds "cde". After "abc" two emoji fit: 5 characters, though 7 UTF-16 units. A limit
// counted in units would have room for one emoji only.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextLimit,
    ::testing::Values(
        LimitCase{"typing_stops_at_the_length", {}, QStringLiteral("abcdefg"), {}, QStringLiteral("abcde")},
        LimitCase{"pasted_text_is_cut", {}, QStringLiteral("ab"), QStringLiteral("cdefgh"), QStringLiteral("abcde")},
        // A NUL would cut the text where it is stored; a pasted line break joins the line.
        LimitCase{"a_pasted_nul_is_dropped", {}, QStringLiteral("a"), QStringLiteral("b") + QChar(0) + QStringLiteral("c"),
                  QStringLiteral("abc")},
        LimitCase{"a_pasted_line_break_or_tab_is_a_blank", {}, {}, QStringLiteral("a\nb\tc"), QStringLiteral("a b c")},
        LimitCase{"accented_letters_count_once", {}, {}, QStringLiteral("ÁÉÍÓÚÇ"), QStringLiteral("ÁÉÍÓÚ")},
        LimitCase{"an_emoji_is_one_character_and_never_split", {}, QStringLiteral("abc"),
                  QStringLiteral("😀😀😀"), QStringLiteral("abc😀😀")},
        LimitCase{"a_longer_stored_name_shows_whole_and_grows_no_more", QStringLiteral("abcdefgh"),
                  QStringLiteral("x"), {}, QStringLiteral("abcdefgh")}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(Bindings, a_longer_stored_name_may_be_shortened) {
  addCargo(QStringLiteral("abcdefgh"));
  open(QStringLiteral("select * from cargo"));
  source->bindText(edit, QStringLiteral("nome"), 5);
  showAndFocus();
  edit->end(false);
  // Goes from 8 characters to 7, still over the limit of 5: an edit that shortens the text is
  // accepted even if the result remains too long, and the text is not cut down to 5.
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(edit->text(), QStringLiteral("abcdefg"));
  EXPECT_EQ(ds->value(QStringLiteral("nome")).toString(), QStringLiteral("abcdefg"));
}

// ---- A change across a lost session ------------------------------------------------------------

class LostSession : public Bindings {
 protected:
  // Ends the session's backend from another connection and waits until it is gone; the next
  // statement on the session fails, the one after reconnects.
  void loseSession() {
    auto admin = database->connect();
    test::endBackend(*admin, *session);
    EXPECT_THROW(session->exec(QStringLiteral("select 1")), db::DbError) << "the lost link shows at the next statement";
  }
};

TEST_F(LostSession, a_new_row_being_typed_comes_back_after_the_reconnection) {
  open(QStringLiteral("select * from cargo where codigo=-1"));
  source->bindText(edit, QStringLiteral("nome"), 80);
  showAndFocus();
  QTest::keyClicks(edit, QStringLiteral("Motorista"));
  ASSERT_EQ(ds->state(), Dataset::State::Inserting);
  loseSession();

  session->exec(QStringLiteral("select 1"));  // reconnects: the dataset closed with the old link
  // The typed text is now held by source, since the dataset it was typed into has closed.
  EXPECT_TRUE(source->hasPendingChange());
  // Here the restore is left to the event loop, so pending events have to run before the state is
  // checked. The other tests in this group call restorePending directly.
  QTest::qWait(0);
  QCoreApplication::processEvents();
  ASSERT_EQ(ds->state(), Dataset::State::Inserting);
  EXPECT_EQ(edit->text(), QStringLiteral("Motorista"));
  ds->post();
  // A count of exactly 1 shows that the row was neither lost nor inserted twice by the restore.
  EXPECT_EQ(scalar(QStringLiteral("select count(*) from cargo where nome='Motorista'")).toInt(), 1);
}

TEST_F(LostSession, a_changed_row_comes_back_on_the_same_row) {
  addCargo(QStringLiteral("Vigia"));
  const int codigo = addCargo(QStringLiteral("Porteiro"));
  open(QStringLiteral("select * from cargo order by codigo"));
  // Works on the second row, because a reopened dataset that merely stood on its first row would
  // otherwise pass the row check below.
  ds->seek(1);
  source->bindText(edit, QStringLiteral("nome"), 80);
  showAndFocus();
  edit->end(false);
  QTest::keyClicks(edit, QStringLiteral(" II"));
  ASSERT_EQ(ds->state(), Dataset::State::Editing);
  loseSession();

  session->exec(QStringLiteral("select 1"));
  source->restorePending();  // as a handler about to save does, without waiting for the event loop
  ASSERT_EQ(ds->state(), Dataset::State::Editing);
  EXPECT_EQ(ds->currentRow(), 1);
  EXPECT_EQ(edit->text(), QStringLiteral("Porteiro II"));
  // The post has to reach the row with the original key, which the check by codigo confirms.
  ds->post();
  EXPECT_EQ(storedName(codigo), QStringLiteral("Porteiro II"));
}

// Someone else changed or deleted the row while the link was down: the typed change comes back
// pending on what the row became (or on a new row), and nothing is written until it is saved.
TEST_F(LostSession, a_row_changed_meanwhile_by_someone_else_keeps_the_typed_change_pending) {
  addCargo(QStringLiteral("Porteiro"));
  const int codigo = addCargo(QStringLiteral("Vigia"));
  open(QStringLiteral("select * from cargo order by codigo"));
  ds->seek(1);
  source->bindText(edit, QStringLiteral("nome"), 80);
  showAndFocus();
  edit->end(false);
  QTest::keyClicks(edit, QStringLiteral("X"));
  // The change "VigiaX" is typed but not posted when the link goes, so the table still says
  // "Vigia" and the other user's update works on that.
  loseSession();
  database->connect()->exec(QStringLiteral("update cargo set nome='Guarda' where codigo=:c"),
                            {{"c", Param::integer(codigo)}});
  session->exec(QStringLiteral("select 1"));
  source->restorePending();
  ASSERT_EQ(ds->state(), Dataset::State::Editing);
  EXPECT_EQ(ds->currentRow(), 1) << "the same row, found by its key";
  // The whole text of the field comes back, not the single key: "VigiaX", and not "GuardaX".
  EXPECT_EQ(edit->text(), QStringLiteral("VigiaX"));
  EXPECT_EQ(storedName(codigo), QStringLiteral("Guarda")) << "not overwritten before a save";
  ds->post();
  EXPECT_EQ(storedName(codigo), QStringLiteral("VigiaX")) << "the later save wins";
}

TEST_F(LostSession, a_row_deleted_meanwhile_comes_back_as_a_new_row) {
  // Must exist before restorePending, which reports the missing row through a prompt that is
  // checked below.
  test::PromptRecorder prompts;
  const int codigo = addCargo(QStringLiteral("Vigia"));
  open(QStringLiteral("select * from cargo order by codigo"));
  source->bindText(edit, QStringLiteral("nome"), 80);
  showAndFocus();
  edit->end(false);
  QTest::keyClicks(edit, QStringLiteral("X"));
  loseSession();
  database->connect()->exec(QStringLiteral("delete from cargo where codigo=:c"), {{"c", Param::integer(codigo)}});
  session->exec(QStringLiteral("select 1"));
  source->restorePending();
  // There is no row left to edit, so the typed values move to an insert instead of being dropped.
  ASSERT_EQ(ds->state(), Dataset::State::Inserting);
  EXPECT_EQ(edit->text(), QStringLiteral("VigiaX"));
  EXPECT_EQ(prompts.texts(), QStringList{ui::DataSource::rowGoneText()});
  ds->post();
  // The post has to insert: an update by the old key would match no row and leave the count at 0.
  EXPECT_EQ(scalar(QStringLiteral("select count(*) from cargo where nome='VigiaX'")).toInt(), 1);
}

// ---- The grid ----------------------------------------------------------------------------------

class Grid : public Bindings {
 protected:
  // Repeats the skip check, because the return in Bindings::SetUp ends only that function and the
  // lines below need ds and source.
  void SetUp() override {
    Bindings::SetUp();
    if (IsSkipped()) return;
    // Keys are kept in insertion order, and the query sorts by codigo, so tests take codigos[i] as
    // the key of grid row i: 0 Vigia, 1 Porteiro, 2 Motorista.
    for (const char* n : {"Vigia", "Porteiro", "Motorista"}) codigos.push_back(addCargo(QLatin1String(n)));
    open(QStringLiteral("select * from cargo order by codigo"));
    // Each column gives the field name, the title and the width in pixels.
    grid = new ui::DatasetGrid(*ds, {{QStringLiteral("codigo"), QStringLiteral("Código"), 60},
                                     {QStringLiteral("nome"), QStringLiteral("Nome"), 300}},
                               &window);
    window.layout()->addWidget(grid);
    source->bindText(edit, QStringLiteral("nome"), 80);
    showAndFocus();
  }
  // visualRect answers in viewport coordinates, so clicks at this point must be sent to
  // grid->viewport() and not to the grid itself.
  QPoint rowCentre(int row) { return grid->visualRect(grid->model()->index(row, 1)).center(); }

  std::vector<int> codigos;
  ui::DatasetGrid* grid = nullptr;
};

TEST_F(Grid, shows_titles_widths_and_rows_read_only_with_shaded_alternate_rows) {
  QAbstractItemModel* m = grid->model();
  ASSERT_EQ(m->rowCount(), 3);
  EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Código"));
  EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Nome"));
  EXPECT_EQ(grid->columnWidth(0), 60);
  EXPECT_EQ(grid->columnWidth(1), 300);
  EXPECT_EQ(m->data(m->index(1, 0)).toString(), QString::number(codigos[1]));
  EXPECT_EQ(m->data(m->index(1, 1)).toString(), QStringLiteral("Porteiro"));
  EXPECT_TRUE(grid->alternatingRowColors());
  EXPECT_EQ(grid->selectionBehavior(), QAbstractItemView::SelectRows);

  // A double click and typing are the usual ways to open a cell editor in an item view, so both
  // are tried.
  QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, rowCentre(1));
  grid->setFocus();
  QTest::keyClicks(grid, QStringLiteral("x"));
  // An open editor would be returned here as the widget of that cell.
  EXPECT_EQ(grid->indexWidget(m->index(1, 1)), nullptr);
  EXPECT_EQ(ds->state(), Dataset::State::Browsing) << "the grid edits nothing";
  EXPECT_EQ(storedName(codigos[1]), QStringLiteral("Porteiro"));
}

TEST_F(Grid, the_grid_and_the_dataset_share_the_current_row) {
  // Checks both directions: the click moves the dataset and through it the bound box, then seek on
  // the dataset moves the grid's current row.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rowCentre(2));
  EXPECT_EQ(ds->currentRow(), 2);
  EXPECT_EQ(edit->text(), QStringLiteral("Motorista"));
  ds->seek(0);
  EXPECT_EQ(grid->currentIndex().row(), 0);
}

TEST_F(Grid, moving_to_another_row_drops_the_pending_change) {
  edit->end(false);
  QTest::keyClicks(edit, QStringLiteral(" Chefe"));
  ASSERT_EQ(ds->state(), Dataset::State::Editing);
  // Leaving the row is what discards the edit: no post and no explicit cancel happens in this
  // test.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rowCentre(1));
  EXPECT_EQ(ds->state(), Dataset::State::Browsing);
  EXPECT_EQ(ds->currentRow(), 1);
  EXPECT_EQ(storedName(codigos[0]), QStringLiteral("Vigia"));
  // The table check above says nothing about the dataset's own copy, so going back to row 0 shows
  // that "Vigia Chefe" is gone there too.
  ds->seek(0);
  EXPECT_EQ(edit->text(), QStringLiteral("Vigia"));
}

TEST_F(Grid, a_reloaded_result_resets_the_rows) {
  ds->close();
  // Closing alone empties the model, so the grid shows no stale rows between close and the next
  // open.
  EXPECT_EQ(grid->model()->rowCount(), 0);
  // Of the three names only Motorista starts with M, so one row remains and the grid must stand on
  // it.
  open(QStringLiteral("select * from cargo where nome like 'M%'"));
  EXPECT_EQ(grid->model()->rowCount(), 1);
  EXPECT_EQ(grid->currentIndex().row(), 0);
}

// ---- Pages -------------------------------------------------------------------------------------

TEST(Pages, a_show_handler_runs_whenever_its_page_becomes_the_visible_one) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* pages = new ui::PageStack(&window);
  layout->addWidget(pages);
  auto* a = new QWidget;
  auto* b = new QWidget;
  QStringList shown;
  pages->addPage(a, [&] { shown << QStringLiteral("a"); });
  pages->addPage(b, [&] { shown << QStringLiteral("b"); });
  // Chosen while the window is hidden, so the handler of b is held back until the window appears;
  // a was never visible and its handler must not run.
  pages->showPage(b);
  EXPECT_TRUE(shown.isEmpty()) << "nothing is visible yet";
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_EQ(shown, QStringList{QStringLiteral("b")});
  pages->showPage(a);
  // Asking for the page that is already visible adds no second "a" to the list.
  pages->showPage(a);
  pages->showPage(b);
  // The extra parentheses keep the preprocessor from taking the commas inside the braces as
  // separators between macro arguments.
  EXPECT_EQ(shown, (QStringList{QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("b")}));
}

}  // namespace
