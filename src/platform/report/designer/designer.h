#pragma once

#include "platform/report/engine/datasource.h"
#include "platform/report/designer/designerdocument.h"

#include <QDialog>
#include <QHash>
#include <QString>

class QAction;
class QLabel;
class QListWidget;

namespace velorin::report {

class DesignerProperties;
class DesignerScene;
class DesignerView;

// What the designer works with besides the template file.
struct DesignerSetup {
  // The data the template prints, by data source name (not owned; they outlive the designer):
  // their fields fill the field list, and "Visualizar" prepares the report with their rows.
  QHash<QString, DataSource*> sources;
  // The preview window's title; the template's own title when empty.
  QString previewTitle;
};

// The modal report designer. It opens a template file, lets the user change the page, the
// bands and the objects on them with the mouse, the keys and the property panel, every change
// undoable, and saves to the same file ("Salvar", written whole or not at all) or to another
// one ("Salvar como"). A file that is missing or empty starts a new template; one that cannot
// be read is reported and left as it is unless the user agrees to replace it.
class DesignerDialog : public QDialog {
  Q_OBJECT
 public:
  DesignerDialog(const QString& templatePath, DesignerSetup setup, QWidget* parent = nullptr);
  ~DesignerDialog() override;

  // The file that "Salvar" writes.
  const QString& filePath() const { return m_path; }
  bool isModified() const;
  // Whether the file the designer was opened on has been written.
  bool savedOriginal() const { return m_savedOriginal; }
  // Why the file could not be opened as a template; empty when it could.
  const QString& loadProblem() const { return m_loadProblem; }

  const DesignerDocument& document() const { return *m_doc; }
  DesignerScene* scene() const { return m_scene; }
  DesignerView* view() const { return m_view; }
  QListWidget* fieldList() const { return m_fields; }
  DesignerProperties* properties() const { return m_properties; }
  QString statusText() const;
  QAction* action(const QString& name) const;  // by its object name, e.g. "salvar"

 public Q_SLOTS:
  bool save();
  bool saveAs();
  void preview();
  // Asks whether to save unsaved changes, then closes; "Cancelar" keeps the designer open.
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void buildUi();
  QAction* makeAction(const char* name, const QString& text, const QKeySequence& key = {});
  void loadFile();
  bool saveTo(const QString& path);
  void updateTitle();
  void updateActions();
  int targetBand() const;
  void insertField(const QString& field);
  void startInsert(ReportObject::Kind kind, const QString& stepText);
  void copy();
  void paste();
  void removeSelected(const QString& stepText);
  void selectAll();
  void align(AlignEdge edge, const QString& stepText);
  void addBand(BandKind kind);
  void removeBand();
  Template newTemplate() const;

  DesignerSetup m_setup;
  QString m_originalPath;
  QString m_path;
  QString m_loadProblem;
  QString m_unreadablePath;  // a file that held something the designer could not read
  bool m_savedOriginal = false;
  bool m_shown = false;

  DesignerDocument* m_doc = nullptr;
  DesignerScene* m_scene = nullptr;
  DesignerView* m_view = nullptr;
  QListWidget* m_fields = nullptr;
  DesignerProperties* m_properties = nullptr;
  QLabel* m_status = nullptr;
};

// Opens the template file in the modal designer; true when that file was saved.
bool runDesigner(const QString& templatePath, DesignerSetup setup, QWidget* parent = nullptr);
// The same with one data source offered under `sourceName`.
bool runDesigner(const QString& templatePath, const QString& sourceName, DataSource* source,
                 QWidget* parent = nullptr, const QString& previewTitle = {});

}  // namespace velorin::report
