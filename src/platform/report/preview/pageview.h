#pragma once

#include "platform/report/engine/prepared.h"

#include <QAbstractScrollArea>

namespace velorin::report {

// The prepared pages one below the other, drawn straight from their display lists by the
// routine that prints them: only the pages in view, only the strip that needs drawing, at the
// current zoom. Nothing is drawn ahead or kept, so opening and scrolling cost the same on a
// page of any report, whatever its length.
class PageView : public QAbstractScrollArea {
  Q_OBJECT
 public:
  enum class ZoomMode { Custom, FitWidth, FitPage };
  static constexpr double kMinZoom = 0.1;
  static constexpr double kMaxZoom = 8.0;

  explicit PageView(const PreparedReport& report, QWidget* parent = nullptr);

  int pageCount() const { return m_report.pageCount(); }
  // The page the user is reading (0-based): the one last gone to, or the one scrolled into view.
  int currentPage() const { return m_current; }
  // Shows the page from its top.
  void setCurrentPage(int page);

  // 1: the page at its real size on a screen of the usual resolution.
  double zoom() const { return m_zoom; }
  ZoomMode zoomMode() const { return m_mode; }
  // Both keep the current page in view where it was.
  void setZoom(double zoom);
  void setZoomMode(ZoomMode mode);

  // Marks a find hit and brings it into view (on its page, wherever it lies).
  void showHit(FindHit hit);
  FindHit highlighted() const { return m_hit; }

  // Where a page lies in the viewport's coordinates (possibly outside it).
  QRect pageRect(int page) const;

 Q_SIGNALS:
  void currentPageChanged(int page);
  void zoomChanged(double zoom);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  double basePxPerMm() const;  // device pixels per mm at zoom 1
  QSize pageSize() const;      // at the current zoom
  int stride() const;          // a page and the gap below it
  int pageTop(int page) const; // in content coordinates
  int pageAtContentY(int y) const;
  double fitZoom(ZoomMode mode) const;
  void applyZoom(double zoom);
  void updateScrollBars();
  void scrollToContentY(int y);
  void setCurrent(int page);

  const PreparedReport& m_report;
  double m_zoom = 1.0;
  ZoomMode m_mode = ZoomMode::FitWidth;
  int m_current = 0;
  bool m_scrolling = false;  // our own scroll: the current page is the one asked for
  FindHit m_hit;
};

}  // namespace velorin::report
