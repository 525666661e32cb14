#include "platform/ui/datasetmodel.h"

#include "platform/ui/guard.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace velorin::ui {

// ---- DatasetModel ------------------------------------------------------------------------------

DatasetModel::DatasetModel(db::Dataset& dataset, std::vector<GridColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), m_dataset(&dataset), m_columns(std::move(columns)) {
  m_fields.assign(m_columns.size(), -1);
  connect(&dataset, &db::Dataset::dataChanged, this, &DatasetModel::reload);
  reload();
}

void DatasetModel::reload() {
  beginResetModel();
  const db::Dataset* ds = m_dataset;
  const bool open = ds && ds->isOpen();
  m_rows = open ? ds->rowCount() : 0;
  for (size_t c = 0; c < m_columns.size(); ++c) m_fields[c] = open ? ds->fieldIndex(m_columns[c].field) : -1;
  endResetModel();
}

int DatasetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rows; }

int DatasetModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || !m_dataset || index.row() >= m_rows) return {};
  const int field = m_fields[static_cast<size_t>(index.column())];
  if (field < 0) return {};
  switch (role) {
    case Qt::DisplayRole:
      return formatValue(m_dataset->value(index.row(), field), m_columns[static_cast<size_t>(index.column())].format);
    case Qt::TextAlignmentRole: {
      const unsigned int type = m_dataset->fieldType(field);
      const bool number = type == db::oid::Int2 || type == db::oid::Int4 || type == db::oid::Int8 ||
                          type == db::oid::Numeric || type == db::oid::Float4 || type == db::oid::Float8;
      return QVariant::fromValue(Qt::Alignment((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    }
    default:
      return {};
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
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    opt.text.clear();
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    const CellDraw* draw = ownerDraw(index);
    if (text.isEmpty() && !draw) return;
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect area = opt.rect.adjusted(margin, 0, -margin, 0);
    const bool selected = opt.state & QStyle::State_Selected;
    const QPalette::ColorGroup group = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    painter->save();
    painter->setFont(opt.font);
    painter->setPen(opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    if (draw) {
      painter->setClipRect(opt.rect, Qt::IntersectClip);
      (*draw)(*painter, area, text);
    } else {
      const QFontMetrics& fm = opt.fontMetrics;
      int x = area.left();
      if (opt.displayAlignment & Qt::AlignRight) x = area.right() + 1 - fm.horizontalAdvance(text);
      const int y = area.top() + (area.height() - fm.height()) / 2 + fm.ascent();
      painter->setClipRect(area, Qt::IntersectClip);
      painter->drawText(QPoint(x, y), text);
    }
    painter->restore();
  }

 private:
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
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setAlternatingRowColors(true);
  QPalette shades = palette();
  shades.setColor(QPalette::AlternateBase, QColor(0xEC, 0xEC, 0xEC));
  setPalette(shades);
  setTabKeyNavigation(false);
  setWordWrap(false);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  horizontalHeader()->setHighlightSections(false);
  const auto& cols = m_model->columns();
  for (size_t c = 0; c < cols.size(); ++c) setColumnWidth(static_cast<int>(c), cols[c].width);
  // Connected after the model's own reset, so the grid follows the reloaded rows.
  connect(&dataset, &db::Dataset::dataChanged, this, &DatasetGrid::followDataset);
  connect(&dataset, &db::Dataset::currentRowChanged, this, &DatasetGrid::followDataset);
  followDataset();  // a dataset already open shows its current row at once
}

void DatasetGrid::setAlwaysShowSelection(bool on) {
  const QPalette source = on ? palette() : QApplication::palette(this);
  const QPalette::ColorGroup from = on ? QPalette::Active : QPalette::Inactive;
  QPalette p = palette();
  for (const QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
    p.setColor(QPalette::Inactive, role, source.color(from, role));
  setPalette(p);
}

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
  if (now.isValid() && now.row() == row) return;
  const QModelIndex target = m_model->index(row, now.isValid() ? now.column() : 0);
  m_syncing = true;
  selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  m_syncing = false;
  scrollTo(target);
}

void DatasetGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  if (m_syncing || !current.isValid()) return;
  db::Dataset* ds = m_model->dataset();
  if (!ds || !ds->isOpen()) return;
  if (current.row() == ds->currentRow() && ds->state() != db::Dataset::State::Inserting) return;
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
  Q_EMIT gridDoubleClicked();
}

}  // namespace velorin::ui
