#pragma once

#include "platform/db/dataset.h"
#include "platform/export/rowsource.h"
#include "platform/ui/fieldformat.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace velorin::ui {

// One column of a dataset written to a spreadsheet: the field (by name), its title, its width
// in the spreadsheet's characters (0: the default) and the format the screen shows it in, which
// tells money from other decimals and a day from a moment.
struct ExportField {
  QString field;
  QString title;
  int width = 0;
  ValueFormat format = ValueFormat::Auto;
  // The row's value when the dataset does not hold it (see GridColumn::value).
  std::function<QVariant(int row)> value = {};
};

// The characters a spreadsheet column needs to be as wide as `pixels` on the screen (a
// spreadsheet's character is its default font's digit, 7 pixels, plus 5 pixels of margin).
int spreadsheetWidth(int pixels);

// The rows of a dataset as an export reads them, the columns `fields` name, each cell read
// through the dataset's columns in the form its kind asks (text as UTF-8 bytes, numbers, days),
// never as a QVariant where the column's type is one of the usual ones. The kind of a column
// comes from its field's type and format: whole numbers, decimals (money where shown as money),
// days, moments, booleans, text.
//
// Memory reads the rows the dataset holds, as they stand (the rows it wrote included). Server
// runs the dataset's statement again, with its parameters, through a cursor in a transaction of
// its own on the dataset's session, and reads it a page at a time: memory stays the same for
// a list of any length, and the session stays as a transaction pooler expects (the cursor ends
// with the transaction, nothing is left on the server's session). The transaction ends when the
// last page was read, and when the source is destroyed before.
class DatasetRowSource : public exporting::RowSource {
 public:
  enum class Reading { Memory, Server };
  static constexpr int kPageRows = 5000;

  DatasetRowSource(const db::Dataset& dataset, const std::vector<ExportField>& fields, Reading reading);
  ~DatasetRowSource() override;
  DatasetRowSource(const DatasetRowSource&) = delete;
  DatasetRowSource& operator=(const DatasetRowSource&) = delete;

  // Server for a list longer than a page whose rows are all the statement's own (none written
  // or removed by the dataset since it was opened); Memory otherwise.
  static Reading readingFor(const db::Dataset& dataset, bool rowsAreTheStatements);

  const std::vector<exporting::Column>& columns() const override { return m_columns; }
  bool next() override;
  qint64 rowCount() const override { return m_expectedRows; }

  bool isNull(int col) const override;
  QByteArrayView text(int col) const override;
  qint64 integer(int col) const override;
  QByteArrayView decimalText(int col) const override;
  double decimal(int col) const override;
  QDate date(int col) const override;
  QTime time(int col) const override;
  bool boolean(int col) const override;

 private:
  struct Field {
    int index = -1;  // the dataset's column, -1 when it has none of that name
    unsigned int type = 0;
    ValueFormat format = ValueFormat::Auto;
    std::function<QVariant(int row)> value;  // a value from outside the dataset
  };
  const std::function<QVariant(int row)>& hook(int col) const { return m_fields[static_cast<size_t>(col)].value; }
  bool nextPage();
  void beginCursor();
  void endCursor() noexcept;
  QByteArrayView keep(int col, QByteArray bytes) const;
  // The current cell's value as the dataset decodes it, for the types read no other way.
  QVariant variant(int col) const;
  // The current cell's stored bytes (Server).
  QByteArrayView bytes(int col) const { return m_readers[static_cast<size_t>(col)].bytes(m_row); }

  const db::Dataset& m_dataset;
  Reading m_reading;
  std::vector<Field> m_fields;
  std::vector<exporting::Column> m_columns;
  qint64 m_expectedRows = -1;
  int m_row = -1;
  int m_pageRows = 0;
  bool m_done = false;
  // Memory: the dataset's columns, which keep the rows they were taken from.
  std::vector<db::Dataset::Column> m_memory;
  // Server: the session, whether the transaction is ours, the current page and its readers.
  db::Session* m_session = nullptr;
  bool m_cursorOpen = false;
  bool m_ownTransaction = false;
  db::Result m_page;
  std::vector<db::ColumnReader> m_readers;
  mutable std::vector<QByteArray> m_texts;  // the current row's texts, by column
};

// One list the user exports: its name (proposed, with the day, as the file's name), the session
// its rows are read on (which waits in the progress box), the rows and how many there are.
struct ListExport {
  QString name;
  db::Session* session = nullptr;
  std::function<std::unique_ptr<exporting::RowSource>()> rows;
  qint64 rowCount = -1;  // 0: nothing to export, and the user is told so; -1 unknown
};

// What the user does to export a list: the save dialog (a workbook or text separated by
// semicolons, chosen by the file's suffix; a name without either gets the workbook's), in the
// folder of the last export of this run, at first the documents folder; the progress box with
// "Cancelar" once the export has taken 2 seconds; a notice naming the file written, or saying
// that the export was cancelled; an error box with the failure's text. A cancelled or failed
// export leaves no file. True when the file was written.
bool exportList(QWidget* owner, const ListExport& list);

// The folder the export's save dialog opens in: the last one chosen in this run while it exists,
// else the user's documents folder.
QString lastExportFolder();

// The name the save dialog proposes: the list's name and the day, made fit for a file name.
QString proposedExportName(const QString& listName, const QDate& day);

}  // namespace velorin::ui
