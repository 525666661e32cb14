#pragma once

#include "core/configuracao.h"
#include "platform/db/dataset.h"
#include "platform/ui/binding.h"
#include "staff/UservidorDadosRegras.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <vector>

namespace velorin::db {
class Session;
}

namespace velorin::staff {

// A typed tax number as the record keeps it (LimpaCPFCNPJ): punctuated, or an empty text after
// the message dialog told the user what is wrong with it.
QString ConfereCPFCNPJ(const QString& texto);

// The pages of the staff record screen.
enum class TPagina { Cadastro, Consulta, Documentos, Acessos };

// A display-only field of the staff query: the `nome` of the list row whose `codigo` equals a
// key column of the staff row.
struct TCampoLookup {
  QString nome;        // SelecaoCargo…
  QString chave;       // idcargo…
  db::Dataset* lista;  // sqlCargo…
};

// The current staff record that every page of one staff record screen works on: the staff query
// with its data source, the three lists behind its lookup boxes and the four lookup fields.
// Pages ask for another page through `paginaPedida`; the window shows it.
class TServidorDados : public QObject {
  Q_OBJECT
 public:
  explicit TServidorDados(db::Session& DataBase, QObject* parent = nullptr);
  ~TServidorDados() override;

  db::Dataset* sqlServidores;
  ui::DataSource* DsServidores;
  // Velorin.ini, where the pages read the largest document and photo they take.
  QString ArquivoConfiguracao = core::ConfVelorin::caminhoPadrao();
  db::Dataset* sqlCargo;
  db::Dataset* sqlSetor;
  db::Dataset* sqlsecretaria;

  // SelecaoCargo, SelecaoSetor, SelecaoSecretaria, Selecao_Secatuacao.
  const std::vector<TCampoLookup>& CamposLookup() const { return m_lookups; }
  // A column of the current row (as being edited) or a lookup field, by name; an invalid
  // QVariant for a name the record does not have, NULL for a key that no list row has.
  QVariant Campo(const QString& nome) const;

  // The current row's stored code; 0 with no stored row (closed, empty, a new row).
  int Codigo() const;
  bool Editando() const { return sqlServidores->isEditing(); }
  // Puts the record into editing, or starts a new row on the empty result; false while nothing
  // is loaded, when there is no record to change.
  bool EditaRegistro();

  // The empty result, ready for a new servant (pending changes are dropped), with the lists; then
  // `novoCadastro` lets the pages get ready for typing.
  void NovoCadastro();
  // The servant of that code (or the empty result when there is none), with the lists.
  void CarregaServidor(int codigo, TOrigemCarga origem = TOrigemCarga::Consulta);
  // Opens the three lists again, so that names added meanwhile are offered.
  void AbreListas();
  void RecarregaCargo();
  void RecarregaSetor();
  void RecarregaSecretaria();

  // Writes the record as it is being edited: the user name from the name when empty, the
  // stamps, then an insert (the database assigns the code) or an update by code. Throws DbError
  // and keeps the row as typed when the database refuses.
  void Grava();

  // Shows another page of the screen.
  void MostrarPagina(TPagina pagina) { Q_EMIT paginaPedida(pagina); }

 Q_SIGNALS:
  void novoCadastro();
  void paginaPedida(velorin::staff::TPagina pagina);

 private:
  static void Reabre(db::Dataset& lista);

  std::vector<TCampoLookup> m_lookups;
};

}  // namespace velorin::staff
