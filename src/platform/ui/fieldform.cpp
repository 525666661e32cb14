/*
 * Turns a list of field descriptions into live widgets: each field's control is made on the page,
 * bound to the one data source where its kind has a binding, and placed in the next free cells of
 * a grid layout. Tab order is chained in the order of the list, not by position on screen. What
 * was made is kept under the field's key, and the lookups at the end read it back, so they find a
 * field once its page has been laid out.
 */
#include "platform/ui/fieldform.h"

#include "platform/ui/checkbinding.h"
#include "platform/ui/combobinding.h"
#include "platform/ui/datebox.h"
#include "platform/ui/lookupcombo.h"
#include "platform/ui/moneybox.h"
#include "platform/ui/pictureframe.h"
#include "platform/ui/window.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

#include <set>
#include <stdexcept>
#include <utility>

namespace velorin::ui {

namespace {

// A password box: read-only on grey, showing a fixed row of "#" while the field holds a password
// and nothing while it holds none, so that the stored form's length is never on show.
class MaskBinding : public TextBinding {
 public:
  MaskBinding(DataSource& source, QLineEdit* edit, const QString& field)
      : TextBinding(source, edit, field, 0, ValueFormat::Auto, true) {
    setPasswordCharacter(edit, QLatin1Char('#'));
  }
  // The base puts the field's own text in the box first, and any text that is not empty is then
  // swapped for eight "#". An empty field stays empty, which is how a missing password shows.
  void load() override {
    TextBinding::load();
    static const QString kMask(8, QLatin1Char('#'));
    if (!edit()->text().isEmpty() && edit()->text() != kMask) edit()->setText(kMask);
  }
};

// The key the lookups take: a field without a column, such as a plain widget, is found by its name
// instead.
QString keyOf(const Field& f) { return f.column.isEmpty() ? f.name : f.column; }

// The widgets of a field that Tab visits, in order.
QList<QWidget*> stopsOf(QWidget* control, const std::vector<QAbstractButton*>& buttons) {
  QList<QWidget*> stops;
  // A radio group is entered through its buttons, so they become the stops in place of the group
  // itself.
  if (auto* radio = qobject_cast<RadioGroup*>(control)) {
    for (QRadioButton* b : radio->buttons()) stops.append(b);
  } else if (control->focusPolicy() != Qt::NoFocus) {
    stops.append(control);
  }
  for (QAbstractButton* b : buttons)
    if (b->focusPolicy() != Qt::NoFocus) stops.append(b);
  return stops;
}

}  // namespace

// Without a parent the form belongs to the source and is deleted with it.
FieldForm::FieldForm(DataSource& source, QObject* parent)
    : QObject(parent ? parent : &source), m_source(&source) {}

QWidget* FieldForm::grid(const std::vector<Field>& fields, const GridOptions& options, QWidget* parent) {
  auto* page = new QWidget(parent);
  layOut(page, fields, options);
  // The layout exists only after layOut, so the margins are cleared here and not before. A group
  // box keeps the layout's own margins inside its frame.
  page->layout()->setContentsMargins(0, 0, 0, 0);
  return page;
}

QGroupBox* FieldForm::group(const QString& title, const std::vector<Field>& fields, const GridOptions& options,
                            QWidget* parent) {
  auto* box = new QGroupBox(title, parent);
  layOut(box, fields, options);
  return box;
}

// Makes the control, binding, caption and buttons as children of the page, but places none of
// them; layOut does that. Throws std::invalid_argument for a lookup without its list or a widget
// field without its widget.
FieldForm::Placed FieldForm::create(const Field& f, QWidget* page) {
  Placed p;
  DataSource& ds = *m_source;
  switch (f.kind) {
    case FieldKind::Text:
    case FieldKind::Masked: {
      auto* e = new QLineEdit(page);
      if (f.right) e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      if (f.kind == FieldKind::Masked) p.binding = ds.bind<MaskBinding>(e, f.column);
      else p.binding = ds.bind<TextBinding>(e, f.column, f.limit, f.format, f.readOnly);
      p.control = e;
      break;
    }
    case FieldKind::Date: {
      auto* box = new DateBox(page);
      p.binding = ds.bind<DateBinding>(box, f.column);
      p.control = box;
      break;
    }
    case FieldKind::Money: {
      auto* box = new MoneyBox(page);
      p.binding = ds.bind<MoneyBinding>(box, f.column);
      p.control = box;
      break;
    }
    case FieldKind::Combo: {
      auto* combo = new QComboBox(page);
      combo->setEditable(true);
      combo->addItems(f.entries);
      p.binding = ds.bind<ComboBinding>(combo, f.column, f.limit);
      p.control = combo;
      break;
    }
    case FieldKind::Radio: {
      auto* group = new RadioGroup(f.choices, f.orientation, page);
      p.binding = ds.bind<RadioBinding>(group, f.column);
      p.control = group;
      break;
    }
    case FieldKind::Check: {
      auto* box = new QCheckBox(f.caption, page);
      p.binding = ds.bind<CheckBinding>(box, f.column, f.checked, f.unchecked);
      p.control = box;
      break;
    }
    case FieldKind::Lookup: {
      if (!f.list) throw std::invalid_argument("a lookup field needs its list: " + f.column.toStdString());
      auto* combo = new LookupCombo(*f.list, page);
      p.binding = ds.bind<LookupBinding>(combo, f.column);
      p.control = combo;
      break;
    }
    case FieldKind::Picture: {
      auto* frame = new PictureFrame(page);
      p.binding = ds.bind<PictureBinding>(frame, f.column);
      p.control = frame;
      break;
    }
    // The caller's widget is taken over by the page and gets no binding here.
    case FieldKind::Widget:
      if (!f.widget) throw std::invalid_argument("a widget field needs its widget: " + keyOf(f).toStdString());
      p.control = f.widget;
      p.control->setParent(page);
      break;
  }
  // The name comes first here while keyOf prefers the column, so a field with both is looked up by
  // column but carries its name as object name.
  p.control->setObjectName(f.name.isEmpty() ? f.column : f.name);
  if (!f.hint.isEmpty()) p.control->setToolTip(f.hint);
  // A check box already shows its caption as its own text.
  if (!f.caption.isEmpty() && f.kind != FieldKind::Check) {
    p.caption = new QLabel(f.caption, page);
    p.caption->setBuddy(p.control);
    if (!f.captionHint.isEmpty()) p.caption->setToolTip(f.captionHint);
  }
  for (const FieldButton& b : f.buttons) {
    auto* button = new QToolButton(page);
    if (b.text.isEmpty()) {
      button->setText(QStringLiteral("…"));
      // Such a button is left out of the Tab chain unless it asks for focus, because stopsOf skips
      // Qt::NoFocus.
      button->setFocusPolicy(b.takesFocus ? Qt::StrongFocus : Qt::NoFocus);
    } else {
      button->setText(b.text);
      button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
    button->setToolTip(b.hint);
    button->setObjectName(b.name);
    p.buttons.push_back(button);
  }
  return p;
}

void FieldForm::layOut(QWidget* page, const std::vector<Field>& fields, const GridOptions& options) {
  auto* grid = new QGridLayout(page);
  const int columns = std::max(1, options.columns);
  const bool beside = options.captions == Captions::Beside;
  const int width = beside ? 2 : 1;  // grid columns per field column
  int row = 0;
  int col = 0;
  int lastRow = 0;
  std::set<std::pair<int, int>> taken;  // cells of fields that reach down into later rows
  // Bounded by the columns but not by the rows: the grid grows downward as needed.
  const auto fits = [&](int r, int c, int span, int rows) {
    if (c + span > columns) return false;
    for (int rr = r; rr < r + rows; ++rr)
      for (int cc = c; cc < c + span; ++cc)
        if (taken.count({rr, cc})) return false;
    return true;
  };
  QWidget* previous = nullptr;
  for (const Field& f : fields) {
    // A span wider than the grid would fit in no row, and the search below would never end.
    const int span = std::clamp(f.span, 1, columns);
    const int rows = std::max(1, f.rows);
    // At column 0 the row is still unused, so a new row asked for there leaves no blank one.
    if (col > 0 && f.newRow) {
      ++row;
      col = 0;
    }
    // With 3 columns, a first field 2 rows high and two plain ones fill row 0. The fourth starts
    // at column 3, wraps to row 1, finds column 0 taken and lands in column 1.
    while (!fits(row, col, span, rows)) {
      if (++col + span > columns) {
        ++row;
        col = 0;
      }
    }
    for (int rr = row; rr < row + rows; ++rr)
      for (int cc = col; cc < col + span; ++cc) taken.insert({rr, cc});
    lastRow = std::max(lastRow, row + rows - 1);
    Placed p = create(f, page);

    // The box with its buttons: beside it in a row, under one another beside a picture.
    auto* boxRow = new QHBoxLayout;
    boxRow->addWidget(p.control, 1);
    if (!p.buttons.empty()) {
      QBoxLayout* buttons = f.kind == FieldKind::Picture ? static_cast<QBoxLayout*>(new QVBoxLayout) : boxRow;
      for (QAbstractButton* b : p.buttons) buttons->addWidget(b);
      if (buttons != boxRow) {
        buttons->addStretch();
        boxRow->addLayout(buttons);
      }
    }
    // Without a caption above it, a control sits at the bottom, level with its neighbours' boxes.
    // With captions beside, this aligns just the label.
    const Qt::Alignment vertical =
        f.kind == FieldKind::Check || (f.caption.isEmpty() && !beside) ? Qt::AlignBottom : Qt::AlignTop;
    if (beside) {
      if (p.caption) grid->addWidget(p.caption, row, col * width, vertical | Qt::AlignLeft);
      // One grid column of the span goes to the caption: a span of 2 starting at field column 1
      // has its caption in grid column 2 and its box across 3 to 5.
      grid->addLayout(boxRow, row, col * width + 1, rows, span * width - 1);
    } else {
      auto* cell = new QVBoxLayout;
      cell->setSpacing(2);
      if (p.caption) cell->addWidget(p.caption);
      cell->addLayout(boxRow);
      // A vertical alignment would hold the cell to its preferred height; a picture goes without
      // one, to fill its rows.
      if (f.kind != FieldKind::Picture) grid->addLayout(cell, row, col, rows, span, vertical);
      else grid->addLayout(cell, row, col, rows, span);
    }
    // The chain starts afresh with each call, so separate pages are not linked to one another
    // here.
    for (QWidget* stop : stopsOf(p.control, p.buttons)) {
      if (previous) QWidget::setTabOrder(previous, stop);
      previous = stop;
    }
    m_fields.insert(keyOf(f), std::move(p));
    col += span;
  }
  // Spare width goes to the boxes, not the captions: with 2 field columns and captions beside,
  // grid columns 1 and 3 stretch.
  for (int c = 0; c < columns; ++c) grid->setColumnStretch(c * width + width - 1, 1);
  // The empty row beneath takes the spare height, which keeps the fields together at the top.
  grid->setRowStretch(lastRow + 1, 1);
}

// Worked out at the time of the call, so a focus policy changed since the layout counts. An
// unknown key gives an empty list.
QList<QWidget*> FieldForm::tabStops(const QString& column) const {
  const auto it = m_fields.constFind(column);
  return it == m_fields.constEnd() ? QList<QWidget*>() : stopsOf(it->control, it->buttons);
}

QWidget* FieldForm::control(const QString& column) const { return m_fields.value(column).control; }
FieldBinding* FieldForm::binding(const QString& column) const { return m_fields.value(column).binding; }
QLabel* FieldForm::caption(const QString& column) const { return m_fields.value(column).caption; }

// The index follows the order of the field's button descriptions, from 0; an unknown key or an
// index out of range gives null.
QAbstractButton* FieldForm::button(const QString& column, int index) const {
  const auto it = m_fields.constFind(column);
  if (it == m_fields.constEnd() || index < 0 || index >= static_cast<int>(it->buttons.size())) return nullptr;
  return it->buttons[static_cast<size_t>(index)];
}

}  // namespace velorin::ui
