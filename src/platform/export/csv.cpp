/*
 * Writes a row source as a CSV file in UTF-8, with semicolons between fields and a first row of
 * column titles. Rows gather in one buffer, which goes to an AtomicFile whenever it reaches
 * kFlushAt. Each cell is spelled by its column's kind, falling back to the source's own text when
 * the value does not fit. The file is committed only after the last row and the last progress
 * answer; a false from progress cancels it.
 */
#include "platform/export/celltext.h"
#include "platform/export/progress.h"
#include "platform/export/spreadsheet.h"

#include "platform/files/wholefile.h"

#include <array>
#include <string>

namespace velorin::exporting {

namespace {

// What is written out at once; the text of a row is kept until then.
constexpr size_t kFlushAt = 64 * 1024;

// Computed at compile time; a field holding one of these bytes would otherwise break the row
// apart.
constexpr std::array<bool, 256> quotedBytes() {
  std::array<bool, 256> t{};
  for (unsigned char c : {';', '"', '\r', '\n'}) t[c] = true;
  return t;
}
constexpr std::array<bool, 256> kQuoted = quotedBytes();

// A spreadsheet opening the file runs a field that starts so as a formula.
bool startsFormula(QByteArrayView text) {
  if (text.isEmpty()) return false;
  switch (text[0]) {
    case '=': case '+': case '-': case '@': case '\t': case '\r':
      return true;
    default:
      return false;
  }
}

void appendText(std::string& out, QByteArrayView text) {
  const bool formula = startsFormula(text);
  bool quote = formula;
  // The cast matters: where char is signed, a byte of a non-ASCII letter would be a negative
  // index.
  for (qsizetype i = 0; i < text.size() && !quote; ++i) quote = kQuoted[static_cast<unsigned char>(text[i])];
  if (!quote) {
    out.append(text.data(), static_cast<size_t>(text.size()));
    return;
  }
  out += '"';
  // The apostrophe takes the first place, so =A1 is written as "'=A1" and no longer starts with
  // the formula sign.
  if (formula) out += '\'';
  for (const char c : text) {
    // A quote inside a quoted field is doubled: a"b becomes "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void appendCell(std::string& out, const RowSource& source, int col, const Column& column) {
  // A null leaves the field empty; the separators come from writeCsv, so the columns stay aligned.
  if (source.isNull(col)) return;
  bool written = true;
  switch (column.kind) {
    case ColumnKind::Text:
      appendText(out, source.text(col));
      return;
    case ColumnKind::Integer:
      celltext::appendInteger(out, source.integer(col));
      return;
    case ColumnKind::Decimal:
    case ColumnKind::Money: {
      const int scale = column.kind == ColumnKind::Money ? 2 : column.scale;
      // The text is tried first because it keeps digits that a double may lose. An exponent such
      // as "1.5e3" is refused there, and the double 1500 gives 1500,00 for Money.
      written = celltext::appendDecimal(out, source.decimalText(col), scale) ||
                celltext::appendDouble(out, source.decimal(col), scale);
      break;
    }
    case ColumnKind::Date:
      written = celltext::appendDate(out, source.date(col));
      break;
    case ColumnKind::Timestamp:
      written = celltext::appendDate(out, source.date(col));
      if (written) {
        out += ' ';
        celltext::appendTime(out, source.time(col));
      }
      break;
    case ColumnKind::Boolean:
      out += source.boolean(col) ? "Sim" : "Não";
      return;
  }
  // A refused value has appended nothing, so its text stands alone in the field. Numbers spelled
  // above skip appendText and keep a leading minus unquoted.
  if (!written) appendText(out, source.text(col));
}

}  // namespace

bool writeCsv(RowSource& source, const QString& path, const ExportOptions& options) {
  files::AtomicFile file(path);
  file.open();
  std::string out;
  // The extra room lets a row of up to 4096 bytes cross the mark without a reallocation; clear()
  // keeps the capacity.
  out.reserve(kFlushAt + 4096);
  const auto flush = [&] {
    file.write(QByteArrayView(out.data(), static_cast<qsizetype>(out.size())));
    out.clear();
  };

  const std::vector<Column>& columns = source.columns();
  const int count = static_cast<int>(columns.size());
  // The UTF-8 byte order mark, by which spreadsheets recognise the encoding.
  out += "\xef\xbb\xbf";
  for (int c = 0; c < count; ++c) {
    if (c > 0) out += ';';
    appendText(out, columns[static_cast<size_t>(c)].title.toUtf8());
  }
  out += "\r\n";

  RowProgress progress(options);
  while (source.next()) {
    for (int c = 0; c < count; ++c) {
      if (c > 0) out += ';';
      appendCell(out, source, c, columns[static_cast<size_t>(c)]);
    }
    out += "\r\n";
    if (out.size() >= kFlushAt) flush();
    if (!progress.rowWritten()) {
      file.cancel();
      return false;
    }
  }
  flush();
  // Asks only if the final count was not told yet: with a step of 100 and 250 rows, progress hears
  // 100, 200 and 250. An empty source is told once, with 0.
  if (!progress.finished()) {
    file.cancel();
    return false;
  }
  file.commit();
  return true;
}

}  // namespace velorin::exporting
