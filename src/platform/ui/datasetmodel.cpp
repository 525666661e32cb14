/*
 * Shows a dataset's rows in a table that edits nothing in place, and exports them. Whenever the
 * dataset reports changed data, the model looks its fields up again and tells the view which rows
 * came, went or may differ; texts are formatted a row at a time, when asked for, into a small
 * cache of blocks. A delegate paints the cells and their grid lines. The grid keeps its selected
 * row and the dataset's current row together in both directions, with m_syncing keeping one
 * direction from setting off the other. An export takes the columns as they stand on screen.
 */
#include "platform/ui/datasetmodel.h"

#include "platform/ui/guard.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

namespace velorin::ui {

// ---- DatasetModel ------------------------------------------------------------------------------

DatasetModel::DatasetModel(db::Dataset& dataset, std::vector<GridColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), m_dataset(&dataset), m_columns(std::move(columns)) {
  // Sized before the first reload, which indexes it by column; its length stays that of m_columns
  // from then on.
  m_fields.assign(m_columns.size(), Field{});
  m_openedVersion = dataset.rowsVersion();
  connect(&dataset, &db::Dataset::opened, this, [this] { m_openedVersion = m_dataset ? m_dataset->rowsVersion() : 0; });
  connect(&dataset, &db::Dataset::dataChanged, this, &DatasetModel::reload);
  reload();
}

// Compares the version noted at the last opening with the present one, so it turns false once the
// dataset's rows version moves on. exportRows hands the answer to readingFor.
bool DatasetModel::rowsAreTheStatements() const {
  return m_dataset && m_dataset->isOpen() && m_dataset->rowsVersion() == m_openedVersion;
}

namespace {

// The types that alignment sets to the right.
bool isNumber(unsigned int type) {
  return type == db::oid::Int2 || type == db::oid::Int4 || type == db::oid::Int8 || type == db::oid::Numeric ||
         type == db::oid::Float4 || type == db::oid::Float8;
}

// Types whose own text is what formatValue shows without a format of its own.
bool showsOwnText(unsigned int type) {
  switch (type) {
    case db::oid::Text:
    case db::oid::Varchar:
    case db::oid::Bpchar:
    case db::oid::Name:
    case db::oid::Int2:
    case db::oid::Int4:
    case db::oid::Int8:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Builds the new field table aside, then picks the gentlest notice that is still true: a reset
// when a field's position or type changed, otherwise rows added or removed at the end. A reset
// would cost the view its selection.
void DatasetModel::reload() {
  const db::Dataset* ds = m_dataset;
  const bool open = ds && ds->isOpen();
  const int rows = open ? ds->rowCount() : 0;
  // A closed dataset has no rows: the fields its last rows came from stay, so that the next rows
  // from the same fields come as an insertion.
  std::vector<Field> fields = m_fields;
  bool sameFields = true;
  for (size_t c = 0; c < m_columns.size(); ++c) {
    Field& f = fields[c];
    // Dropped even when the dataset is closed, so that no handle to the former rows is kept.
    f.column = {};
    if (!open) continue;
    const int index = ds->fieldIndex(m_columns[c].field);
    const unsigned int type = index >= 0 ? ds->fieldType(index) : 0;
    if (index != f.index || type != f.type) sameFields = false;
    f.index = index;
    f.type = type;
    if (index < 0) continue;
    f.column = ds->column(index);
    f.number = isNumber(type);
    f.asText = m_columns[c].format == ValueFormat::Auto && showsOwnText(type);
  }
  // Emptied before any signal goes out: a view may ask for texts while it handles one, and must
  // not get the old ones.
  m_blocks.clear();
  const int before = m_rows;
  if (!sameFields) {
    beginResetModel();
    m_fields = std::move(fields);
    m_rows = rows;
    endResetModel();
    return;
  }
  m_fields = std::move(fields);
  // The difference is told at the end of the table, whichever row really went: from 10 rows to 7,
  // rows 7 to 9 are removed; from 7 to 10, the same three are inserted. The dataChanged below
  // covers the rest.
  if (rows < before) {
    beginRemoveRows({}, rows, before - 1);
    m_rows = rows;
    endRemoveRows();
  } else if (rows > before) {
    beginInsertRows({}, before, rows - 1);
    m_rows = rows;
    endInsertRows();
  }
  // Rows that stayed may show other values now (a row posted, one removed before them).
  const int kept = std::min(rows, before);
  if (kept > 0) Q_EMIT dataChanged(index(0, 0), index(kept - 1, columnCount() - 1), {Qt::DisplayRole});
}

// A table has no child rows, so a valid parent gets 0.
int DatasetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rows; }

int DatasetModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

// Formats a whole row the first time one of its cells is asked for, since a view paints the
// neighbours too. The reference points into m_blocks and holds only until a later call moves or
// drops blocks, so callers copy it at once.
const QString& DatasetModel::displayText(int row, int column) const {
  // The block's first row: with blocks of 32 rows, say, row 70 lies in the block starting at 64,
  // at offset 6.
  const int first = row - row % kBlockRows;
  auto it = std::find_if(m_blocks.begin(), m_blocks.end(), [first](const Block& b) { return b.first == first; });
  if (it == m_blocks.end()) {
    // Used blocks are moved to the back, so the front one has gone unused the longest.
    if (m_blocks.size() >= kBlocks) m_blocks.erase(m_blocks.begin());
    Block b;
    b.first = first;
    b.texts.resize(static_cast<size_t>(kBlockRows) * m_columns.size());
    m_blocks.push_back(std::move(b));
    it = m_blocks.end() - 1;
  } else if (it + 1 != m_blocks.end()) {
    std::rotate(it, it + 1, m_blocks.end());  // most recently used last
    it = m_blocks.end() - 1;
  }
  Block& b = *it;
  const int offset = row - first;
  const size_t at = static_cast<size_t>(offset) * m_columns.size();
  // One bit for each row of the block, which is why kBlockRows must not exceed 32.
  if (!(b.formatted & (quint32(1) << offset))) {
    for (size_t c = 0; c < m_columns.size(); ++c) {
      const Field& f = m_fields[c];
      // A column whose field the dataset lacks keeps its empty text.
      if (f.index < 0) continue;
      b.texts[at + c] = f.asText ? f.column.text(row) : formatValue(f.column.value(row), m_columns[c].format);
    }
    // Marked only after every column is done: if formatting throws, the row is formatted again
    // next time.
    b.formatted |= quint32(1) << offset;
  }
  return b.texts[at + static_cast<size_t>(column)];
}

QVariant DatasetModel::alignment(int column) const {
  const bool number = m_fields[static_cast<size_t>(column)].number;
  return QVariant::fromValue(Qt::Alignment((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= m_rows) return {};
  // A column without a field answers no role at all; multiData keeps to the same test.
  if (m_fields[static_cast<size_t>(index.column())].index < 0) return {};
  switch (role) {
    case Qt::DisplayRole:
      return displayText(index.row(), index.column());
    case Qt::TextAlignmentRole:
      return alignment(index.column());
    default:
      return {};
  }
}

// A painted cell asks for several roles at once: the cell is looked up once for all of them.
void DatasetModel::multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const {
  const bool shown = index.isValid() && index.row() < m_rows &&
                     m_fields[static_cast<size_t>(index.column())].index >= 0;
  for (QModelRoleData& d : roleDataSpan) {
    if (shown && d.role() == Qt::DisplayRole) {
      d.setData(displayText(index.row(), index.column()));
    } else if (shown && d.role() == Qt::TextAlignmentRole) {
      d.setData(alignment(index.column()));
    } else {
      // The caller may pass a span that still holds an earlier cell's data, so roles without an
      // answer have to be cleared.
      d.clearData();
    }
  }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
      section >= static_cast<int>(m_columns.size()))
    return {};
  return m_columns[static_cast<size_t>(section)].title;
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// ---- DatasetGrid -------------------------------------------------------------------------------

namespace {

// Paints a cell as the system's grids do: the style's cell background and selection, then the
// text on one line, clipped to the cell (not elided), without laying it out as a paragraph.
class CellPainter : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The cell's last row and column of pixels are its grid lines (the view leaves them to it).
    const QRect whole = option.rect;
    const QColor line = gridColour(option);
    QStyleOptionViewItem opt = option;
    // A cell of 100 by 20 pixels leaves 99 by 19 for its content; the bottom line is 100 wide and
    // the right one 19 high, so the corner is painted once.
    opt.rect = whole.adjusted(0, 0, -1, -1);
    painter->fillRect(QRect(whole.left(), whole.bottom(), whole.width(), 1), line);
    painter->fillRect(QRect(whole.right(), whole.top(), 1, whole.height() - 1), line);
    initStyleOption(&opt, index);
    const QString text = opt.text;
    // Taken out so that the style, where it is called, draws the cell without its text, which
    // follows below.
    opt.text.clear();
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    background(painter, opt, style, widget);
    const CellDraw* draw = ownerDraw(index);
    // A column with its own drawing function is called even for an empty text.
    if (text.isEmpty() && !draw) return;
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect area = opt.rect.adjusted(margin, 0, -margin, 0);
    const bool selected = opt.state & QStyle::State_Selected;
    const QPalette::ColorGroup group = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    // Font, pen and clip, and whatever a column's own function changes, must not carry over to the
    // next cell.
    painter->save();
    painter->setFont(opt.font);
    painter->setPen(opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    if (draw) {
      // The function is given the inset area but may paint up to the cell's edges, though not over
      // the grid lines.
      painter->setClipRect(opt.rect, Qt::IntersectClip);
      (*draw)(*painter, area, text);
    } else {
      const QFontMetrics& fm = opt.fontMetrics;
      int x = area.left();
      // QRect::right() is the last pixel inside, hence the 1: with an area from 3 to 92, a text 40
      // wide starts at 53 and ends at 92.
      if (opt.displayAlignment & Qt::AlignRight) x = area.right() + 1 - fm.horizontalAdvance(text);
      // drawText takes the baseline: in a height of 19, a font 15 high with an ascent of 12 gets
      // it 14 below the top.
      const int y = area.top() + (area.height() - fm.height()) / 2 + fm.ascent();
      painter->setClipRect(area, Qt::IntersectClip);
      painter->drawText(QPoint(x, y), text);
    }
    painter->restore();
  }

 private:
  // The colour the table view strokes its grid with.
  static QColor gridColour(const QStyleOptionViewItem& opt) {
    const QWidget* widget = opt.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    // The hint is an int whose bits are the colour's ARGB value.
    return QColor::fromRgba(static_cast<QRgb>(style->styleHint(QStyle::SH_Table_GridLineColor, &opt, widget)));
  }

  // The cell's background as the style's item view cell paints it without a text: the
  // selection's colour over the row's shade, which the view has painted. The current cell's
  // focus frame, and anything else the style draws of a cell, are left to the style.
  static void background(QPainter* painter, const QStyleOptionViewItem& opt, QStyle* style, const QWidget* widget) {
    const bool plain = !(opt.state & QStyle::State_HasFocus) && opt.backgroundBrush.style() == Qt::NoBrush &&
                       !(opt.features & (QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration));
    // A style that does not extend the selection over the decoration may highlight only part of
    // the cell, so it paints that itself.
    if (!plain || ((opt.state & QStyle::State_Selected) &&
                   !style->styleHint(QStyle::SH_ItemView_ShowDecorationSelected, &opt, widget))) {
      style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
      return;
    }
    if (!(opt.state & QStyle::State_Selected)) return;
    QPalette::ColorGroup group =
        (widget ? widget->isEnabled() : (opt.state & QStyle::State_Enabled)) ? QPalette::Normal : QPalette::Disabled;
    // A window that is not active uses the Inactive colours, the ones setAlwaysShowSelection
    // replaces.
    if (group == QPalette::Normal && !(opt.state & QStyle::State_Active)) group = QPalette::Inactive;
    painter->fillRect(opt.rect, opt.palette.brush(group, QPalette::Highlight));
  }

  // Null when the column has no drawing function or the model is of another kind; paint then draws
  // the text itself.
  static const CellDraw* ownerDraw(const QModelIndex& index) {
    const auto* model = qobject_cast<const DatasetModel*>(index.model());
    if (!model || index.column() < 0 || index.column() >= model->columnCount()) return nullptr;
    const CellDraw& draw = model->columns()[static_cast<size_t>(index.column())].draw;
    return draw ? &draw : nullptr;
  }
};

}  // namespace

DatasetGrid::DatasetGrid(db::Dataset& dataset, std::vector<GridColumn> columns, QWidget* parent)
    : QTableView(parent), m_model(new DatasetModel(dataset, std::move(columns), this)) {
  setModel(m_model);
  setItemDelegate(new CellPainter(this));
  setSelectionBehavior(QAbstractItemView::SelectRows);
  // One row at a time, as the dataset has a single current row.
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setAlternatingRowColors(true);
  QPalette shades = palette();
  shades.setColor(QPalette::AlternateBase, QColor(0xEC, 0xEC, 0xEC));
  setPalette(shades);
  setTabKeyNavigation(false);
  setWordWrap(false);
  setShowGrid(false);  // each cell draws its own lines (CellPainter)
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  horizontalHeader()->setHighlightSections(false);
  const auto& cols = m_model->columns();
  // Widths can be set only now: the header has no sections until the model is in place.
  for (size_t c = 0; c < cols.size(); ++c) setColumnWidth(static_cast<int>(c), cols[c].width);
  // Connected after the model's own reset, so the grid follows the reloaded rows.
  connect(&dataset, &db::Dataset::dataChanged, this, &DatasetGrid::followDataset);
  connect(&dataset, &db::Dataset::currentRowChanged, this, &DatasetGrid::followDataset);
  followDataset();  // a dataset already open shows its current row at once
}

void DatasetGrid::setAlwaysShowSelection(bool on) {
  // On, the active selection colours are copied over the inactive ones, so the row looks the same
  // without the focus window; off, the application's inactive colours come back.
  const QPalette source = on ? palette() : QApplication::palette(this);
  const QPalette::ColorGroup from = on ? QPalette::Active : QPalette::Inactive;
  QPalette p = palette();
  for (const QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
    p.setColor(QPalette::Inactive, role, source.color(from, role));
  setPalette(p);
}

// Dataset to grid: selects the dataset's current row, or nothing when it is closed or has no row
// the model knows.
void DatasetGrid::followDataset() {
  if (m_syncing) return;
  const db::Dataset* ds = m_model->dataset();
  const int row = ds && ds->isOpen() ? ds->currentRow() : -1;
  const QModelIndex now = currentIndex();
  if (row < 0 || row >= m_model->rowCount()) {
    if (now.isValid()) {
      m_syncing = true;
      selectionModel()->clear();
      m_syncing = false;
    }
    return;
  }
  // Already there: the user's column and scroll position are left alone.
  if (now.isValid() && now.row() == row) return;
  const QModelIndex target = m_model->index(row, now.isValid() ? now.column() : 0);
  // Without the flag currentChanged would take this for the user's move and, on a dataset that is
  // inserting, cancel the new record.
  m_syncing = true;
  selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  m_syncing = false;
  scrollTo(target);
}

// Grid to dataset: a move by the user drops a change in progress and seeks the row chosen.
void DatasetGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  if (m_syncing || !current.isValid()) return;
  db::Dataset* ds = m_model->dataset();
  if (!ds || !ds->isOpen()) return;
  // The row the dataset is on needs no seek, except while inserting: choosing it then means
  // leaving the new record.
  if (current.row() == ds->currentRow() && ds->state() != db::Dataset::State::Inserting) return;
  // Cancel and seek may both signal a change; followDataset ignores these halfway states and runs
  // once at the end, putting the selection where the dataset really ended up.
  m_syncing = true;
  guarded([&] {
    // A move never stores the change in progress.
    if (ds->isEditing()) ds->cancel();
    ds->seek(current.row());
  });
  m_syncing = false;
  followDataset();
}

void DatasetGrid::mouseDoubleClickEvent(QMouseEvent* event) {
  QTableView::mouseDoubleClickEvent(event);
  // Sent for a double click anywhere in the view, beside the rows too, so a handler cannot take a
  // current row for granted.
  Q_EMIT gridDoubleClicked();
}

// May be called again: the list name and gate are replaced, while the action is created once and
// returned each time.
QAction* DatasetGrid::enableExport(const QString& listName, std::function<bool()> gate) {
  m_listName = listName;
  m_exportGate = std::move(gate);
  if (!m_exportAction) {
    m_exportAction = new QAction(QStringLiteral("Exportar"), this);
    m_exportAction->setObjectName(QStringLiteral("exportar"));
    m_exportAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    // In the grid's window, whichever control has the focus, while the grid shows.
    m_exportAction->setShortcutContext(Qt::WindowShortcut);
    // The shortcut works only for an action added to a widget; the context menu gets the action
    // separately.
    addAction(m_exportAction);
    connect(m_exportAction, &QAction::triggered, this, guard([this] { exportList(); }));
  }
  return m_exportAction;
}

void DatasetGrid::contextMenuEvent(QContextMenuEvent* event) {
  if (!m_exportAction || contextMenuPolicy() != Qt::DefaultContextMenu) {
    QTableView::contextMenuEvent(event);
    return;
  }
  QMenu menu(this);
  menu.addAction(m_exportAction);
  // Returns once the menu is closed, so the local menu is enough; the action belongs to the grid
  // and outlives it.
  menu.exec(event->globalPos());
}

std::vector<ExportField> DatasetGrid::exportFields() const {
  std::vector<ExportField> out;
  const auto& cols = m_model->columns();
  const QHeaderView* header = horizontalHeader();
  // Goes by position on screen: if column 2 was dragged to the front, visual 0 gives logical 2 and
  // it is exported first. Hidden columns are left out.
  for (int visual = 0; visual < header->count(); ++visual) {
    const int logical = header->logicalIndex(visual);
    if (logical < 0 || logical >= static_cast<int>(cols.size()) || isColumnHidden(logical)) continue;
    const GridColumn& c = cols[static_cast<size_t>(logical)];
    out.push_back({.field = c.field,
                   .title = c.title,
                   .width = spreadsheetWidth(columnWidth(logical)),
                   .format = c.format,
                   .value = c.value});
  }
  return out;
}

// Needs a living dataset, which exportList checks before it offers this as its row source.
// Columns, order and widths are those of the moment of the call.
std::unique_ptr<exporting::RowSource> DatasetGrid::exportRows() const {
  const db::Dataset& ds = *m_model->dataset();
  return std::make_unique<DatasetRowSource>(ds, exportFields(),
                                            DatasetRowSource::readingFor(ds, m_model->rowsAreTheStatements()));
}

void DatasetGrid::exportList() {
  db::Dataset* ds = m_model->dataset();
  // The gate is asked at each export, and a false answer ends it without a further step.
  if (!ds || (m_exportGate && !m_exportGate())) return;
  // The rows are given as a function, so their source is built only when asked for; it captures
  // the grid, which must live until the export returns.
  ListExport list{.name = m_listName,
                  .session = &ds->session(),
                  .rows = [this] { return exportRows(); },
                  .rowCount = ds->isOpen() ? ds->rowCount() : 0};
  // The recorder runs only after an export that reported success.
  if (ui::exportList(window(), list) && m_exportRecorder) m_exportRecorder(*ds);
}

}  // namespace velorin::ui
