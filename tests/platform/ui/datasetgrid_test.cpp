// The shared read-only grid as a list screen uses it: the selection it shows while its window is
// not the active one, a column whose cells the screen draws itself, and how a search changes its
// rows (once, keeping the columns as they were).
#include "platform/db/dataset.h"
#include "platform/db/namesearch.h"
#include "platform/db/query.h"
#include "platform/ui/datasetmodel.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

namespace {

using namespace velorin;

class DatasetGridTest : public test::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    ds = std::make_unique<db::Dataset>(*session);
    ds->setSql(QStringLiteral("select n as codigo, 'linha ' || n as nome from generate_series(1, 3) as n"));
    ds->open();
  }
  void TearDown() override {
    grid.reset();
    ds.reset();
    DbTest::TearDown();
  }
  // A grid whose inactive selection colour differs from the active one, shown in a window that
  // is not the active one; the colour in the middle of its selected row.
  QColor selectedColourWithoutFocus(bool alwaysShow) {
    grid = std::make_unique<ui::DatasetGrid>(
        *ds, std::vector<ui::GridColumn>{{QStringLiteral("codigo"), QStringLiteral("Código"), 60},
                                         {QStringLiteral("nome"), QStringLiteral("Nome"), 200}});
    QPalette p = grid->palette();
    p.setColor(QPalette::Active, QPalette::Highlight, kActive);
    p.setColor(QPalette::Inactive, QPalette::Highlight, kInactive);
    grid->setPalette(p);
    if (alwaysShow) grid->setAlwaysShowSelection(true);
    grid->resize(300, 200);
    grid->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
    other.show();
    other.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_FALSE(grid->isActiveWindow()) << "precondition: the grid's window is not the active one";
    EXPECT_EQ(grid->currentIndex().row(), 1) << "precondition: the dataset's row is the grid's";
    const QRect cell = grid->visualRect(grid->model()->index(1, 1));
    return grid->grab().toImage().pixelColor(grid->viewport()->mapTo(grid.get(), cell.center() + QPoint(60, 0)));
  }

  const QColor kActive{0, 0, 200};
  const QColor kInactive{200, 200, 200};
  std::unique_ptr<db::Dataset> ds;
  std::unique_ptr<ui::DatasetGrid> grid;
  QWidget other;
};

TEST_F(DatasetGridTest, the_selection_keeps_its_active_colour_when_always_shown) {
  ds->seek(1);
  EXPECT_EQ(selectedColourWithoutFocus(false), kInactive) << "precondition: the style paints the inactive colour";
  EXPECT_EQ(selectedColourWithoutFocus(true), kActive);
}

// An owner-drawn column gets each cell's text, an area inside the cell and the cell's text
// colour, on the cell's own background (the shading of every other row, the selection).
TEST_F(DatasetGridTest, an_owner_drawn_column_draws_on_the_cells_background) {
  struct Call {
    QRect area;
    QString text;
    QColor pen;
  };
  std::vector<Call> calls;
  ui::GridColumn nome{QStringLiteral("nome"), QStringLiteral("Nome"), 200};
  nome.draw = [&calls](QPainter& p, const QRect& area, const QString& text) {
    calls.push_back({area, text, p.pen().color()});
  };
  grid = std::make_unique<ui::DatasetGrid>(
      *ds, std::vector<ui::GridColumn>{{QStringLiteral("codigo"), QStringLiteral("Código"), 60}, nome});
  grid->setAlwaysShowSelection(true);  // the same colours whether or not the window is active
  grid->resize(300, 200);
  grid->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
  ASSERT_EQ(grid->currentIndex().row(), 0) << "precondition: the first row is selected";
  calls.clear();
  const QImage shot = grid->grab().toImage();
  ASSERT_EQ(calls.size(), 3u);
  const QPalette& pal = grid->palette();
  for (int row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    const QRect cell = grid->visualRect(grid->model()->index(row, 1));
    const Call& c = calls[static_cast<size_t>(row)];
    EXPECT_EQ(c.text, QStringLiteral("linha %1").arg(row + 1));
    EXPECT_TRUE(cell.contains(c.area)) << "the area lies inside the cell";
    EXPECT_EQ(c.pen, pal.color(QPalette::Active, row == 0 ? QPalette::HighlightedText : QPalette::Text));
    const QPalette::ColorRole fundo = row == 0 ? QPalette::Highlight : row == 1 ? QPalette::AlternateBase : QPalette::Base;
    EXPECT_EQ(shot.pixelColor(grid->viewport()->mapTo(grid.get(), cell.center())), pal.color(QPalette::Active, fundo));
  }
}

