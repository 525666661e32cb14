#pragma once

#include "platform/report/engine/datasource.h"
#include "platform/report/engine/prepared.h"
#include "platform/report/engine/template.h"

#include <QDate>
#include <QTime>
#include <QHash>
#include <QString>

#include <functional>

namespace velorin::report {

struct LayoutOptions {
  // The moment the report is issued, for [date] and [time]; when not given, the moment the
  // layout starts.
  QDate today;
  QTime now;
  // Called every few rows with the rows done and the row count; returning false cancels.
  std::function<bool(int done, int total)> progress;
};

// Lays a template out over its data sources (by name) into prepared pages. `fileName` names
// the template in error texts. Throws ReportError for a data source or field the template
// names but the data does not have. Returns false when the progress callback cancelled.
bool layoutReport(const Template& t, const QString& fileName,
                  const QHash<QString, DataSource*>& sources, const LayoutOptions& options,
                  PreparedReport& out);

}  // namespace velorin::report
