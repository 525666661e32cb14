#pragma once

#include "platform/db/dataset.h"
#include "platform/ui/fieldformat.h"

#include <QChar>
#include <QColor>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QLineEdit;

namespace velorin::ui {

class DataSource;

// Ties one control to one field of a data source's dataset, by the field's name. Subclasses show
// the current row's value in `load` and hand what the user enters to `store`, which starts
// editing the current row while browsing (inserting a new row when the result is empty).
class FieldBinding : public QObject {
  Q_OBJECT
 public:
  FieldBinding(DataSource& source, QWidget* widget, QString field);

  const QString& field() const { return m_field; }
  QWidget* widget() const { return m_widget; }
  DataSource& source() const { return *m_source; }
  db::Dataset* dataset() const;

  // Shows the field of the current row (the row being edited, if any); empty when there is none.
  virtual void load() = 0;

 protected:
  // The field's value as it stands, or an invalid QVariant when the dataset has no such field
  // or is closed.
  QVariant current() const;
  // Writes a value the user entered. False when the dataset is closed (nothing is written).
  bool store(const QVariant& value);
  // What the user typed or picked: stored, or the field shown again while the dataset is closed.
  // A failure is shown by the general error report.
  void enter(const QVariant& value);
  bool storing() const { return m_storing; }
  // Starts editing the current row (inserting on an empty result) for an entry that holds no
  // value yet, such as half a date. False when the dataset is closed.
  bool startEditing();

 private:
  DataSource* m_source;
  QPointer<QWidget> m_widget;
  QString m_field;
  bool m_storing = false;
};

// A line edit bound to a text field. At most as many characters as the field's column holds
// may be typed or pasted (fewer where `maxChars` says so; 0: the column's length), counted as
// the database counts them; a pasted text is cut to fit, its control characters dropped (a tab
// or a line break becomes a blank). A longer stored value is shown whole
// and may be shortened but not lengthened. While the dataset is closed the edit takes no input;
// a display binding never does and shows on grey.
class TextBinding : public FieldBinding {
  Q_OBJECT
 public:
  TextBinding(DataSource& source, QLineEdit* edit, const QString& field, int maxChars = 0,
              ValueFormat format = ValueFormat::Auto, bool displayOnly = false);

  QLineEdit* edit() const;
  // The characters the edit takes now: the column's length, or fewer; 0 when unbounded.
  int maxChars() const;
  bool isDisplayOnly() const { return m_displayOnly; }
  // A box that is read-only on grey most of the time and editable at a screen's moment.
  void setDisplayOnly(bool displayOnly);
  // A box that shows its field but, for a while, takes a text of its own that is not stored (a
  // code typed to look another row up): editable on white, left as typed while the mode lasts
  // whatever the dataset does; leaving the mode shows the field again.
  void setFreeEntry(bool free);
  bool isFreeEntry() const { return m_freeEntry; }
  void load() override;

 private:
  class Limit;
  void edited(const QString& text);

  int m_maxChars;
  ValueFormat m_format;
  bool m_displayOnly;
  bool m_freeEntry = false;
  bool m_loading = false;
  qsizetype m_shownChars = 0;  // characters in the edit before the change being validated
};

// The grey of the boxes that show a value the user does not type (codes, stamps, passwords).
inline const QColor kReadOnlyGrey(0xD4, 0xD0, 0xC8);
// Paints a box grey while it only shows its value, white again when it takes input.
void showReadOnly(QWidget* box, bool readOnly);

// The dataset behind a screen's controls (a data source): keeps every binding showing the
// current row and tells when the state, the row or a value changed, for the screens' rules
// ("Salvar" enabled exactly while editing).
//
// A change in progress when the session closes under it (a lost connection) is kept: once the
// session is open again the same statement runs again and the typed fields are set again on
// the same row (or on a new row), so that a save after a reconnection stores what was typed,
// whatever another user did to the row meanwhile.
// A save or delete whose connection was lost is settled the same way: once the session is
// open again the data source finds out whether the server stored it, shows the stored row as
// saved (or puts back what was typed for another save), and tells the user in one sentence
// which of the two happened. A screen's save handler only has to leave a lost connection to it.
class DataSource : public QObject {
  Q_OBJECT
 public:
  explicit DataSource(db::Dataset& dataset, QObject* parent = nullptr);
  ~DataSource() override;

  db::Dataset* dataset() const { return m_dataset; }

  // An editable text control (see TextBinding).
  TextBinding* bindText(QLineEdit* edit, const QString& field, int maxChars = 0);
  // A read-only text control: the field's value in the given format.
  TextBinding* bindDisplay(QLineEdit* edit, const QString& field, ValueFormat format = ValueFormat::Auto);
  // A read-only text control that shows every character of the value as `mask` (a password).
  TextBinding* bindMasked(QLineEdit* edit, const QString& field, QChar mask = QLatin1Char('#'));
  // Any other kind of binding: B(DataSource&, args…). The source owns it.
  template <class B, class... Args>
  B* bind(Args&&... args) {
    auto* b = new B(*this, std::forward<Args>(args)...);
    add(b);
    return b;
  }
  const std::vector<FieldBinding*>& bindings() const { return m_bindings; }

  // Every control shows the current row again.
  void refresh();

  // Puts back a change lost with the session, when the session is open again and the dataset
  // was not reopened meanwhile. Runs by itself after a reconnection; a handler about to act on
  // the change calls it first. Never throws: when the row cannot be found again the change is
  // given up.
  void restorePending();
  bool hasPendingChange() const { return m_pending != nullptr; }

  // The sentence that tells the user what became of a write lost with the connection.
  static QString lostWriteText(db::LostWrite::Kind kind, db::WriteOutcome outcome);
  // The sentence for a change kept across a lost connection whose row another user deleted
  // meanwhile: it is back on screen as a new row.
  static QString rowGoneText();

  // For an error met before a save wrote anything (its gate, say). A lost connection with entries
  // being edited is told as a save not stored, the entries kept; anything else is thrown again.
  void failedBeforeSave(const db::DbError& e) const;

 Q_SIGNALS:
  void dataChange();  // the state, the current row or a field's value changed
  // A lost write was settled (after the user was told).
  void lostWriteResolved(velorin::db::LostWrite::Kind kind, velorin::db::WriteOutcome outcome);

 private:
  struct Pending;
  void add(FieldBinding* b);
  void changed();
  void fieldChanged(const QString& name);
  void sessionClosing();
  void sessionOpened();
  void writeLost(const db::LostWrite& write);
  // Puts the kept change back; true when its row was gone and it became a new one.
  bool reapply(const Pending& p);

  QPointer<db::Dataset> m_dataset;
  std::vector<FieldBinding*> m_bindings;
  std::unique_ptr<Pending> m_pending;
  bool m_restoring = false;
};

}  // namespace velorin::ui
