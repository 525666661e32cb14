#pragma once

#include <QHash>
#include <QStackedWidget>

#include <functional>

namespace velorin::ui {

// Pages in one frame without tabs: the user moves between them only through the screen's own
// actions. A page's show handler (the screen's Tab…Show) runs whenever the page becomes the
// visible one: when it is made current while the frame shows, and when the frame is shown with
// it current.
class PageStack : public QStackedWidget {
  Q_OBJECT
 public:
  explicit PageStack(QWidget* parent = nullptr);

  void addPage(QWidget* page, std::function<void()> onShow = {});
  void showPage(QWidget* page);
  bool isCurrent(const QWidget* page) const { return currentWidget() == page; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void pageShown(int index);

  QHash<QWidget*, std::function<void()>> m_onShow;
};

}  // namespace velorin::ui
