#include "platform/export/celltext.h"
#include "platform/export/progress.h"
#include "platform/export/spreadsheet.h"

#include "platform/files/wholefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace velorin::exporting {

namespace {

// A sheet's rows under its titles, and the characters a cell holds.
constexpr lxw_row_t kMaxDataRows = LXW_ROW_MAX - 1;
constexpr qsizetype kMaxCellChars = 32767;
// Whole numbers a cell's double holds exactly; larger ones are written as text.
constexpr qint64 kMaxExactInteger = qint64(1) << 53;

QByteArray nativePath(const QString& path) {
#ifdef Q_OS_WIN
  return QDir::toNativeSeparators(path).toUtf8();  // the library opens files by their UTF-8 names
#else
  return QFile::encodeName(path);
#endif
}

QString sheetNameOf(const QString& wanted) {
  QString name;
  for (const QChar c : wanted) {
    if (!QStringLiteral("[]:*?/\\").contains(c) && c.unicode() >= 0x20) name += c;
  }
  name = name.trimmed();
  while (name.startsWith(u'\'')) name.remove(0, 1);
  while (name.endsWith(u'\'')) name.chop(1);
  const QList<uint> chars = name.toUcs4();
  if (chars.size() > LXW_SHEETNAME_MAX) name = QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), LXW_SHEETNAME_MAX).trimmed();
  return name.isEmpty() ? QStringLiteral("Planilha1") : name;
}

// Cuts UTF-8 text after `chars` characters.
void cutToChars(std::string& text, qsizetype chars) {
  qsizetype seen = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && seen++ == chars) {
      text.resize(i);
      return;
    }
  }
}

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// A sheet's text stores a character it cannot hold as "_xHHHH_", so a text that holds such a
// sequence itself has its "_" stored as "_x005F_", to read back as written.
void escapeCodes(std::string& text) {
  for (size_t at = text.find("_x"); at != std::string::npos; at = text.find("_x", at + 1)) {
    if (at + 7 <= text.size() && isHex(text[at + 2]) && isHex(text[at + 3]) && isHex(text[at + 4]) &&
        isHex(text[at + 5]) && text[at + 6] == '_') {
      text.insert(at + 1, "x005F_");
      at += 6;
    }
  }
}

struct WorkbookFree {
  void operator()(lxw_workbook* w) const { lxw_workbook_free(w); }
};

class SheetWriter {
 public:
  SheetWriter(RowSource& source, const QString& path, const ExportOptions& options)
      : m_source(source), m_path(path), m_options(options) {}
  SheetWriter(const SheetWriter&) = delete;
  SheetWriter& operator=(const SheetWriter&) = delete;
  ~SheetWriter() {
    // A workbook given up before it was closed: freeing it leaves the sheet's work file open
    // (and its disk space held), so it is closed here.
    if (m_book && m_sheet && m_sheet->optimize_tmpfile) {
      std::fclose(m_sheet->optimize_tmpfile);
      m_sheet->optimize_tmpfile = nullptr;
    }
  }

  // Writes the workbook into `zipPath`; false when cancelled.
  bool write(const QString& zipPath) {
    const QByteArray zipName = nativePath(zipPath);
    // The library's own work file of the rows goes beside the target too, not into a temporary
    // folder that may be held in memory.
    const QByteArray workFolder = nativePath(QFileInfo(m_path).absolutePath());
    lxw_workbook_options settings{};
    settings.constant_memory = LXW_TRUE;
    settings.tmpdir = const_cast<char*>(workFolder.constData());
    m_book.reset(workbook_new_opt(zipName.constData(), &settings));
    if (!m_book) fail(QStringLiteral("memória insuficiente."));
    m_sheet = workbook_add_worksheet(m_book.get(), sheetNameOf(m_options.sheetName).toUtf8().constData());
    if (!m_sheet) fail(QStringLiteral("a planilha não pôde ser criada."));

    const std::vector<Column>& columns = m_source.columns();
    const int count = static_cast<int>(columns.size());
    lxw_format* bold = workbook_add_format(m_book.get());
    format_set_bold(bold);
    for (int c = 0; c < count; ++c) {
      const Column& column = columns[static_cast<size_t>(c)];
      m_formats.push_back(formatOf(column));
      const double width = column.width > 0 ? std::min(column.width, 255) : LXW_DEF_COL_WIDTH;
      check(worksheet_set_column(m_sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), width, nullptr));
      writeText(0, c, column.title.toUtf8(), bold);
    }
    worksheet_freeze_panes(m_sheet, 1, 0);

