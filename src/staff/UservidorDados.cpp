/*
 * Keeps one staff record as the state shared by the screen's pages. NovoCadastro or
 * CarregaServidor opens sqlServidores and then the lookup lists; EditaRegistro puts the row into
 * editing, and Grava fills in the user name and stamps and posts it. Campo reads columns and list
 * names by way of m_lookups. While sqlServidores is closed, Codigo gives 0 and EditaRegistro
 * refuses, so callers can test for a missing record.
 */
#include "staff/UservidorDados.h"

#include "core/UdmControle.h"
#include "core/sessao.h"
#include "core/trilha.h"
#include "platform/db/session.h"
#include "platform/desktop/clock.h"

namespace velorin::staff {

QString ConfereCPFCNPJ(const QString& texto) {
  const core::TVerificacaoCPFCNPJ limpo = LimpaCPFCNPJ(texto);
  if (!limpo.aviso.isEmpty()) core::DmControle->Mensagem(QStringLiteral("Atenção"), limpo.aviso, QStringLiteral("Ok"));
  return limpo.formatado;
}

TServidorDados::TServidorDados(db::Session& DataBase, QObject* parent) : QObject(parent) {
  sqlServidores = new db::Dataset(DataBase, this);
  DsServidores = new ui::DataSource(*sqlServidores, this);
  sqlCargo = new db::Dataset(DataBase, this);
  sqlCargo->setSql(QStringLiteral("select codigo,nome from cargo order by codigo"));
  sqlSetor = new db::Dataset(DataBase, this);
  sqlSetor->setSql(QStringLiteral("select * from setor order by codigo"));
  sqlsecretaria = new db::Dataset(DataBase, this);
  sqlsecretaria->setSql(QStringLiteral("select * from secretaria order by codigo"));
  // The last two entries share sqlsecretaria, so one reload refreshes the names for both idsecr
  // and idsecr_atuacao.
  m_lookups = {
      {QStringLiteral("SelecaoCargo"), QStringLiteral("idcargo"), sqlCargo},
      {QStringLiteral("SelecaoSetor"), QStringLiteral("idsetor"), sqlSetor},
      {QStringLiteral("SelecaoSecretaria"), QStringLiteral("idsecr"), sqlsecretaria},
      {QStringLiteral("Selecao_Secatuacao"), QStringLiteral("idsecr_atuacao"), sqlsecretaria},
  };
}

TServidorDados::~TServidorDados() = default;

QVariant TServidorDados::Campo(const QString& nome) const {
  for (const TCampoLookup& l : m_lookups) {
    if (l.nome.compare(nome, Qt::CaseInsensitive) != 0) continue;
    // The key is read by this same method; no key is itself a lookup name, so the call goes one
    // level deep. With idcargo 7, SelecaoCargo gives the nome of the first sqlCargo row whose
    // codigo is 7.
    const QVariant chave = Campo(l.chave);
    // A typed NULL, unlike the invalid QVariant below, says that the field exists but has no name
    // to show; a closed list ends here too.
    if (!chave.isValid() || chave.isNull() || !l.lista->isOpen()) return QVariant(QMetaType(QMetaType::QString));
    const int codigo = l.lista->fieldIndex(QStringLiteral("codigo"));
    const int texto = l.lista->fieldIndex(QStringLiteral("nome"));
    for (int r = 0; r < l.lista->rowCount(); ++r)
      if (l.lista->value(r, codigo) == chave) return l.lista->value(r, texto);
    return QVariant(QMetaType(QMetaType::QString));
  }
  if (!sqlServidores->isOpen() || !sqlServidores->hasField(nome)) return {};
  return sqlServidores->value(nome);
}

int TServidorDados::Codigo() const {
  // A row being inserted has no stored code, whatever its codigo column holds.
  if (!sqlServidores->isOpen() || sqlServidores->state() == db::Dataset::State::Inserting ||
      sqlServidores->currentRow() < 0)
    return 0;
  return CodigoGravado(sqlServidores->value(QStringLiteral("codigo")));
}

bool TServidorDados::EditaRegistro() {
  if (!sqlServidores->isOpen()) return false;
  if (!sqlServidores->isEditing()) {
    if (sqlServidores->currentRow() >= 0) sqlServidores->edit();
    else sqlServidores->insert();
  }
  return true;
}

void TServidorDados::NovoCadastro() {
  sqlServidores->close();
  sqlServidores->query().clear();
  sqlServidores->setSql(SqlNovoCadastro());
  sqlServidores->open();
  // The lists are reopened before the signal, so that pages reacting to novoCadastro find them
  // ready.
  AbreListas();
  Q_EMIT novoCadastro();
}

void TServidorDados::CarregaServidor(int codigo, TOrigemCarga origem) {
  // The parameter name travels with the statement, because the two origins use different ones (id
  // and cd).
  const TSqlCarga carga = SqlCarregaServidor(origem);
  sqlServidores->close();
  sqlServidores->query().clear();
  sqlServidores->setSql(carga.sql);
  sqlServidores->setParam(carga.parametro, db::Param::integer(codigo));
  sqlServidores->open();
  // The record is shown: its reading is recorded first, or it is not shown.
  if (!sqlServidores->isEmpty()) {
    try {
      core::RegistraLeitura(core::Leitura::RegistroAberto,
                            {.servidor = codigo,
                             .detalhes = {{QStringLiteral("origem"), origem == TOrigemCarga::Codigo
                                                                           ? QStringLiteral("codigo")
                                                                           : QStringLiteral("consulta")}}});
    } catch (...) {
      // Closing takes the record away before the failure goes on to the caller; Codigo then gives
      // 0, and the lists are not reopened.
      sqlServidores->close();
      throw;
    }
  }
  AbreListas();
}

void TServidorDados::Reabre(db::Dataset& lista) {
  lista.close();
  lista.open();
}

void TServidorDados::AbreListas() {
  Reabre(*sqlCargo);
  Reabre(*sqlSetor);
  Reabre(*sqlsecretaria);
}

void TServidorDados::RecarregaCargo() { Reabre(*sqlCargo); }
void TServidorDados::RecarregaSetor() { Reabre(*sqlSetor); }
void TServidorDados::RecarregaSecretaria() { Reabre(*sqlsecretaria); }

void TServidorDados::Grava() {
  const QString apelido = QStringLiteral("apelido");
  const QVariant apelidoAntes = sqlServidores->value(apelido);
  // With an empty user name and the name "Maria da Conceicao", novoApelido is "Maria da Concei",
  // 15 characters.
  const std::optional<QString> novoApelido =
      ApelidoAoSalvar(apelidoAntes, sqlServidores->value(QStringLiteral("nome")));
  const TCarimboServidor carimbo =
      CarimbosAoSalvar(sqlServidores->value(QStringLiteral("codigo")), core::DataServidor, desktop::localTime());
  try {
    if (novoApelido) sqlServidores->setValue(apelido, *novoApelido);
    if (carimbo.data_cad) sqlServidores->setValue(QStringLiteral("data_cad"), *carimbo.data_cad);
    sqlServidores->setValue(QStringLiteral("dth_alter"), carimbo.dth_alter);
    sqlServidores->post();
  } catch (const db::DbError&) {
    // The user name stays as the user left it, so that a corrected name gives it again.
    if (novoApelido && sqlServidores->isEditing()) sqlServidores->setValue(apelido, apelidoAntes);
    // The stamps are not put back, as the next save works them out and sets them again.
    throw;
  }
}

}  // namespace velorin::staff
