// The shared read-only grid as a list screen uses it: the selection it shows while its window is
// not the active one.
#include "platform/db/dataset.h"
#include "platform/ui/datasetmodel.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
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

}  // namespace
