// Pages under tabs that wrap into rows: every caption whole at any width, the current tab's row
// next to the pages, and the keys and clicks that pick a tab.
#include "platform/ui/tabpages.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

using velorin::ui::TabPages;

// The position in this list is the tab's index: 0 is the longest caption and 6 the last tab, and
// the tests rely on both.
const QStringList kCaptions{QStringLiteral("Docs. de Identificação"), QStringLiteral("Dados Contatos"),
                            QStringLiteral("Dados Familiar"),         QStringLiteral("Dados Título"),
                            QStringLiteral("Dados Conta"),            QStringLiteral("Histórico"),
                            QStringLiteral("Dados Login")};

class Tabs : public ::testing::Test {
 protected:
  // Call it once at the start of a test. The fixed width decides how the tabs wrap: 500 gives
  // several rows and 900 a single one.
  void build(int width) {
    auto* layout = new QVBoxLayout(&window);
    tabs = new TabPages(&window);
    for (const QString& c : kCaptions) {
      auto* page = new QWidget;
      new QLabel(c, page);
      tabs->addTab(page, c);
    }
    layout->addWidget(tabs);
    window.setFixedSize(width, 240);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  // Rows of tabs from the top, each as its captions.
  std::vector<QStringList> rows() const {
    // Tabs with the same top edge form one row. The map sorts by that edge, so the rows come out
    // from top to bottom, with the captions of each in index order.
    std::map<int, QStringList> byTop;
    for (int i = 0; i < tabs->count(); ++i) byTop[tabs->tabRect(i).top()] << tabs->tabText(i);
    std::vector<QStringList> out;
    for (auto& [top, captions] : byTop) out.push_back(captions);
    return out;
  }
  QWidget window;
  TabPages* tabs = nullptr;
};

TEST_F(Tabs, narrow_pages_wrap_the_tabs_into_even_rows_with_every_caption_whole) {
  build(500);
  const std::vector<QStringList> r = rows();
  ASSERT_GE(r.size(), 2u);
  for (int i = 0; i < tabs->count(); ++i) {
    const QRect rect = tabs->tabRect(i);
    EXPECT_GE(rect.width(), tabs->tabStrip()->fontMetrics().horizontalAdvance(tabs->tabText(i))) << i;
    // QRect::right() is the last pixel inside the rectangle, so a tab that fits stays within the
    // strip's width.
    EXPECT_LE(rect.right(), tabs->tabStrip()->width()) << i;
  }
  // The sizes are cast to int before subtracting, as an unsigned difference would wrap around when
  // the last row is the longer one.
  EXPECT_LE(std::abs(static_cast<int>(r.front().size()) - static_cast<int>(r.back().size())), 2)
      << "the tabs shared out evenly";
  // The strip is exactly as tall as its rows, with nothing between or below them.
  EXPECT_EQ(tabs->tabStrip()->height(), static_cast<int>(r.size()) * tabs->tabRect(0).height());
}

TEST_F(Tabs, the_current_tabs_row_comes_next_to_the_pages) {
  build(500);
  tabs->setCurrentIndex(0);
  // The bottom row is the one that touches the pages.
  EXPECT_TRUE(rows().back().contains(kCaptions[0]));
  tabs->setCurrentIndex(6);
  EXPECT_TRUE(rows().back().contains(kCaptions[6]));
  // Picking tab 6 brings its row down and moves the row with tab 0 away from the pages.
  EXPECT_FALSE(rows().back().contains(kCaptions[0]));
}

TEST_F(Tabs, a_click_arrows_and_ctrl_tab_pick_a_tab) {
  build(900);
  ASSERT_EQ(rows().size(), 1u) << "wide enough for one row";
  // Created after build, so that signals from adding the tabs are not counted.
  QSignalSpy changed(tabs, &TabPages::currentChanged);
  QTest::mouseClick(tabs->tabStrip(), Qt::LeftButton, {}, tabs->tabRect(3).center());
  EXPECT_EQ(tabs->currentIndex(), 3);
  EXPECT_TRUE(tabs->currentWidget()->isVisible());
  // The arrow keys below are sent to the strip, which the click has given the focus.
  EXPECT_TRUE(tabs->tabStrip()->hasFocus());
  QTest::keyClick(tabs->tabStrip(), Qt::Key_Right);
  EXPECT_EQ(tabs->currentIndex(), 4);
  QTest::keyClick(tabs->tabStrip(), Qt::Key_Left);
  QTest::keyClick(tabs->tabStrip(), Qt::Key_Left);
  EXPECT_EQ(tabs->currentIndex(), 2);
  // Ctrl+Tab is sent to the page, not to the strip, so it must work from inside the pages as well.
  QTest::keyClick(tabs->currentWidget(), Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(tabs->currentIndex(), 3);
  QTest::keyClick(tabs->currentWidget(), Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(tabs->currentIndex(), 2);
  tabs->setCurrentIndex(6);
  QTest::keyClick(tabs->tabStrip(), Qt::Key_Right);
  EXPECT_EQ(tabs->currentIndex(), 6) << "the last tab stays";
  // The changes went to 3, 4, 3, 2, 3, 2 and 6, which makes seven; the Right on the last tab adds
  // none.
  EXPECT_EQ(changed.count(), 7);
  EXPECT_EQ(changed.last().at(0).toInt(), 6);
}

}  // namespace
