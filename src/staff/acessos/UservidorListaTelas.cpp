/*
 * Keeps the fixed table of screens for the rights list and turns key presses that move the current
 * row into calls of `escolhida`.
 */
#include "staff/acessos/UservidorListaTelas.h"

#include <QKeyEvent>

#include <iterator>

namespace velorin::staff {

namespace {

// An entry that leaves out `permissoes` gets false from the struct's default, so only
// `frmServidor` has it.
const TTelaAcesso kTelas[] = {
    {.entrada = "01-Cadastro de Servidor", .idform = "frmServidor", .cadastrar = "Pode Cadastrar ", .permissoes = true},
    {.entrada = "02-Cadastro de Secretaria", .idform = "frmsecretaria", .cadastrar = "Pode Cadastrar "},
    {.entrada = "03-Cadastro de Setor", .idform = "frmSetor", .cadastrar = "Pode Cadatrar "},
    {.entrada = "04-Cadastro de Cargo", .idform = "frmCargo", .cadastrar = "Pode Cadatrar "},
    {.entrada = "05-Cadastro de Tipo Documento", .idform = "frmtipodoc", .cadastrar = "Pode Cadatrar "},
    {.entrada = "06-Auditoria", .idform = "frmAuditoria", .cadastrar = "Pode Cadastrar "},
    {.entrada = "07-Documentos a Vencer", .idform = "frmDocsVencer", .cadastrar = "Pode Cadastrar "},
};
// Seven screens leave four of the 11 entries empty; a twelfth screen would not compile until
// `EntradasDaLista` grows.
static_assert(std::size(kTelas) <= EntradasDaLista);

}  // namespace

std::span<const TTelaAcesso> TelasAcesso() { return kTelas; }

TListaTelas::TListaTelas(QWidget* parent) : QListWidget(parent) {}

void TListaTelas::keyPressEvent(QKeyEvent* event) {
  // Read before the base class handles the key, since that call is what moves the row.
  const int antes = currentRow();
  QListWidget::keyPressEvent(event);
  // Up on the first entry leaves the row unchanged and reports nothing; row -1 means no current
  // entry, and calling an unset `escolhida` would throw.
  if (currentRow() != antes && currentRow() >= 0 && escolhida) escolhida(currentRow());
}

}  // namespace velorin::staff