    RowProgress progress(m_options);
    lxw_row_t row = 0;
    while (m_source.next()) {
      if (row == kMaxDataRows)
        fail(QStringLiteral("a lista tem mais linhas do que uma planilha comporta (1.048.575)."));
      ++row;
      for (int c = 0; c < count; ++c) writeCell(row, c, columns[static_cast<size_t>(c)]);
      if (!progress.rowWritten()) return false;
    }
    if (count > 0) check(worksheet_autofilter(m_sheet, 0, 0, row, static_cast<lxw_col_t>(count - 1)));
    if (!progress.finished()) return false;
    // Closing writes the file and frees the workbook, whatever its outcome.
    check(workbook_close(m_book.release()));
    return true;
  }

 private:
  [[noreturn]] void fail(const QString& why) { throw files::FileError(files::FileError::Step::Write, m_path, why); }
  void check(lxw_error error) {
    if (error != LXW_NO_ERROR) fail(QString::fromUtf8(lxw_strerror(error)));
  }

  lxw_format* numberFormat(const char* pattern) {
    lxw_format* f = workbook_add_format(m_book.get());
    format_set_num_format(f, pattern);
    return f;
  }

  lxw_format* formatOf(const Column& column) {
    switch (column.kind) {
      case ColumnKind::Integer:
        return numberFormat("0");
      case ColumnKind::Money:
        return numberFormat("#,##0.00");
      case ColumnKind::Decimal:
        if (column.scale < 0) return nullptr;
        return numberFormat(column.scale == 0 ? "0" : ("0." + std::string(static_cast<size_t>(column.scale), '0')).c_str());
      case ColumnKind::Date:
        return numberFormat("dd/mm/yyyy");
      case ColumnKind::Timestamp:
        return numberFormat("dd/mm/yyyy hh:mm:ss");
      case ColumnKind::Text:
      case ColumnKind::Boolean:
        return nullptr;
    }
    return nullptr;
  }

  // Always a string cell: its text is never taken for a formula.
  void writeText(lxw_row_t row, int col, QByteArrayView text, lxw_format* format = nullptr) {
    if (text.isEmpty()) return;
    m_text.assign(text.data(), static_cast<size_t>(text.size()));
    if (text.size() > kMaxCellChars) cutToChars(m_text, kMaxCellChars);
    if (m_text.find("_x") != std::string::npos) escapeCodes(m_text);
    check(worksheet_write_string(m_sheet, row, static_cast<lxw_col_t>(col), m_text.c_str(), format));
  }

  void writeNumber(lxw_row_t row, int col, double value, lxw_format* format) {
    check(worksheet_write_number(m_sheet, row, static_cast<lxw_col_t>(col), value, format));
  }

  // A date a sheet shows, with the time of day when `time` is valid; as text otherwise.
  void writeDate(lxw_row_t row, int col, QDate date, QTime time, lxw_format* format) {
    if (!date.isValid()) {
      writeText(row, col, m_source.text(col));
    } else if (date < QDate(1900, 1, 1) || date.year() > 9999) {
      m_text.clear();
      celltext::appendDate(m_text, date);
      if (time.isValid()) {
        m_text += ' ';
        celltext::appendTime(m_text, time);
      }
      check(worksheet_write_string(m_sheet, row, static_cast<lxw_col_t>(col), m_text.c_str(), nullptr));
    } else {
      lxw_datetime when{date.year(), date.month(), date.day(), 0, 0, 0};
      if (time.isValid()) {
        when.hour = time.hour();
        when.min = time.minute();
        when.sec = time.second() + time.msec() / 1000.0;
      }
      check(worksheet_write_datetime(m_sheet, row, static_cast<lxw_col_t>(col), &when, format));
    }
  }

  void writeCell(lxw_row_t row, int col, const Column& column) {
    if (m_source.isNull(col)) return;
    lxw_format* format = m_formats[static_cast<size_t>(col)];
    switch (column.kind) {
      case ColumnKind::Text:
        writeText(row, col, m_source.text(col));
        break;
      case ColumnKind::Integer: {
        const qint64 v = m_source.integer(col);
        if (v > kMaxExactInteger || v < -kMaxExactInteger) {
          m_text.clear();
          celltext::appendInteger(m_text, v);
          check(worksheet_write_string(m_sheet, row, static_cast<lxw_col_t>(col), m_text.c_str(), nullptr));
        } else {
          writeNumber(row, col, static_cast<double>(v), format);
        }
        break;
      }
      case ColumnKind::Decimal:
      case ColumnKind::Money: {
        const double v = m_source.decimal(col);
        if (std::isfinite(v))
          writeNumber(row, col, v, format);
        else
          writeText(row, col, m_source.text(col));
        break;
      }
      case ColumnKind::Date:
        writeDate(row, col, m_source.date(col), QTime(), format);
        break;
      case ColumnKind::Timestamp:
        writeDate(row, col, m_source.date(col), m_source.time(col), format);
        break;
      case ColumnKind::Boolean:
        writeText(row, col, m_source.boolean(col) ? QByteArrayView("Sim") : QByteArrayView("Não"));
        break;
    }
  }

  RowSource& m_source;
  const QString& m_path;
  const ExportOptions& m_options;
  std::unique_ptr<lxw_workbook, WorkbookFree> m_book;
  lxw_worksheet* m_sheet = nullptr;
  std::vector<lxw_format*> m_formats;
  std::string m_text;
};

}  // namespace

bool writeXlsx(RowSource& source, const QString& path, const ExportOptions& options) {
  files::AtomicFile file(path);
  file.open();
  // The library writes the workbook to a file of its own; it is copied into the target's
  // temporary file once whole.
  QTemporaryFile zip(QFileInfo(path).absoluteFilePath() + QStringLiteral(".XXXXXX"));
  if (!zip.open()) file.fail(zip.errorString());
  zip.close();
  if (!SheetWriter(source, path, options).write(zip.fileName())) {
    file.cancel();
    return false;
  }
  QFile written(zip.fileName());
  if (!written.open(QIODevice::ReadOnly)) file.fail(written.errorString());
  QByteArray piece(files::kTransferPiece, Qt::Uninitialized);
  for (;;) {
    const qint64 n = written.read(piece.data(), piece.size());
    if (n < 0) file.fail(written.errorString());
    if (n == 0) break;
    file.write(QByteArrayView(piece.constData(), n));
  }
  file.commit();
  return true;
}

}  // namespace velorin::exporting
