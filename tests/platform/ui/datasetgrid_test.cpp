// The shared read-only grid as a list screen uses it: the selection it shows while its window is
// not the active one, and a column whose cells the screen draws itself.
#include "platform/db/dataset.h"
#include "platform/ui/datasetmodel.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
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

}  // namespace
