#pragma once

#include "platform/export/spreadsheet.h"

namespace velorin::exporting {

// Counts the rows a writer has written and asks the options' progress every so many of them
// and once at the end; false when it was answered false.
class RowProgress {
 public:
  explicit RowProgress(const ExportOptions& options)
      : m_progress(options.progress), m_every(options.progressEvery > 0 ? options.progressEvery : 1) {}

  qint64 rows() const { return m_rows; }
  bool rowWritten() {
    ++m_rows;
    return m_rows % m_every != 0 || tell();
  }
  bool finished() { return m_told == m_rows || tell(); }

 private:
  bool tell() {
    m_told = m_rows;
    return !m_progress || m_progress(m_rows);
  }

  const ExportProgress& m_progress;
  qint64 m_every;
  qint64 m_rows = 0;
  qint64 m_told = -1;
};

}  // namespace velorin::exporting
