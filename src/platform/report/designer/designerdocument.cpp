/*
 * Turns each change of the template into a command holding the template and selection before and
 * after it. A change is made on a copy, which edit() hands to apply(); pushing the command then
 * calls redo(), and restore() installs the copy and signals it. Undo takes the same path with the
 * earlier pair, so restore() is where m_template gets replaced.
 */
#include "platform/report/designer/designerdocument.h"

#include <QUndoCommand>

namespace velorin::report {
namespace {

class SnapshotCommand : public QUndoCommand {
 public:
  SnapshotCommand(DesignerDocument& doc, const QString& text, Template before, Template after,
                  Selection selBefore, Selection selAfter, int mergeId)
      : QUndoCommand(text), m_doc(doc), m_before(std::move(before)), m_after(std::move(after)),
        m_selBefore(std::move(selBefore)), m_selAfter(std::move(selAfter)), m_id(mergeId) {}

  void undo() override { m_doc.restore(m_before, m_selBefore); }
  void redo() override { m_doc.restore(m_after, m_selAfter); }
  int id() const override { return m_id; }

  bool mergeWith(const QUndoCommand* other) override {
    const auto* next = dynamic_cast<const SnapshotCommand*>(other);
    // Merging needs the next step to start on the objects this one ended with. Moves A to B and B
    // to C then become A to C; the stack has already run the newer redo().
    if (!next || next->m_id != m_id || next->m_selBefore.objects != m_selAfter.objects) return false;
    m_after = next->m_after;
    m_selAfter = next->m_selAfter;
    // Steps that cancel out leave no undo step behind.
    setObsolete(m_after == m_before);
    return true;
  }

 private:
  DesignerDocument& m_doc;
  Template m_before, m_after;
  Selection m_selBefore, m_selAfter;
  int m_id;
};

}  // namespace

DesignerDocument::DesignerDocument(Template t, QObject* parent) : QObject(parent), m_template(std::move(t)) {
  m_undo.setClean();
}

DesignerDocument::~DesignerDocument() {
  // The stack announces its clearing while it goes; its watchers may be going too.
  m_undo.blockSignals(true);
}

void DesignerDocument::setSelection(Selection s) {
  sanitize(m_template, s);
  if (s == m_selection) return;
  m_selection = std::move(s);
  Q_EMIT selectionChanged();
}

void DesignerDocument::apply(const QString& text, Template after, Selection selection, int mergeId) {
  sanitize(after, selection);
  if (after == m_template) {
    setSelection(std::move(selection));
    return;
  }
  // push() runs redo() at once, so the current template and selection must be copied into the
  // command first. With an id of -1 the stack never tries to merge.
  m_undo.push(new SnapshotCommand(*this, text, m_template, std::move(after), m_selection, std::move(selection), mergeId));
}

void DesignerDocument::edit(const QString& text, const std::function<void(Template&, Selection&)>& change, int mergeId) {
  Template after = m_template;
  Selection selection = m_selection;
  change(after, selection);
  apply(text, std::move(after), std::move(selection), mergeId);
}

void DesignerDocument::restore(const Template& t, const Selection& s) {
  // Compared before m_selection is overwritten; afterwards the difference would be lost.
  const bool selectionChanges = s != m_selection;
  m_template = t;
  m_selection = s;
  sanitize(m_template, m_selection);
  Q_EMIT templateChanged();
  if (selectionChanges) Q_EMIT selectionChanged();
}

}  // namespace velorin::report
