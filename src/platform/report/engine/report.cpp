/*
 * Keeps a template, named data sources and issue options, and turns them into pages that can be
 * saved as PDF. A flag tells whether the pages still match the inputs: changing the template or a
 * source clears it, and only a layout that runs to its end sets it. So the order is template,
 * sources, prepare, export.
 */
#include "platform/report/engine/report.h"

#include "platform/report/engine/paint.h"
#include "platform/report/engine/reporterror.h"

namespace velorin::report {

void Report::reset() {
  m_template.reset();
  m_fileName.clear();
  m_sources.clear();
  m_options.today = QDate();
  m_options.now = QTime();
  m_pages = PreparedReport();
  m_prepared = false;
}

void Report::loadFromFile(const QString& path) {
  m_template.reset();
  m_prepared = false;
  m_template = loadTemplateFile(path);
  m_fileName = path;
}

void Report::setTemplate(Template t, const QString& fileName) {
  m_template = std::move(t);
  m_fileName = fileName;
  m_prepared = false;
}

const Template& Report::templ() const {
  if (!m_template) throw ReportError(QStringLiteral("Nenhum modelo de relatório carregado."));
  return *m_template;
}

void Report::setDataSource(const QString& name, DataSource* source) {
  if (source) m_sources.insert(name, source);
  else m_sources.remove(name);
  m_prepared = false;
}

void Report::setToday(const QDate& day, const QTime& time) {
  m_options.today = day;
  m_options.now = time;
}

// The flag drops first, so an exception from the layout leaves the report unprepared; a cancelled
// run also discards its partial pages.
bool Report::prepare() {
  m_prepared = false;
  const bool done = layoutReport(templ(), m_fileName, m_sources, m_options, m_pages);
  if (!done) m_pages = PreparedReport();
  m_prepared = done;
  return done;
}

void Report::savePdf(const QString& path) const {
  if (!m_prepared) throw ReportError(QStringLiteral("O relatório não foi preparado."));
  writePdf(m_pages, path);
}

}  // namespace velorin::report
