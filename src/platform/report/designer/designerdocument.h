#pragma once

#include "platform/report/designer/designeredit.h"
#include "platform/report/engine/template.h"

#include <QObject>
#include <QUndoStack>

#include <functional>

namespace velorin::report {

// The template a designer edits, with the user's selection and the undo history. Every change
// is one undo step holding the template before and after it, so undoing gives back exactly
// the template that was there.
class DesignerDocument : public QObject {
  Q_OBJECT
 public:
  // Steps of one kind in a row on the same objects merge into one undo step.
  enum Merge { NoMerge = -1, MergeMove = 1, MergeResize, MergeProperty = 100 };

  explicit DesignerDocument(Template t, QObject* parent = nullptr);
  ~DesignerDocument() override;

  const Template& templ() const { return m_template; }
  const Selection& selection() const { return m_selection; }
  QUndoStack& undoStack() { return m_undo; }
  const QUndoStack& undoStack() const { return m_undo; }
  bool isModified() const { return !m_undo.isClean(); }

  // Not an undo step.
  void setSelection(Selection s);

  // One undo step from the current template to `after`; nothing when nothing changes.
  // `mergeId` above MergeProperty tells one property from another.
  void apply(const QString& text, Template after, Selection selection, int mergeId = NoMerge);
  void edit(const QString& text, const std::function<void(Template&, Selection&)>& change, int mergeId = NoMerge);

  // Used by the undo steps.
  void restore(const Template& t, const Selection& s);

 Q_SIGNALS:
  void templateChanged();
  void selectionChanged();

 private:
  Template m_template;
  Selection m_selection;
  QUndoStack m_undo;
};

}  // namespace velorin::report
