#pragma once

#include "platform/report/engine/prepared.h"
#include "platform/report/preview/progress.h"

#include <QDialog>
#include <QString>

#include <functional>

class QAction;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPrinter;
class QSpinBox;

namespace velorin::report {

class PageView;

// The boxes the preview asks through; empty members fall back to the program's prompts and
// Qt's print dialog, so that tests can answer them from a script.
struct PreviewPrompts {
  // `suggested`: the folder to open in, or a file in that folder.
  std::function<QString(QWidget*, const QString& title, const QString& suggested, const QString& filter)> openFileName;
  std::function<QString(QWidget*, const QString& title, const QString& suggested, const QString& filter)> saveFileName;
  std::function<bool(QWidget*, QPrinter&)> printDialog;
  std::function<void(QWidget*, const QString& title, const QString& text)> information;
  std::function<void(QWidget*, const QString& title, const QString& text)> error;
  std::function<void(QWidget*, const QString& path)> showPdf;  // a saved report opened again
};

// Modal preview of a prepared report: zoom, fit width or page, page navigation, open a saved
// report, save as PDF, print, find, help and close. It opens at once on a report of any size
// (the pages are drawn as they come into view) and stays open after printing. Printing and
// saving go page by page with a progress box; closing the window meanwhile stops them first.
// The file dialogs open in the folder last used, at first the user's documents folder.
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
  PageView* pageView() const { return m_view; }
  QLineEdit* findEdit() const { return m_findText; }
  QSpinBox* pageBox() const { return m_pageBox; }
  // Whether a print or a save is running.
  bool busy() const { return m_job != nullptr; }

  QAction* action(const QString& name) const;  // by its object name, e.g. "salvar"

  // Offers "Exportar Dados" (Ctrl+E) in the tool bar: the report's data written as a spreadsheet
  // by `exportData`, which is given the preview window to show its boxes over.
  using DataExport = std::function<void(QWidget* preview)>;
  void setDataExport(DataExport exportData);

  // The folder the file dialogs open in: the one last used in this run while it exists, else
  // the user's documents folder.
  static QString lastFolder();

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
  void exportData();
  void help();
  // Stops a running print or save first, then closes.
  void done(int result) override;

 private:
  QWidget* buildToolBar();
  // Moves what follows paging to a second row when one row would not fit on the screen.
  void fitToolRows();
  void updatePageBox();
  QAction* addAction(const QString& name, const QString& text, const QKeySequence& key,
                     void (PreviewDialog::*slot)());
  // Runs a job of pages with its progress box; false when it was stopped.
  bool runJob(const QString& label, const std::function<bool(const PageProgress&)>& job);
  // Closes now if the window was closed while a job ran.
  void finishPendingClose();

  const PreparedReport& m_report;
  PreviewPrompts m_prompts;
  PageView* m_view = nullptr;
  QSpinBox* m_pageBox = nullptr;
  QHBoxLayout* m_toolRow = nullptr;
  QHBoxLayout* m_toolRow2 = nullptr;  // from "Abrir" on, when one row is too wide for the screen
  int m_splitAt = 0;                  // where the second row's part starts in the first
  bool m_toolRowsSplit = false;
  int m_exportAt = 0;  // where "Exportar Dados" goes in the tool bar
  DataExport m_dataExport;
  QLabel* m_pageLabel = nullptr;
  QLineEdit* m_findText = nullptr;
  FindHit m_hit;
  QString m_lastFind;
  PageJobProgress* m_job = nullptr;
  bool m_closePending = false;
  int m_closeResult = QDialog::Rejected;
};

}  // namespace velorin::report
