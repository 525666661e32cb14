#pragma once

#include "platform/report/engine/prepared.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QPrinter;
class QPrintPreviewWidget;
class QSpinBox;

namespace velorin::report {

class Report;

// The boxes the preview asks through; empty members fall back to Qt's own dialogs, so that a
// program can route them through its prompts and tests can answer them from a script.
struct PreviewPrompts {
  std::function<QString(QWidget*, const QString& title, const QString& filter)> openFileName;
  std::function<QString(QWidget*, const QString& title, const QString& suggested, const QString& filter)> saveFileName;
  std::function<bool(QWidget*, QPrinter&)> printDialog;
  std::function<void(QWidget*, const QString& title, const QString& text)> information;
  std::function<void(QWidget*, const QString& title, const QString& text)> error;
  std::function<void(QWidget*, const QString& path)> showPdf;  // a saved report opened again
};

// Modal preview of a prepared report: zoom, fit width or page, page navigation, open a saved
// report, save as PDF, print, find, help and close. It stays open after printing.
class PreviewDialog : public QDialog {
  Q_OBJECT
 public:
  PreviewDialog(const PreparedReport& report, const QString& title, PreviewPrompts prompts = {},
                QWidget* parent = nullptr);
  ~PreviewDialog() override;

  int currentPage() const;  // 1-based
  int pageCount() const;
  double zoomFactor() const;
  FindHit lastHit() const { return m_hit; }
  QPrintPreviewWidget* previewWidget() const { return m_preview; }
  QLineEdit* findEdit() const { return m_findText; }

  QAction* action(const QString& name) const;  // by its object name, e.g. "salvar"

 public Q_SLOTS:
  void zoomIn();
  void zoomOut();
  void fitWidth();
  void fitPage();
  void goToPage(int page);  // 1-based
  void firstPage();
  void previousPage();
  void nextPage();
  void lastPage();
  void openSaved();
  void saveAs();
  void print();
  void find();  // the next hit of the find box's text
  void help();

 private:
  void paintPages(QPrinter* printer);
  void updatePageLabel();
  QAction* addAction(const QString& name, const QString& text, const QKeySequence& key,
                     void (PreviewDialog::*slot)());

  const PreparedReport& m_report;
  PreviewPrompts m_prompts;
  std::unique_ptr<QPrinter> m_printer;
  QPrintPreviewWidget* m_preview = nullptr;
  QSpinBox* m_pageBox = nullptr;
  QLabel* m_pageLabel = nullptr;
  QLineEdit* m_findText = nullptr;
  FindHit m_hit;
  QString m_lastFind;
};

// Prepares a report while a progress box shows how far it got (after a short delay) and the
// window stays responsive. False when the user cancelled.
bool prepareWithProgress(Report& report, QWidget* parent);

}  // namespace velorin::report
