#pragma once

#include "platform/db/dataset.h"
#include "platform/ui/binding.h"
#include "platform/ui/fieldformat.h"
#include "platform/ui/radiogroup.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <vector>

class QAbstractButton;
class QGroupBox;
class QLabel;
class QWidget;

namespace velorin::ui {

// The kinds of bound field a screen lists, each with its control and binding class.
enum class FieldKind {
  Text,     // QLineEdit, TextBinding: the column's length, or `limit`; `readOnly` shows it on grey
  Masked,   // QLineEdit, read-only on grey, a fixed row of "#" while a password is stored
  Date,     // DateBox, DateBinding: a day with a calendar button, may be empty
  Money,    // MoneyBox, MoneyBinding: 1.234,50, right-aligned
  Combo,    // editable QComboBox, ComboBinding: `entries`, or any text up to the column's length
  Radio,    // RadioGroup, RadioBinding: one code per button of `choices`
  Check,    // QCheckBox captioned with `caption`, CheckBinding: `checked` ticked, `unchecked` cleared
  Lookup,   // LookupCombo over `list`, LookupBinding: shows `nome`, stores `codigo`
  Picture,  // PictureFrame, PictureBinding: the stored photo, stretched and centred
  Widget,   // `widget` as it is, placed with its caption (a list, a large button); no binding
};

// A button beside a field's box.
struct FieldButton {
  QString text{};  // empty: a small button "…" that takes no focus
  QString hint{};
  QString name{};  // object name
  bool takesFocus = false;  // a small button in the Tab order all the same (reached and pressed by keys)
};

// One field of a screen, one line of its table: caption, column, kind, what the kind needs, hint.
struct Field {
  QString caption{};
  QString column{};
  FieldKind kind = FieldKind::Text;
  int limit = 0;                   // Text, Combo: characters, when fewer than the column holds
  QStringList entries{};           // Combo
  std::vector<Choice> choices{};   // Radio
  db::Dataset* list = nullptr;     // Lookup: the rows offered
  QString hint{};                  // tool tip of the box
  QString captionHint{};           // tool tip of the caption
  ValueFormat format = ValueFormat::Auto;  // Text
  bool right = false;              // right-aligned text
  bool readOnly = false;           // Text: shown on grey, takes no input
  std::vector<FieldButton> buttons{};  // beside the box (under one another beside a picture)
  int span = 1;                    // grid columns the field takes
  int rows = 1;                    // grid rows the field takes; the fields below flow around it
  bool newRow = false;             // starts a row of the grid
  Qt::Orientation orientation = Qt::Vertical;  // Radio: a column of buttons, or side by side
  QString name{};                  // the control's object name; the column when empty
  QWidget* widget = nullptr;       // Widget
  QVariant checked = 1;            // Check: stored when ticked (true for a boolean column)
  QVariant unchecked = 0;          // Check: stored when cleared (false for a boolean column)
};

enum class Captions { Above, Beside };

struct GridOptions {
  int columns = 1;
  Captions captions = Captions::Above;
};

// Builds a screen's bound fields from their table: creates each field's control, binds it to its
// column of the data source and lays the fields out with Qt's grid layout, row by row in the
// order of the table, which is also the order of Tab. A field without a caption stands level with
// the boxes of its row. A screen then finds a control, its binding, caption or buttons by the
// column's name.
//
//   ui::FieldForm form(*DsServidores);
//   QWidget* upper = form.grid({
//       {.caption = "Código", .column = "codigo", .hint = "Campo de preenchimento automático",
//        .right = true, .readOnly = true},
//       {.caption = "Nome Completo *", .column = "nome", .span = 2},
//       {.caption = "Admissão", .column = "dataadmissao", .kind = ui::FieldKind::Date},
//       {.caption = "Cargo", .column = "idcargo", .kind = ui::FieldKind::Lookup, .list = sqlCargo,
//        .buttons = {{.hint = "Cadastrar Cargo"}}},
//   }, {.columns = 3});
//   connect(form.button("idcargo"), &QAbstractButton::clicked, …);
class FieldForm : public QObject {
  Q_OBJECT
 public:
  explicit FieldForm(DataSource& source, QObject* parent = nullptr);

  DataSource& source() const { return *m_source; }

  // The fields laid out on a new widget without margins, to be put in a page, a tab or a layout.
  QWidget* grid(const std::vector<Field>& fields, const GridOptions& options = {}, QWidget* parent = nullptr);
  // The same inside a titled group box.
  QGroupBox* group(const QString& title, const std::vector<Field>& fields, const GridOptions& options = {},
                   QWidget* parent = nullptr);

  // By column (or by name, for a Widget field); null when the form has no such field.
  QWidget* control(const QString& column) const;
  template <class W>
  W* control(const QString& column) const {
    return qobject_cast<W*>(control(column));
  }
  FieldBinding* binding(const QString& column) const;
  template <class B>
  B* binding(const QString& column) const {
    return qobject_cast<B*>(binding(column));
  }
  QLabel* caption(const QString& column) const;
  QAbstractButton* button(const QString& column, int index = 0) const;
  // The widgets of a field that Tab visits, in order: its box (each button of a radio group),
  // then the buttons beside it that take the focus. For a screen that chains its grids.
  QList<QWidget*> tabStops(const QString& column) const;

 private:
  struct Placed {
    QWidget* control = nullptr;
    QLabel* caption = nullptr;
    FieldBinding* binding = nullptr;
    std::vector<QAbstractButton*> buttons;
  };
  void layOut(QWidget* page, const std::vector<Field>& fields, const GridOptions& options);
  Placed create(const Field& f, QWidget* page);

  DataSource* m_source;
  QHash<QString, Placed> m_fields;
};

}  // namespace velorin::ui
