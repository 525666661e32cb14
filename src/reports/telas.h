#pragma once

// What the report screens share: the captioned box, the date box, the chosen key of a list, a
// list opened on its statement, grid titles that fit.

#include <QString>

#include <optional>

class QHBoxLayout;
class QHeaderView;
class QVBoxLayout;
class QWidget;

namespace velorin::db {
class Dataset;
}

namespace velorin::ui {
class DateBox;
class LookupCombo;
}  // namespace velorin::ui

namespace velorin::reports {

// A field under its caption, the caption the field's buddy (its mnemonic goes to the field).
QVBoxLayout* comRotulo(const QString& texto, QWidget* campo);
// A date box of the width the period boxes have.
ui::DateBox* campoData(QWidget* parent, const QString& nome);
// Appends to `linha` what opens a period search: "Período", "Data Inicial" and "Data Final"
// (their boxes named DataInicial and `nomeFinal`).
void AdicionaPeriodo(QHBoxLayout* linha, QWidget* parent, ui::DateBox*& inicial, ui::DateBox*& final,
                     const QString& nomeFinal);
// Appends `campo` to `linha` at the foot of the captioned boxes beside it (an option box).
void AdicionaAoPe(QHBoxLayout* linha, QWidget* campo);

// The key of the entry chosen in a list; none when nothing is chosen.
std::optional<int> chaveEscolhida(const ui::LookupCombo* combo);
// Opens a list's dataset on `sql`, closing what it held.
void abre(db::Dataset& lista, const QString& sql);
// The titles in a narrow face, at a size whose bold form fits each column's width (the header
// measures them in bold), so that none is cut whatever face stands in for Arial Narrow.
void titulosCabendo(QHeaderView* titulos);

}  // namespace velorin::reports
