/*
 * Moves the focus between a search box and its result grid; a false return leaves the key to the
 * caller.
 */
#include "platform/ui/searchkeys.h"

#include "platform/ui/datasetmodel.h"

#include <QKeyEvent>

#include <algorithm>

namespace velorin::ui {

namespace {

db::Dataset* openDataset(const DatasetGrid& grid) {
  db::Dataset* dataset = grid.datasetModel()->dataset();
  return dataset && dataset->isOpen() ? dataset : nullptr;
}

}  // namespace

bool searchBoxKeyDown(const QKeyEvent* key, DatasetGrid& grid) {
  db::Dataset* dataset = openDataset(grid);
  if (key->key() != Qt::Key_Down || !dataset) return false;
  grid.setFocus();
  // A negative currentRow() is raised to 0, so the first row becomes current.
  if (grid.hasRows()) grid.setCurrentIndex(grid.datasetModel()->index(std::max(0, dataset->currentRow()), 0));
  return true;
}

bool searchGridKeyDown(const QKeyEvent* key, DatasetGrid& grid, QWidget& box) {
  db::Dataset* dataset = openDataset(grid);
  // Only a current row greater than 0 keeps Up in the grid.
  if (key->key() != Qt::Key_Up || !dataset || dataset->currentRow() > 0) return false;
  box.setFocus();
  return true;
}

}  // namespace velorin::ui
