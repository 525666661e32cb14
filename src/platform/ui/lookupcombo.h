#pragma once

#include "platform/db/dataset.h"
#include "platform/ui/binding.h"

#include <QComboBox>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QVariant>

class QKeyEvent;
class QWheelEvent;

namespace velorin::ui {

// A pick list over the rows of a list dataset: shows their `nome`, yields their `codigo`. The
// first entry, blank, is no choice; Delete or Backspace goes back to it. Names that start alike
// ("SECRETARIA MUNICIPAL DE …") stay told apart: the box's tooltip is the whole name chosen, the
// drop-down opens as wide as its longest entry (within the screen), and typing picks the first
// entry that starts with all that was typed, blanks included, or else the first that holds it
// anywhere (letter case and accents aside); a pause longer than the platform's typing interval
// starts a new search. A blank typed before anything else opens the drop-down, as it always did. It follows the list: a
// closed list offers nothing and shows blank, a list opened again offers its rows again (keeping
// the choice where its row is still there). A list lost with the session is opened again once the
// session is back; meanwhile it keeps showing the rows and the choice it had.
class LookupCombo : public QComboBox {
  Q_OBJECT
 public:
  explicit LookupCombo(db::Dataset& list, QWidget* parent = nullptr, QString displayField = QStringLiteral("nome"),
                       QString keyField = QStringLiteral("codigo"));

  db::Dataset* list() const { return m_list; }
  QVariant key() const { return currentData(); }  // null when nothing is chosen
  // Shows the row with that key; blank when the list has none (or is closed).
  void setKey(const QVariant& key);

 Q_SIGNALS:
  void keyPicked(const QVariant& key);  // the user chose a row, or took the choice back (null)
  void listReloaded();                  // the entries were filled again from the list

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 public:
  void showPopup() override;

 private:
  class Entries;

  void reload();
  void showWholeName();
  // Adds the typed text to the search and picks what it finds; false when the key is no search.
  bool typeAhead(const QString& text);

  Entries* m_entries = nullptr;
  QPointer<db::Dataset> m_list;
  QString m_displayField;
  QString m_keyField;
  bool m_lost = false;  // closed with the session, to be opened again when it is back
  QString m_typed;      // what was typed since the last pause
  QDateTime m_typedAt;
};

// A lookup combo bound to a key field (`idcargo`): shows the `nome` of the list's row with the
// field's key, blank for NULL or a key that has no row; choosing a row stores its `codigo`,
// Delete or Backspace stores NULL. A closed list shows blank; the field keeps its key.
class LookupBinding : public FieldBinding {
  Q_OBJECT
 public:
  LookupBinding(DataSource& source, LookupCombo* combo, const QString& keyField);
  LookupCombo* combo() const { return static_cast<LookupCombo*>(widget()); }
  void load() override;
};

}  // namespace velorin::ui