// Without texts, the grid paints what a table view paints: its lines, the shade of every other row,
// the selected row, the header, pixel for pixel.
TEST_F(DatasetGridTest, cells_and_lines_look_as_a_table_view_draws_them) {
  ds->close();
  ds->setSql(QStringLiteral("select '' as codigo, '' as nome from generate_series(1, 4)"));
  ds->open();
  grid = std::make_unique<ui::DatasetGrid>(
      *ds, std::vector<ui::GridColumn>{{QStringLiteral("codigo"), QStringLiteral("Código"), 60},
                                       {QStringLiteral("nome"), QStringLiteral("Nome"), 120}});
  grid->resize(300, 200);  // room right of the last column and below the last row
  grid->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
  ds->seek(1);

  QStandardItemModel model(4, 2);
  model.setHorizontalHeaderLabels({QStringLiteral("Código"), QStringLiteral("Nome")});
  QTableView table;
  table.setModel(&model);
  table.setPalette(grid->palette());
  table.setAlternatingRowColors(true);
  table.setSelectionBehavior(QAbstractItemView::SelectRows);
  table.verticalHeader()->hide();
  table.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table.verticalHeader()->setDefaultSectionSize(grid->verticalHeader()->defaultSectionSize());
  table.horizontalHeader()->setHighlightSections(false);
  table.setColumnWidth(0, 60);
  table.setColumnWidth(1, 120);
  table.resize(300, 200);
  table.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
  table.selectionModel()->setCurrentIndex(model.index(1, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  ASSERT_EQ(grid->currentIndex().row(), 1) << "precondition: the same row selected";
  grid->clearFocus();
  table.clearFocus();

  const QImage ours = grid->grab().toImage(), theirs = table.grab().toImage();
  ASSERT_EQ(ours.size(), theirs.size());
  int differing = 0;
  for (int y = 0; y < ours.height(); ++y)
    for (int x = 0; x < ours.width(); ++x) differing += ours.pixel(x, y) != theirs.pixel(x, y);
  EXPECT_EQ(differing, 0);
}

// ---- How a search changes the rows -----------------------------------------------------------

// The model's changes of rows, counted from its signals.
struct Changes {
  explicit Changes(const QAbstractItemModel* m)
      : resets(m, &QAbstractItemModel::modelReset),
        removals(m, &QAbstractItemModel::rowsRemoved),
        insertions(m, &QAbstractItemModel::rowsInserted),
        layouts(m, &QAbstractItemModel::layoutChanged) {}
  void clear() {
    resets.clear();
    removals.clear();
    insertions.clear();
    layouts.clear();
  }
  QSignalSpy resets, removals, insertions, layouts;
};

class GridSearch : public test::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    for (const char* nome : {"MOTORISTA", "VIGIA", "ANALISTA DE SISTEMAS", "ANALISTA", "AUXILIAR DE VIGIA"})
      sql(QStringLiteral("insert into cargo (nome, data) values (:n, date '2026-02-03')"), {{"n", db::Param::text(QString::fromLatin1(nome))}});
    ds = std::make_unique<db::Dataset>(*session);
    ui::GridColumn data{QStringLiteral("data"), QStringLiteral("Data"), 90, ui::ValueFormat::Date};
    grid = std::make_unique<ui::DatasetGrid>(
        *ds, std::vector<ui::GridColumn>{{QStringLiteral("codigo"), QStringLiteral("Código"), 60},
                                         {QStringLiteral("nome"), QStringLiteral("Nome"), 200}, data});
    grid->resize(400, 200);
    grid->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
  }
  void TearDown() override {
    grid.reset();
    ds.reset();
    DbTest::TearDown();
  }
  // The registries' search: names that end with the text, else those that contain it.
  void search(const QString& text) {
    db::openNameSearch(*ds, db::NameSearch(text), [](db::Query& q, db::SearchAttempt, const QString& pattern) {
      q.setSql(QStringLiteral("select * from cargo where  nome like :N and codigo>0 order by codigo"));
      q.setParam(QStringLiteral("N"), db::Param::text(pattern));
    });
  }
  // The names the grid shows, top to bottom.
  QStringList shownNames() const {
    QStringList out;
    const QAbstractItemModel* m = grid->model();
    for (int r = 0; r < m->rowCount(); ++r) out << m->index(r, 1).data().toString();
    return out;
  }

  std::unique_ptr<db::Dataset> ds;
  std::unique_ptr<ui::DatasetGrid> grid;
};

