/*
 * Shows one page at a time under a strip of tabs that wraps into several rows when they do not
 * fit. TabPages holds the captions, the current index and the page stack; the strip draws and
 * hit-tests from them. Mouse, arrow keys and Ctrl+Tab go through setCurrentIndex, which switches
 * the page and repaints the strip. rows() shares the tabs out for a width, tabRect() turns that
 * into rectangles, and painting and clicking both use tabRect(), so they agree.
 */
#include "platform/ui/tabpages.h"

#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QStyleOptionFocusRect>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>

namespace velorin::ui {

// The tabs, in rows from the top; every row's tabs share its width, as multi-line tabs do.
class TabPages::Strip : public QWidget {
 public:
  explicit Strip(TabPages& owner) : QWidget(&owner), m_owner(owner) {
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
  }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    return static_cast<int>(rows(width).size()) * tabHeight();
  }
  QSize sizeHint() const override {
    int width = 0;
    for (int i = 0; i < m_owner.count(); ++i) width += naturalWidth(i);
    return {width, tabHeight()};
  }
  QSize minimumSizeHint() const override {
    int width = 0;
    for (int i = 0; i < m_owner.count(); ++i) width = std::max(width, naturalWidth(i));
    return {width, heightForWidth(width)};
  }

  // The row of the current tab is the one next to the pages, the others keep their order above
  // it, as multi-line tabs are shown.
  QRect tabRect(int index) const {
    // Refers to the cached rows: a call of rows() for another width while it is in use would
    // replace them.
    const std::vector<std::vector<int>>& r = rows(width());
    const int n = static_cast<int>(r.size());
    int rowOfCurrent = n - 1;
    for (int row = 0; row < n; ++row)
      if (std::find(r[row].begin(), r[row].end(), m_owner.currentIndex()) != r[row].end()) rowOfCurrent = row;
    for (size_t row = 0; row < r.size(); ++row) {
      // Rotates the rows until the current one is at the bottom: of 3 rows with the current tab in
      // row 0, rows 0, 1 and 2 show at 2, 0 and 1.
      const int shownRow = (static_cast<int>(row) + n - 1 - rowOfCurrent) % n;
      const std::vector<int>& tabs = r[row];
      int natural = 0;
      for (int t : tabs) natural += naturalWidth(t);
      // The room left over goes to the tabs in turn, so that the row ends at the edge.
      const int spare = std::max(0, width() - natural);
      int x = 0;
      for (size_t k = 0; k < tabs.size(); ++k) {
        // 7 spare pixels among 3 tabs make 3, 2 and 2.
        const int extra = spare / static_cast<int>(tabs.size()) + (static_cast<int>(k) < spare % static_cast<int>(tabs.size()) ? 1 : 0);
        const int w = naturalWidth(tabs[k]) + extra;
        if (tabs[k] == index) return {x, shownRow * tabHeight(), w, tabHeight()};
        x += w;
      }
    }
    return {};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QStylePainter p(this);
    const int current = m_owner.currentIndex();
    for (int i = 0; i < m_owner.count(); ++i) {
      QStyleOptionTab tab;
      tab.initFrom(this);
      tab.shape = QTabBar::RoundedNorth;
      tab.rect = tabRect(i);
      tab.text = m_owner.tabText(i);
      tab.position = QStyleOptionTab::Middle;
      // initFrom copies the whole strip's focus and hover; they are cleared here so that only the
      // tab under the mouse gets the highlight back.
      tab.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
      if (i == current) tab.state |= QStyle::State_Selected;
      if (tab.rect.contains(mapFromGlobal(QCursor::pos())) && underMouse()) tab.state |= QStyle::State_MouseOver;
      p.drawControl(QStyle::CE_TabBarTab, tab);
    }
    if (hasFocus() && current >= 0) {
      QStyleOptionFocusRect focus;
      focus.initFrom(this);
      focus.rect = tabRect(current).adjusted(4, 3, -4, -3);
      p.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
  }

  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    for (int i = 0; i < m_owner.count(); ++i) {
      if (tabRect(i).contains(event->position().toPoint())) {
        m_owner.setCurrentIndex(i);
        return;
      }
    }
  }

  void keyPressEvent(QKeyEvent* event) override {
    const int n = m_owner.count();
    if (n > 0 && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
      const int step = event->key() == Qt::Key_Right ? 1 : -1;
      // Stops at the first and last tab, unlike Ctrl+Tab, which goes round.
      m_owner.setCurrentIndex(std::clamp(m_owner.currentIndex() + step, 0, n - 1));
      return;
    }
    // Ignored here, the key goes on to the parent, whose keyPressEvent handles Ctrl+Tab.
    QWidget::keyPressEvent(event);
  }

