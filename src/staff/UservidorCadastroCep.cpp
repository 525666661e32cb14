// Enter in "CEP" and the small button beside it on the register page: the postal-code service
// fills the street, neighbourhood, city and state of the record; "Número" stays for the clerk.
#include "staff/UservidorCadastro.h"

#include "platform/db/dataset.h"
#include "platform/ui/guard.h"
#include "platform/ui/prompts.h"
#include "staff/UservidorDados.h"

#include <QApplication>
#include <QLineEdit>

#include <memory>

namespace velorin::staff {
namespace {

// One lookup of the page: shows the busy cursor while it lives, and gives it back however the
// lookup ends (answered, given up with the record it was asked for, the screen closed).
class TProcuraCep : public QObject {
 public:
  explicit TProcuraCep(QObject* parent) : QObject(parent) { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TProcuraCep() override { DevolveCursor(); }
  void DevolveCursor() {
    if (!m_cursor) return;
    m_cursor = false;
    QApplication::restoreOverrideCursor();
  }

 private:
  bool m_cursor = true;
};

}  // namespace

void TPaginaCadastro::PesquisaCep() {
  db::Dataset& ds = *m_dados.sqlServidores;
  if (!ds.isOpen() || m_procuraCep) return;  // no record to fill, or a lookup still running
  auto procura = std::make_unique<TProcuraCep>(this);
  TProcuraCep* dono = procura.get();
  // The answer belongs to the record shown now: another record loaded meanwhile gives it up.
  const auto desiste = [dono] {
    dono->DevolveCursor();
    dono->deleteLater();
  };
  connect(&ds, &db::Dataset::opened, dono, desiste);
  connect(&ds, &db::Dataset::closed, dono, desiste);
  const bool pedido = ProcurarCep(
      DBEditCep->text(), dono,
      [this, dono](const TRespostaCep& resposta) {
        dono->DevolveCursor();  // before a notice, which waits for the clerk
        dono->deleteLater();
        ui::guarded([&] { CepProcurado(resposta); });
      },
      OpcoesCep);
  if (!pedido) return;  // no service set: Enter does nothing
  m_procuraCep = procura.release();
}

void TPaginaCadastro::CepProcurado(const TRespostaCep& resposta) {
  if (!resposta.sucesso()) {
    ui::notice(resposta.aviso);
    return;
  }
  db::Dataset& ds = *m_dados.sqlServidores;
  if (!ds.isOpen()) return;
  if (!ds.isEditing()) {
    if (ds.currentRow() >= 0) ds.edit();
    else ds.insert();
  }
  for (const TValorCep& v : resposta.valores) ds.setValue(v.coluna, v.valor);
}

}  // namespace velorin::staff