TEST_F(GridSearch, a_search_changes_the_rows_once_and_the_columns_keep_their_widths) {
  search(QStringLiteral("VIGIA"));
  ASSERT_EQ(shownNames(), (QStringList{QStringLiteral("VIGIA"), QStringLiteral("AUXILIAR DE VIGIA")}));
  grid->horizontalHeader()->resizeSection(1, 234);  // the clerk widened "Nome"
  const int headerHeight = grid->horizontalHeader()->height();
  Changes changes(grid->model());

  const struct {
    const char* name;
    QString text;
    QStringList shown;
    int removals, insertions;
  } searches[] = {
      {"first_attempt_finds_rows", QStringLiteral("ANALISTA"), {QStringLiteral("ANALISTA")}, 1, 1},
      {"second_attempt_finds_them", QStringLiteral("NALIS"),
       {QStringLiteral("ANALISTA DE SISTEMAS"), QStringLiteral("ANALISTA")}, 1, 1},
      {"nothing_found", QStringLiteral("XYZ"), {}, 1, 0},
      {"found_after_nothing", QStringLiteral("MOTORISTA"), {QStringLiteral("MOTORISTA")}, 0, 1},
  };
  for (const auto& s : searches) {
    SCOPED_TRACE(s.name);
    changes.clear();
    search(s.text);
    EXPECT_EQ(shownNames(), s.shown);
    EXPECT_EQ(changes.resets.count(), 0) << "the same columns: no reset";
    EXPECT_EQ(changes.layouts.count(), 0);
    EXPECT_EQ(changes.removals.count(), s.removals) << "the rows that were there go at once";
    EXPECT_EQ(changes.insertions.count(), s.insertions) << "the rows found come at once";
    EXPECT_EQ(grid->columnWidth(0), 60);
    EXPECT_EQ(grid->columnWidth(1), 234) << "a width the clerk set stays";
    EXPECT_EQ(grid->columnWidth(2), 90);
    EXPECT_EQ(grid->horizontalHeader()->height(), headerHeight);
  }
  // What a cell shows: the value in its column's format, numbers on the right.
  const QModelIndex codigo = grid->model()->index(0, 0), data = grid->model()->index(0, 2);
  EXPECT_EQ(codigo.data().toString(), ds->value(QStringLiteral("codigo")).toString());
  EXPECT_EQ(data.data().toString(), QStringLiteral("03/02/2026"));
  EXPECT_TRUE(codigo.data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);
  EXPECT_TRUE(grid->model()->index(0, 1).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignLeft);
}

TEST_F(GridSearch, rows_posted_or_removed_show_at_once_and_other_columns_reset_the_grid) {
  search(QStringLiteral("VIGIA"));
  ds->last();
  ds->setValue(QStringLiteral("nome"), QStringLiteral("AUXILIAR DE VIGIA NOTURNO"));
  ds->post();
  EXPECT_EQ(shownNames(), (QStringList{QStringLiteral("VIGIA"), QStringLiteral("AUXILIAR DE VIGIA NOTURNO")}));
  ds->insert();
  ds->setValue(QStringLiteral("nome"), QStringLiteral("VIGIA DE OBRAS"));
  ds->post();
  EXPECT_EQ(shownNames().size(), 3);
  EXPECT_EQ(shownNames().last(), QStringLiteral("VIGIA DE OBRAS"));
  ds->first();
  ds->remove();
  EXPECT_EQ(shownNames(), (QStringList{QStringLiteral("AUXILIAR DE VIGIA NOTURNO"), QStringLiteral("VIGIA DE OBRAS")}));
  EXPECT_EQ(grid->currentIndex().row(), ds->currentRow());

  // The same dataset on a statement without one of the grid's fields: the grid is made again.
  Changes changes(grid->model());
  ds->close();
  ds->setSql(QStringLiteral("select codigo, nome from cargo order by codigo"));
  ds->open();
  EXPECT_EQ(changes.resets.count(), 1);
  EXPECT_EQ(grid->model()->rowCount(), 5);
  EXPECT_EQ(grid->model()->index(0, 2).data().toString(), QString()) << "no such field: blank";
  EXPECT_EQ(grid->columnWidth(2), 90);
}

}  // namespace