  bool event(QEvent* event) override {
    // Tab widths depend on the font, and no real width equals -1, so the rows are worked out
    // again.
    if (event->type() == QEvent::FontChange) m_rowsWidth = -1;
    if (event->type() == QEvent::HoverMove || event->type() == QEvent::HoverLeave) update();
    return QWidget::event(event);
  }

 private:
  int tabHeight() const { return fontMetrics().height() + 10; }
  int naturalWidth(int index) const { return fontMetrics().horizontalAdvance(m_owner.tabText(index)) + 20; }

  // As few rows as the width allows, the tabs shared out evenly among them.
  const std::vector<std::vector<int>>& rows(int width) const {
    // The cache is keyed by width and tab count alone; whatever else changes a tab's width must
    // reset m_rowsWidth.
    if (width == m_rowsWidth && m_owner.count() == m_rowsCount) return m_rows;
    const auto flow = [this](int limit) {
      std::vector<std::vector<int>> out;
      int used = 0;
      for (int i = 0; i < m_owner.count(); ++i) {
        const int w = naturalWidth(i);
        // A tab wider than the limit gets a row of its own.
        if (out.empty() || (used + w > limit && !out.back().empty())) {
          out.emplace_back();
          used = 0;
        }
        out.back().push_back(i);
        used += w;
      }
      return out;
    };
    m_rows = flow(width);
    if (m_rows.size() > 1) {
      int total = 0;
      int widest = 0;
      for (int i = 0; i < m_owner.count(); ++i) {
        total += naturalWidth(i);
        widest = std::max(widest, naturalWidth(i));
      }
      const size_t n = m_rows.size();
      // Looks for the smallest limit that needs no more rows, from the average row or the widest
      // tab up, since a smaller one could not hold them. Widths 60, 60, 60 and 40 in 200 first
      // flow as 3 and 1; the search starts at 110, which needs 3 rows, and stops at 120 with 2 and
      // 2. If no limit under the width will do, the first flow stays.
      for (int limit = std::max(widest, total / static_cast<int>(n)); limit < width; ++limit) {
        std::vector<std::vector<int>> even = flow(limit);
        if (even.size() <= n) {
          m_rows = std::move(even);
          break;
        }
      }
    }
    m_rowsWidth = width;
    m_rowsCount = m_owner.count();
    return m_rows;
  }

  TabPages& m_owner;
  mutable std::vector<std::vector<int>> m_rows;
  mutable int m_rowsWidth = -1;
  mutable int m_rowsCount = -1;
};

TabPages::TabPages(QWidget* parent) : QWidget(parent) {
  m_strip = new Strip(*this);
  auto* frame = new QFrame(this);
  frame->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
  m_stack = new QStackedWidget(frame);
  auto* inner = new QVBoxLayout(frame);
  inner->setContentsMargins(4, 4, 4, 4);
  inner->addWidget(m_stack);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(m_strip);
  layout->addWidget(frame, 1);
  setFocusProxy(m_strip);
}

int TabPages::addTab(QWidget* page, const QString& caption) {
  m_captions.append(caption);
  m_stack->addWidget(page);
  m_strip->updateGeometry();
  m_strip->update();
  // The first tab becomes current at once, so currentChanged(0) is emitted before addTab returns.
  if (m_current < 0) setCurrentIndex(0);
  return count() - 1;
}

QWidget* TabPages::widget(int index) const { return m_stack->widget(index); }

int TabPages::indexOf(const QWidget* page) const { return m_stack->indexOf(const_cast<QWidget*>(page)); }

void TabPages::setCurrentIndex(int index) {
  if (index < 0 || index >= count() || index == m_current) return;
  // The index and the page are set before the signal, so that handlers see the new state.
  m_current = index;
  m_stack->setCurrentIndex(index);
  m_strip->update();
  Q_EMIT currentChanged(index);
}

QRect TabPages::tabRect(int index) const { return m_strip->tabRect(index); }

QWidget* TabPages::tabStrip() const { return m_strip; }

void TabPages::keyPressEvent(QKeyEvent* event) {
  const bool ctrlTab = event->modifiers() & Qt::ControlModifier &&
                       (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab);
  if (ctrlTab && count() > 0) {
    const bool back = event->key() == Qt::Key_Backtab || event->modifiers() & Qt::ShiftModifier;
    // Going back adds count() - 1 to avoid a negative remainder: of 4 tabs, from 0 to (0 + 3) % 4
    // = 3.
    setCurrentIndex((m_current + (back ? count() - 1 : 1)) % count());
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace velorin::ui
