// The keys between a search box and the grid of its results: Down into the grid, Up from its
// first row back to the box, as a search screen wires them into its key handlers.
#include "platform/db/dataset.h"
#include "platform/ui/datasetmodel.h"
#include "platform/ui/searchkeys.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

namespace {

using namespace velorin;

// A search screen in small: the box's and the grid's key presses go to the piece first.
class Screen : public QWidget {
 public:
  // The grid works on the caller's dataset by reference, so the dataset must outlive the screen.
  // The child widgets belong to the screen.
  explicit Screen(db::Dataset& ds) {
    box = new QLineEdit(this);
    grid = new ui::DatasetGrid(ds, {{QStringLiteral("nome"), QStringLiteral("Nome"), 200}}, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addWidget(grid);
    box->installEventFilter(this);
    grid->installEventFilter(this);
  }
  // Returning true keeps the key from the widget; returning false lets the box or the grid handle
  // it as usual.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // The filter is installed on two objects only, so whatever is not the box is the grid.
    const bool taken = watched == box ? ui::searchBoxKeyDown(key, *grid) : ui::searchGridKeyDown(key, *grid, *box);
    // Counts the keys the helpers used up, which tells them apart from keys a widget handled
    // itself.
    if (taken) ++takenKeys;
    return taken;
  }
  QLineEdit* box;
  ui::DatasetGrid* grid;
  int takenKeys = 0;
};

class SearchKeys : public test::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // A skip in the base SetUp returns from that function only, so this one must stop too before
    // it uses the session.
    if (IsSkipped()) return;
    ds = std::make_unique<db::Dataset>(*session);
    screen = std::make_unique<Screen>(*ds);
    screen->resize(300, 300);
    screen->show();
    // A widget gets the keyboard focus only in an active window, so this wait comes before
    // setFocus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    screen->box->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), screen->box) << "precondition: the focus in the box";
  }
  void TearDown() override {
    // The screen goes first because its grid refers to the dataset, and the dataset goes before
    // the base class tears down. After a skip both pointers are null and reset does nothing.
    screen.reset();
    ds.reset();
    DbTest::TearDown();
  }
  // Opens the dataset with the given number of rows: 3 gives "linha 1" to "linha 3", and 0 gives
  // an open dataset with no rows, since the series from 1 to 0 is empty.
  void list(int rows) {
    ds->setSql(QStringLiteral("select 'linha ' || n as nome from generate_series(1, %1) as n").arg(rows));
    ds->open();
  }
  std::unique_ptr<db::Dataset> ds;
  std::unique_ptr<Screen> screen;
};

TEST_F(SearchKeys, down_goes_into_the_grid_on_the_first_row_and_up_comes_back) {
  list(3);
  QTest::keyClick(screen->box, Qt::Key_Down);
  ASSERT_EQ(QApplication::focusWidget(), screen->grid);
  EXPECT_EQ(screen->grid->currentIndex().row(), 0);
  EXPECT_EQ(screen->grid->currentIndex().column(), 0);
  QTest::keyClick(screen->grid, Qt::Key_Up);
  EXPECT_EQ(QApplication::focusWidget(), screen->box);
  // One Down and one Up, both used up by the helpers.
  EXPECT_EQ(screen->takenKeys, 2);
}

TEST_F(SearchKeys, down_keeps_the_row_already_current_and_up_below_the_first_row_is_the_grids) {
  list(3);
  // Rows count from zero, so this is the last of the three.
  ds->seek(2);
  QTest::keyClick(screen->box, Qt::Key_Down);
  ASSERT_EQ(QApplication::focusWidget(), screen->grid);
  // Entering the grid does not go back to the first row when another row is already current.
  EXPECT_EQ(screen->grid->currentIndex().row(), 2);
  QTest::keyClick(screen->grid, Qt::Key_Up);
  EXPECT_EQ(QApplication::focusWidget(), screen->grid) << "the grid moves up a row itself";
  EXPECT_EQ(ds->currentRow(), 1);
  QTest::keyClick(screen->grid, Qt::Key_Up);
  EXPECT_EQ(ds->currentRow(), 0);
  // The first two Ups went from row 2 to 1 and from 1 to 0; only this third one, pressed on row 0,
  // leaves the grid.
  QTest::keyClick(screen->grid, Qt::Key_Up);
  EXPECT_EQ(QApplication::focusWidget(), screen->box);
}

TEST_F(SearchKeys, an_empty_list_takes_the_focus_and_gives_it_back) {
  list(0);
  QTest::keyClick(screen->box, Qt::Key_Down);
  ASSERT_EQ(QApplication::focusWidget(), screen->grid);
  // With no rows there is no current cell, and Up must still lead back to the box.
  EXPECT_FALSE(screen->grid->currentIndex().isValid());
  QTest::keyClick(screen->grid, Qt::Key_Up);
  EXPECT_EQ(QApplication::focusWidget(), screen->box);
}

TEST_F(SearchKeys, with_no_search_run_and_for_other_keys_nothing_is_taken) {
  // The dataset has not been opened yet, which differs from an open one without rows: here Down
  // leaves the focus where it is.
  QTest::keyClick(screen->box, Qt::Key_Down);
  EXPECT_EQ(QApplication::focusWidget(), screen->box) << "no list yet";
  list(3);
  QTest::keyClick(screen->box, Qt::Key_Up);
  QTest::keyClick(screen->box, Qt::Key_A);
  EXPECT_EQ(QApplication::focusWidget(), screen->box);
  EXPECT_EQ(screen->box->text(), QStringLiteral("a"));
  // The count covers the Down before the list was opened as well as Up and the letter after it.
  EXPECT_EQ(screen->takenKeys, 0);
}

}  // namespace
