#pragma once

#include "platform/db/dataset.h"
#include "platform/ui/fieldformat.h"
#include "platform/ui/listexport.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QTableView>

#include <functional>
#include <vector>

class QAction;
class QPainter;

namespace velorin::ui {

// Draws a cell's content in place of the grid's one line of text (an owner-drawn cell). It runs
// once the cell's background and selection are painted, with the painter clipped to the cell and
// set to the cell's font and text colour; `area` is the cell less the margins the grid's texts keep.
using CellDraw = std::function<void(QPainter& painter, const QRect& area, const QString& text)>;

// One column of a grid: the field it shows (by name), its title and width in pixels, and how its
// cells are drawn when not as one line of text.
struct GridColumn {
  QString field;
  QString title;
  int width = 64;
  ValueFormat format = ValueFormat::Auto;
  CellDraw draw = {};  // empty: the value on one line
  // A value the dataset does not hold (a drawn cell read from elsewhere), by the dataset's row:
  // what "Exportar" writes in the column. Such a list is exported from the rows in memory.
  std::function<QVariant(int row)> value = {};
};

// Read-only rows of a dataset for a grid: each cell is read from the dataset's rows when shown,
// through its field's column taken once per change of the rows (which keeps the rows it shows
// until the next), and its text formatted once and kept while the rows stay (for the rows shown
// lately, not a copy of the whole result). Follows the
// dataset: rows that go (closed, removed) are removed from the model, rows that come (opened,
// posted) inserted, and the model is reset only when the grid's columns come from other fields
// than before; so the views keep their section sizes and measure nothing again.
class DatasetModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  DatasetModel(db::Dataset& dataset, std::vector<GridColumn> columns, QObject* parent = nullptr);

  db::Dataset* dataset() const { return m_dataset; }
  const std::vector<GridColumn>& columns() const { return m_columns; }
  // The dataset's rows are all its statement's own: none was written or removed by the dataset
  // since it was last opened.
  bool rowsAreTheStatements() const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  void multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  struct Field {
    int index = -1;  // the dataset's column, -1 when absent
    unsigned int type = 0;
    db::Dataset::Column column;
    bool asText = false;  // the column's own text is the cell's (texts and whole numbers shown as they are)
    bool number = false;  // aligned right
  };
  // The texts of a run of rows, each row's formatted when it is first shown.
  struct Block {
    int first = -1;
    quint32 formatted = 0;       // a bit per row of the run
    std::vector<QString> texts;  // row-major, columns().size() per row
  };
  static constexpr int kBlockRows = 32;
  static constexpr size_t kBlocks = 32;

  void reload();
  // The text a cell shows; the row is within the rows.
  const QString& displayText(int row, int column) const;
  QVariant alignment(int column) const;

  QPointer<db::Dataset> m_dataset;
  std::vector<GridColumn> m_columns;
  std::vector<Field> m_fields;
  int m_rows = 0;
  mutable std::vector<Block> m_blocks;  // most recently used last
  quint64 m_openedVersion = 0;          // the dataset's rows version when it was last opened
};

// A read-only grid over a dataset: whole-row selection, every other row shaded, no editing.
// The grid's current row is the dataset's: the user's move to another row drops a change in
// progress (it is never stored by a move) and makes that row current. Its grid lines are those
// of a table view (solid, in the style's colour, on the last pixel of each cell's row and
// column), filled as rectangles with each cell rather than stroked pixel by pixel.
class DatasetGrid : public QTableView {
  Q_OBJECT
 public:
  DatasetGrid(db::Dataset& dataset, std::vector<GridColumn> columns, QWidget* parent = nullptr);

  DatasetModel* datasetModel() const { return m_model; }
  bool hasRows() const { return m_model->rowCount() > 0; }
  // The current row stays marked as selected while the grid's window is not the active one.
  void setAlwaysShowSelection(bool on);
  // Typing in the grid does not jump to a matching row.
  void keyboardSearch(const QString&) override {}

  // Offers "Exportar" (Ctrl+E while the grid shows, and its context menu): the list written as a
  // spreadsheet named after `listName`, once `gate` lets it (the gate checks the screen's right
  // and shows the refusal itself, answering false). A screen with a context menu of its own
  // adds the action returned to it.
  QAction* enableExport(const QString& listName, std::function<bool()> gate);
  // Told of each export once its file is written whole, with the rows it holds.
  void setExportRecorder(std::function<void(const db::Dataset& rows)> recorder) { m_exportRecorder = std::move(recorder); }
  QAction* exportAction() const { return m_exportAction; }
  // The columns the grid shows, in the order and at the widths it shows them.
  std::vector<ExportField> exportFields() const;
  // The rows as an export reads them (see DatasetRowSource): page by page from the server for
  // a long list whose rows are all its statement's own, from the rows held otherwise.
  std::unique_ptr<exporting::RowSource> exportRows() const;
  // What "Exportar" does.
  void exportList();

 Q_SIGNALS:
  // A double click anywhere in the grid, on a row or not.
  void gridDoubleClicked();

 protected:
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void followDataset();

  DatasetModel* m_model;
  bool m_syncing = false;
  QAction* m_exportAction = nullptr;
  QString m_listName;
  std::function<bool()> m_exportGate;
  std::function<void(const db::Dataset&)> m_exportRecorder;
};

}  // namespace velorin::ui
