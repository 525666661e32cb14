#pragma once

#include "platform/report/engine/datasource.h"
#include "platform/report/engine/layout.h"
#include "platform/report/engine/prepared.h"
#include "platform/report/engine/template.h"

#include <QHash>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace velorin::report {

// The engine as a screen uses it: load a template, offer data sources by name, prepare,
// preview or export.
class Report {
 public:
  Report() = default;

  // Drops the loaded template, the data sources, the moment of issue and the prepared pages.
  void reset();
  // Loads a template file; throws ReportError naming the file when it cannot be read or used.
  void loadFromFile(const QString& path);
  void setTemplate(Template t, const QString& fileName = {});
  bool hasTemplate() const { return m_template.has_value(); }
  const Template& templ() const;
  const QString& fileName() const { return m_fileName; }

  // The source stays the caller's and must outlive prepare().
  void setDataSource(const QString& name, DataSource* source);
  // The data sources offered so far, by name (not owned).
  const QHash<QString, DataSource*>& dataSources() const { return m_sources; }

  // The moment the report is issued, for [date] and [time]; until it is set, each prepare()
  // takes the moment it runs.
  void setToday(const QDate& day, const QTime& time = QTime(0, 0));
  void setProgress(std::function<bool(int, int)> progress) { m_options.progress = std::move(progress); }

  // Lays the report out; false when cancelled through the progress callback.
  bool prepare();
  bool isPrepared() const { return m_prepared; }
  const PreparedReport& prepared() const { return m_pages; }

  void savePdf(const QString& path) const;

 private:
  std::optional<Template> m_template;
  QString m_fileName;
  QHash<QString, DataSource*> m_sources;
  LayoutOptions m_options;
  PreparedReport m_pages;
  bool m_prepared = false;
};

}  // namespace velorin::report
