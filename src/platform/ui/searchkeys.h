#pragma once

class QKeyEvent;
class QWidget;

namespace velorin::ui {

class DatasetGrid;

// The keys between a search box and the grid of its results, as every search screen takes them.
// Both act only while the grid's dataset is open, and tell whether they took the key.

// Down in the search box: the focus goes into the grid, on its current row (the first when none
// is current yet).
bool searchBoxKeyDown(const QKeyEvent* key, DatasetGrid& grid);
// Up on the grid's first row (or with no row): the focus goes back to the search box.
bool searchGridKeyDown(const QKeyEvent* key, DatasetGrid& grid, QWidget& box);

}  // namespace velorin::ui
