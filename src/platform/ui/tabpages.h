#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

class QStackedWidget;

namespace velorin::ui {

// Pages under a strip of tabs that wraps into as many rows as its captions need, so that every
// caption is shown whole however narrow the pages are (a page control with multi-line tabs).
// A tab is picked with the mouse, with Left and Right while the strip has the focus, and with
// Ctrl+Tab and Ctrl+Shift+Tab from anywhere inside the pages.
class TabPages : public QWidget {
  Q_OBJECT
 public:
  explicit TabPages(QWidget* parent = nullptr);

  int addTab(QWidget* page, const QString& caption);
  int count() const { return static_cast<int>(m_captions.size()); }
  QWidget* widget(int index) const;
  int indexOf(const QWidget* page) const;
  QString tabText(int index) const { return m_captions.value(index); }
  int currentIndex() const { return m_current; }
  QWidget* currentWidget() const { return widget(m_current); }
  void setCurrentIndex(int index);
  void setCurrentWidget(QWidget* page) { setCurrentIndex(indexOf(page)); }

  // The tab's area in the strip's coordinates (the strip is a child of this widget).
  QRect tabRect(int index) const;
  // The strip of tabs, which takes the focus for the whole control.
  QWidget* tabStrip() const;

 Q_SIGNALS:
  void currentChanged(int index);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  class Strip;
  Strip* m_strip;
  QStackedWidget* m_stack;
  QStringList m_captions;
  int m_current = -1;
};

}  // namespace velorin::ui
