/*
 * Exports a list to a workbook or a CSV file and supplies the rows it is written from.
 * exportList() asks for the path, has the caller's factory build a row source, passes it to
 * exportRows() and reports the outcome. DatasetRowSource is such a source: it serves one current
 * row, either from the dataset's columns in memory or from pages fetched through a server cursor.
 * next() must have returned true before a cell is read. The folder chosen last is kept for the
 * life of the process.
 */
#include "platform/ui/listexport.h"

#include "platform/desktop/clock.h"
#include "platform/export/spreadsheet.h"
#include "platform/files/fileerror.h"
#include "platform/files/workfile.h"
#include "platform/format/format.h"
#include "platform/ui/guard.h"
#include "platform/ui/progressdialog.h"
#include "platform/ui/prompts.h"

#include <libpq-fe.h>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <charconv>
#include <cmath>
#include <optional>

namespace velorin::ui {

namespace {

namespace ex = exporting;

const QString kFiltroPlanilha = QStringLiteral("Planilha do Excel (*.xlsx)");
const QString kFiltroTexto = QStringLiteral("Texto separado por ponto e vírgula (*.csv)");
const QString kTitulo = QStringLiteral("Exportar");
const QString kExportada = QStringLiteral("Lista exportada para %1.");
const QString kCancelada = QStringLiteral("Exportação cancelada; nenhum arquivo foi gravado.");
const QString kNenhumRegistro = QStringLiteral("Nenhum Registro para Exportação!");
const QString kSubstituir = QStringLiteral("O arquivo %1 já existe. Deseja substituí-lo?");

// The export's cursor; it lives only in the transaction that declares it.
const QString kCursor = QStringLiteral("velorin_exportacao");

// The progress box shows once an export has taken this long.
constexpr qint64 kProgressAfterMs = 2000;
// The time limit above is checked only when the exporter calls back, so the box can appear
// somewhat later than that.
constexpr int kProgressEvery = 500;

// text() passes the stored text of these types on without formatValue(), so a type added here no
// longer follows the screen's format.
bool isTextType(unsigned int type) {
  switch (type) {
    case db::oid::Text:
    case db::oid::Varchar:
    case db::oid::Bpchar:
    case db::oid::Name:
    case db::oid::Char:
    case db::oid::Unknown:
      return true;
    default:
      return false;
  }
}

bool isIntegerType(unsigned int type) {
  return type == db::oid::Int2 || type == db::oid::Int4 || type == db::oid::Int8;
}
bool isFloatType(unsigned int type) { return type == db::oid::Float4 || type == db::oid::Float8; }
bool isNumberType(unsigned int type) { return isIntegerType(type) || isFloatType(type) || type == db::oid::Numeric; }
bool isMomentType(unsigned int type) { return type == db::oid::Timestamp || type == db::oid::Timestamptz; }

// What a column's cells are written as: from its type, and from the format the screen shows it
// in where that says more (money, a moment's day alone).
ex::Column columnOf(const ExportField& f, unsigned int type, const db::TypeSize& size) {
  // Text is the fallback: a format that does not fit the column's type, such as Decimal2 on a
  // varchar, leaves the column as text.
  ex::Column c{.title = f.title, .kind = ex::ColumnKind::Text, .scale = -1, .width = f.width};
  switch (f.format) {
    case ValueFormat::Decimal2:
      if (isNumberType(type)) c.kind = ex::ColumnKind::Money;
      return c;
    case ValueFormat::Date:
      if (type == db::oid::Date || isMomentType(type)) c.kind = ex::ColumnKind::Date;
      return c;
    case ValueFormat::DateTime:
      if (type == db::oid::Date) c.kind = ex::ColumnKind::Date;
      if (isMomentType(type)) c.kind = ex::ColumnKind::Timestamp;
      return c;
    case ValueFormat::Time:
      // Stays text even for a timestamp, so that text() writes the HH:mm:ss the screen shows.
      return c;
    case ValueFormat::Auto:
      break;
  }
  if (isIntegerType(type)) {
    c.kind = ex::ColumnKind::Integer;
  } else if (type == db::oid::Numeric) {
    c.kind = ex::ColumnKind::Decimal;
    // A numeric(10,2) column gets scale 2; a numeric declared without a precision keeps -1.
    if (size.precision > 0) c.scale = size.scale;
  } else if (isFloatType(type)) {
    c.kind = ex::ColumnKind::Decimal;
  } else if (type == db::oid::Date) {
    c.kind = ex::ColumnKind::Date;
  } else if (isMomentType(type)) {
    c.kind = ex::ColumnKind::Timestamp;
  } else if (type == db::oid::Bool) {
    c.kind = ex::ColumnKind::Boolean;
  }
  return c;
}

// Gives the fewest digits that read back as the same double, so 0.1 is written "0.1" and not
// "0.10000000000000001". The fallback's 17 digits also read back exactly, only longer.
QByteArray shortest(double v) {
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  return ec == std::errc() ? QByteArray(buffer, end - buffer) : QByteArray::number(v, 'g', 17);
}

// Returned by reference because exportList() assigns through it; lastExportFolder() reads the same
// string.
QString& rememberedFolder() {
  static QString folder;
  return folder;
}

}  // namespace

// 75 pixels give (75 - 5) / 7 = 10 characters. A width of 3 pixels would round to 0, which stands
// for the default width, so a positive width gives at least 1.
int spreadsheetWidth(int pixels) { return pixels <= 0 ? 0 : std::max(1, static_cast<int>(std::lround((pixels - 5) / 7.0))); }

// ---- DatasetRowSource ---------------------------------------------------------------------------

DatasetRowSource::DatasetRowSource(const db::Dataset& dataset, const std::vector<ExportField>& fields, Reading reading)
    : m_dataset(dataset), m_reading(reading) {
  const bool open = dataset.isOpen();
  for (const ExportField& f : fields) {
    Field field;
    field.format = f.format;
    field.value = f.value;
    // A field with a value function is not looked up in the dataset, even if a column of that name
    // exists. Index -1 leaves the type at 0, which columnOf() turns into text.
    field.index = open && !f.value ? dataset.fieldIndex(f.field) : -1;
    db::TypeSize size;
    if (field.index >= 0) {
      field.type = dataset.fieldType(field.index);
      size = dataset.fieldSize(field.index);
    }
    ex::Column column = columnOf(f, field.type, size);
    // A value from outside: its kind is what its format says (a day, an amount) or text.
    if (f.value && f.format == ValueFormat::Date) column.kind = ex::ColumnKind::Date;
    if (f.value && f.format == ValueFormat::Decimal2) column.kind = ex::ColumnKind::Money;
    // Such values are known for the rows in memory only.
    if (f.value) m_reading = Reading::Memory;
    m_fields.push_back(std::move(field));
    m_columns.push_back(column);
  }
  // Sized once and not resized afterwards, because the views that keep() hands out point into
  // these arrays.
  m_texts.resize(m_fields.size());
  m_expectedRows = open ? dataset.rowCount() : 0;
  // A closed dataset makes a source without rows: m_pageRows stays 0, and m_done stops nextPage()
  // before it would use m_session, which is still null here.
  if (!open) {
    m_done = true;
    return;
  }
  if (m_reading == Reading::Memory) {
    // The rows the columns were taken from: a row being inserted is not one of them yet.
    m_pageRows = 0;
    bool any = false;
    for (const Field& f : m_fields) {
      // A field without a dataset column still gets an empty entry, so that m_memory and m_fields
      // share the same column numbers.
      m_memory.push_back(f.index >= 0 ? dataset.column(f.index) : db::Dataset::Column());
      if (f.index < 0) continue;
      // The smallest count wins, so no column is read past its end: columns holding 10 and 9 rows
      // give 9.
      m_pageRows = any ? std::min(m_pageRows, m_memory.back().rowCount()) : m_memory.back().rowCount();
      any = true;
    }
    // No field came from the dataset itself, so its own row count is the only one there is.
    if (!any) m_pageRows = dataset.rowCount();
    m_expectedRows = m_pageRows;
  } else {
    m_session = &dataset.session();
  }
}

DatasetRowSource::~DatasetRowSource() { endCursor(); }

// The limit is exclusive: 5000 rows are read from memory, 5001 through the cursor. Rows the
// dataset has changed must come from memory, since running the statement again need not return
// them as the user sees them.
DatasetRowSource::Reading DatasetRowSource::readingFor(const db::Dataset& dataset, bool rowsAreTheStatements) {
  return rowsAreTheStatements && dataset.isOpen() && dataset.rowCount() > kPageRows ? Reading::Server
                                                                                     : Reading::Memory;
}

void DatasetRowSource::beginCursor() {
  db::Session& s = *m_session;
  // A transaction already open is left as it is; otherwise the cursor has one of its own.
  m_ownTransaction = PQtransactionStatus(s.handle()) == PQTRANS_IDLE;
  if (m_ownTransaction) s.exec(QStringLiteral("begin"));
  // Set before the declare: if that statement fails, endCursor() still rolls back the transaction
  // begun above.
  m_cursorOpen = true;
  // The statement is appended after arg() has run, so a "%1" within its own text is not taken for
  // a placeholder.
  s.exec(QStringLiteral("declare %1 no scroll cursor for\n").arg(kCursor) + m_dataset.query().text(),
         m_dataset.query().params());
}

void DatasetRowSource::endCursor() noexcept {
  if (!m_cursorOpen) return;
  // Cleared first, so the destructor's call does nothing once nextPage() has ended the cursor.
  m_cursorOpen = false;
  // A closed or busy session cannot take another statement, so none is sent.
  if (!m_session || !m_session->isOpen() || m_session->isBusy()) return;
  try {
    if (m_ownTransaction) {
      // Nothing was changed: a rollback ends the transaction, its cursor with it, whatever state
      // a failure left it in.
      if (PQtransactionStatus(m_session->handle()) != PQTRANS_IDLE) m_session->exec(QStringLiteral("rollback"));
    } else if (PQtransactionStatus(m_session->handle()) == PQTRANS_INTRANS) {
      // In someone else's transaction only the cursor is closed, and only while that transaction
      // is in good order. A failed one would reject the close, and the rollback its owner must do
      // removes the cursor anyway.
      m_session->exec(QStringLiteral("close %1").arg(kCursor));
    }
  } catch (...) {
    // A connection lost meanwhile took the transaction with it.
  }
}

bool DatasetRowSource::nextPage() {
  if (m_reading == Reading::Memory || m_done) return false;
  if (!m_cursorOpen) beginCursor();
  // The readers were built on the old page, so they go before it does. The page is then emptied
  // before the fetch, so that two pages are not held at once.
  m_readers.clear();
  m_page = db::Result();
  m_page = m_session->exec(QStringLiteral("fetch forward %1 from %2").arg(kPageRows).arg(kCursor));
  m_pageRows = m_page.rowCount();
  for (const Field& f : m_fields) m_readers.emplace_back(f.index >= 0 ? db::ColumnReader(m_page, f.index) : db::ColumnReader());
  // 12000 rows arrive as 5000, 5000 and 2000, and the short page ends the reading. With exactly
  // 10000 rows the end shows only in a third, empty fetch.
  if (m_pageRows < kPageRows) {
    // The last page: the transaction ends now, the page's rows stay readable.
    m_done = true;
    endCursor();
  }
  m_row = 0;
  return m_pageRows > 0;
}

bool DatasetRowSource::next() {
  // m_row starts at -1, so the first call in memory moves to row 0. For the server m_pageRows
  // starts at 0, so the first call falls through to nextPage(), which declares the cursor.
  if (m_row + 1 < m_pageRows) {
    ++m_row;
    return true;
  }
  if (m_reading == Reading::Memory) {
    m_row = m_pageRows;
    return false;
  }
  return nextPage();
}

// The returned view points into the column's slot: it holds until a text of the same column is
// kept again or the source is destroyed. Callers needing it longer must copy it.
QByteArrayView DatasetRowSource::keep(int col, QByteArray bytes) const {
  QByteArray& slot = m_texts[static_cast<size_t>(col)];
  slot = std::move(bytes);
  return slot;
}

QVariant DatasetRowSource::variant(int col) const {
  // The function expects a row number of the dataset. m_row is one only in memory, where the
  // constructor puts every source that has such a function; in a server page it restarts at 0.
  if (hook(col)) return hook(col)(m_row);
  if (m_reading == Reading::Memory) return m_memory[static_cast<size_t>(col)].value(m_row);
  const db::ColumnReader& r = m_readers[static_cast<size_t>(col)];
  return r.value(m_row);
}

bool DatasetRowSource::isNull(int col) const {
  if (hook(col)) return variant(col).isNull();
  if (m_reading == Reading::Memory) return m_memory[static_cast<size_t>(col)].isNull(m_row);
  return m_readers[static_cast<size_t>(col)].isNull(m_row);
}

QByteArrayView DatasetRowSource::text(int col) const {
  const Field& f = m_fields[static_cast<size_t>(col)];
  if (f.value) return keep(col, formatValue(variant(col), f.format).toUtf8());
  if (isTextType(f.type)) {
    // Not copied into m_texts, so treat this view as good only until next() is called.
    if (m_reading == Reading::Server) return bytes(col);  // the stored UTF-8 itself
    return keep(col, m_memory[static_cast<size_t>(col)].text(m_row).toUtf8());
  }
  if (m_columns[static_cast<size_t>(col)].kind == ex::ColumnKind::Text)
    return keep(col, formatValue(variant(col), f.format).toUtf8());
  // A value its kind cannot hold: as the server writes it.
  const QVariant v = variant(col);
  // A day or moment Qt cannot represent, such as PostgreSQL's infinity, has no valid QDateTime and
  // is written as a word.
  if ((f.type == db::oid::Date || isMomentType(f.type)) && !v.toDateTime().isValid()) {
    const QByteArrayView raw = m_reading == Reading::Server ? bytes(col) : QByteArrayView();
    // The server sends binary integers high byte first, so the first byte carries the sign: the
    // date -infinity starts with 0x80, negative as a signed char, while infinity starts with 0x7F.
    const bool before = raw.size() >= 4 && static_cast<signed char>(raw[0]) < 0;
    return keep(col, before ? QByteArrayLiteral("-infinity") : QByteArrayLiteral("infinity"));
  }
  return keep(col, v.toString().toUtf8());
}

qint64 DatasetRowSource::integer(int col) const {
  if (hook(col)) return variant(col).toLongLong();
  if (m_reading == Reading::Memory) return m_memory[static_cast<size_t>(col)].integer(m_row);
  return m_readers[static_cast<size_t>(col)].integer(m_row);
}

QByteArrayView DatasetRowSource::decimalText(int col) const {
  const Field& f = m_fields[static_cast<size_t>(col)];
  if (isIntegerType(f.type)) return keep(col, QByteArray::number(integer(col)));
  if (isFloatType(f.type)) return keep(col, shortest(decimal(col)));
  if (f.type == db::oid::Numeric && m_reading == Reading::Server) {
    const QByteArrayView raw = bytes(col);
    // The digits are decoded straight from the server's bytes. Going through a double would round
    // a value such as 12345678901234567.89.
    return keep(col, db::decodeNumericText(raw.data(), static_cast<int>(raw.size())).toLatin1());
  }
  const QVariant v = variant(col);
  if (v.typeId() == QMetaType::Double) return keep(col, shortest(v.toDouble()));
  return keep(col, v.toString().toUtf8());
}

double DatasetRowSource::decimal(int col) const {
  const Field& f = m_fields[static_cast<size_t>(col)];
  if (f.value) return variant(col).toDouble();
  if (isIntegerType(f.type)) return static_cast<double>(integer(col));
  if (m_reading == Reading::Memory) {
    if (f.type == db::oid::Numeric || isFloatType(f.type)) return m_memory[static_cast<size_t>(col)].real(m_row);
    return RowSource::decimal(col);
  }
  if (isFloatType(f.type)) return m_readers[static_cast<size_t>(col)].real(m_row);
  return RowSource::decimal(col);
}

QDate DatasetRowSource::date(int col) const {
  const Field& f = m_fields[static_cast<size_t>(col)];
  if (f.value) {
    const QVariant v = variant(col);
    return v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
  }
  if (m_reading == Reading::Memory && f.type == db::oid::Date) {
    // The day's text is read without a QVariant for the rows of the result.
    return ex::TextRowSource::parseDate(m_memory[static_cast<size_t>(col)].text(m_row).toLatin1());
  }
  const QVariant v = variant(col);
  return v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
}

QTime DatasetRowSource::time(int col) const {
  const QVariant v = variant(col);
  // A value that is not a date and time, such as a plain day, reads as midnight.
  return v.typeId() == QMetaType::QDateTime ? v.toDateTime().time() : QTime(0, 0);
}

bool DatasetRowSource::boolean(int col) const {
  if (hook(col)) return variant(col).toBool();
  if (m_reading == Reading::Server) {
    const QByteArrayView raw = bytes(col);
    // The stored boolean is a byte of 0 or 1, not a letter; a cell without bytes reads as false.
    return !raw.isEmpty() && raw[0] != 0;
  }
  return variant(col).toBool();
}

// ---- The user's export ---------------------------------------------------------------------------

QString lastExportFolder() {
  // Checked on each call, because the folder may have been removed or its drive unplugged since
  // the last export.
  if (!rememberedFolder().isEmpty() && QFileInfo(rememberedFolder()).isDir()) return rememberedFolder();
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

QString proposedExportName(const QString& listName, const QDate& day) {
  // "Clientes" on 5 March 2024 goes in as "Clientes 05-03-2024"; the day has hyphens because a
  // slash would separate folders. The suffix is added after the name has been made fit, so that
  // step cannot alter it.
  return files::safeFileName(listName.trimmed() + QLatin1Char(' ') + day.toString(QStringLiteral("dd-MM-yyyy")),
                             QStringLiteral("Lista")) +
         QStringLiteral(".xlsx");
}

bool exportList(QWidget* owner, const ListExport& list) {
  // Only a known 0 stops here; -1, an unknown count, goes on to the dialog.
  if (list.rowCount == 0) {
    notice(kNenhumRegistro);
    return false;
  }
  const QString proposed = QDir(lastExportFolder()).filePath(proposedExportName(list.name, desktop::localDate()));
  QString path = saveFileName(kTitulo, proposed, kFiltroPlanilha + QStringLiteral(";;") + kFiltroTexto);
  if (path.isEmpty()) return false;
  // The dialog tells the file, not the filter chosen: the suffix says which it is.
  const QString suffix = QFileInfo(path).suffix().toLower();
  ex::Format format = ex::Format::Xlsx;
  if (suffix == QLatin1String("csv")) {
    format = ex::Format::Csv;
  } else if (suffix != QLatin1String("xlsx")) {
    // Appended, not exchanged: "vendas.2024" becomes "vendas.2024.xlsx", keeping what the user
    // typed.
    path += QStringLiteral(".xlsx");
    // The dialog asked about the name typed, not this one.
    if (QFileInfo::exists(path) && !confirm(QStringLiteral("Atenção"), kSubstituir.arg(QDir::toNativeSeparators(path))))
      return false;
  }
  // Stored before anything is written, so a cancelled or failed export is remembered too.
  rememberedFolder() = QFileInfo(path).absolutePath();

  // Declared outside the callback because it must outlast each call, and the error handling below
  // asks it whether the user cancelled.
  std::optional<ProgressDialog> progress;
  const QDateTime start = desktop::localNow();
  const QString total = list.rowCount > 0 ? format::integer(list.rowCount) : QString();
  ex::ExportOptions options;
  options.progressEvery = kProgressEvery;
  options.sheetName = list.name;
  options.progress = [&](qint64 written) {
    // Without a session no box is ever opened, and the export then cannot be cancelled.
    if (!progress && list.session && start.msecsTo(desktop::localNow()) >= kProgressAfterMs)
      progress.emplace(*list.session, owner, kTitulo);
    if (!progress) return true;
    const QString done = format::integer(written);
    // The count was taken before the export, so rows added since can push the number written past
    // it; the total is then left out, avoiding "120 de 100".
    progress->serverWork(total.isEmpty() || written > list.rowCount
                             ? QStringLiteral("Exportando a lista: %1 linhas").arg(done)
                             : QStringLiteral("Exportando a lista: %1 de %2 linhas").arg(done, total));
    return !progress->isCancelled();
  };

  bool written = false;
  bool failed = false;
  QString failure;
  try {
    // The source lives inside the try block, so its destructor ends the cursor and its transaction
    // before a handler runs or a message is shown. Exceptions other than the two caught below pass
    // on to the caller.
    std::unique_ptr<ex::RowSource> rows = list.rows();
    written = ex::exportRows(format, *rows, path, options);
  } catch (const files::FileError& e) {
    failed = true;
    failure = e.text();
  } catch (const db::DbError& e) {
    // A page the user's "Cancelar" stopped on the server is a cancel, not a failure.
    failed = !(progress && progress->isCancelled());
    failure = e.serverText();
  }
  // The progress box goes before any message appears.
  progress.reset();
  if (failed) {
    showError(failure);
    return false;
  }
  // Reached when the callback returned false and exportRows() stopped, or when the cancel
  // interrupted a statement and arrived as a DbError.
  if (!written) {
    notice(kCancelada);
    return false;
  }
  notice(kExportada.arg(QDir::toNativeSeparators(path)));
  return true;
}

}  // namespace velorin::ui
