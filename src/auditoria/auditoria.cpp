/*
 * Builds the audit trail window and runs its two queries, the paged search and the report on one
 * servant. A search copies the boxes into m_filtro, and paging reuses that copy, so later typing
 * has no effect until the next "Buscar". The trail is opened in abrePagina alone, which takes the
 * page number from the size of m_paginas; the handlers therefore change that stack before they
 * call it. The report reads the boxes afresh, asks for the right to print, and records the reading
 * before the preview opens.
 */
#include "auditoria/auditoria.h"

#include "core/UdmControle.h"
#include "core/Udmdados.h"
#include "core/trilha.h"
#include "platform/desktop/clock.h"
#include "platform/ui/datebox.h"
#include "platform/ui/guard.h"
#include "platform/ui/keypreview.h"
#include "platform/ui/prompts.h"
#include "platform/ui/window.h"
#include "reports/telas.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace velorin::auditoria {

using reports::comRotulo;

namespace {

constexpr int kBarra = 25;

QLineEdit* caixaCodigo(QWidget* parent, const QString& nome) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(nome);
  // The top value still fits a qint32. The validator lets an empty box or a lone "0" stand while
  // typing, so codigo() tests the text again.
  e->setValidator(new QIntValidator(1, 999999999, e));
  e->setFixedWidth(90);
  return e;
}

// Empty, zero or unreadable text gives no value, which the search takes as "do not filter by this"
// and the report refuses for the servant.
std::optional<qint32> codigo(const QLineEdit* caixa) {
  bool ok = false;
  const qint32 v = caixa->text().trimmed().toInt(&ok);
  return ok && v > 0 ? std::optional<qint32>(v) : std::nullopt;
}

}  // namespace

// The datasets and the printer take the data module's session in the initialisers, so
// core::Dmdados must exist before this window is created.
TfrmAuditoria::TfrmAuditoria(QWidget* parent, const QString& pastaPrograma)
    : QDialog(parent),
      sqlTrilha(core::Dmdados->DataBase),
      sqlTitular(core::Dmdados->DataBase),
      Impressao(core::Dmdados->DataBase, pastaPrograma, this) {
  setWindowTitle(QStringLiteral("Auditoria"));
  resize(1000, 560);
  ui::fillBackground(this, ui::kPaleYellow);

  auto* coluna = new QVBoxLayout(this);
  coluna->setContentsMargins(0, 0, 0, 0);
  coluna->setSpacing(0);
  coluna->addWidget(ui::colourBand(this, kBarra, ui::kBandDarkBlue));

  auto* filtros = new QHBoxLayout;
  filtros->setContentsMargins(10, 4, 10, 4);
  filtros->setSpacing(12);
  reports::AdicionaPeriodo(filtros, this, DataInicial, DataFinal, QStringLiteral("DataFinal"));
  edServidor = caixaCodigo(this, QStringLiteral("edServidor"));
  edServidor->setToolTip(QStringLiteral("Código do servidor de quem são os dados"));
  edUsuario = caixaCodigo(this, QStringLiteral("edUsuario"));
  edUsuario->setToolTip(QStringLiteral("Código do usuário que leu ou alterou"));
  filtros->addLayout(comRotulo(QStringLiteral("Servidor"), edServidor));
  filtros->addLayout(comRotulo(QStringLiteral("Usuário"), edUsuario));
  cbTipo = new QComboBox(this);
  cbTipo->setObjectName(QStringLiteral("cbTipo"));
  for (const TipoEvento& t : TiposEvento()) cbTipo->addItem(t.nome, t.acao);
  filtros->addLayout(comRotulo(QStringLiteral("Tipo"), cbTipo));
  filtros->addStretch(1);
  btBuscar = new QPushButton(QStringLiteral("Buscar"), this);
  btBuscar->setObjectName(QStringLiteral("btBuscar"));
  btTitular = new QPushButton(QStringLiteral("Relatório do Titular"), this);
  btTitular->setObjectName(QStringLiteral("btTitular"));
  btTitular->setToolTip(QStringLiteral("Tudo o que está guardado sobre o servidor informado e quem o leu ou alterou"));
  for (QPushButton* b : {btBuscar, btTitular}) {
    b->setMinimumHeight(36);
    // In a dialog, Enter typed in a box would otherwise press an auto-default button and start a
    // search or the report.
    b->setAutoDefault(false);
    filtros->addWidget(b);
  }
  coluna->addLayout(filtros);

  // The columns are found by the names SqlPaginaTrilha gives its fields, so a rename there must be
  // repeated here. The fields id and quando_us have no column, but btProximosClick reads them from
  // the same rows.
  DBGrid1 = new ui::DatasetGrid(sqlTrilha,
                                {{QStringLiteral("quando"), QStringLiteral("Data e Hora"), 130},
                                 {QStringLiteral("nome_usuario"), QStringLiteral("Usuário"), 150},
                                 {QStringLiteral("estacao"), QStringLiteral("Estação"), 90},
                                 {QStringLiteral("tipo"), QStringLiteral("Tipo"), 130},
                                 {QStringLiteral("nome_servidor"), QStringLiteral("Servidor"), 170},
                                 {QStringLiteral("tabela"), QStringLiteral("Tabela"), 90},
                                 {QStringLiteral("chave"), QStringLiteral("Chave"), 55},
                                 {QStringLiteral("alteracoes"), QStringLiteral("Alterações"), 320},
                                 {QStringLiteral("detalhes"), QStringLiteral("Detalhes"), 200}},
                                this);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  DBGrid1->setShowGrid(true);
  DBGrid1->setAlwaysShowSelection(true);
  DBGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  coluna->addWidget(DBGrid1, 1);

  auto* paginas = new QHBoxLayout;
  paginas->setContentsMargins(10, 4, 10, 4);
  btAnteriores = new QPushButton(QStringLiteral("Mais Recentes"), this);
  btAnteriores->setObjectName(QStringLiteral("btAnteriores"));
  btProximos = new QPushButton(QStringLiteral("Mais Antigos"), this);
  btProximos->setObjectName(QStringLiteral("btProximos"));
  lbPagina = new QLabel(this);
  lbPagina->setObjectName(QStringLiteral("lbPagina"));
  paginas->addWidget(btAnteriores);
  paginas->addWidget(lbPagina, 1, Qt::AlignCenter);
  paginas->addWidget(btProximos);
  for (QPushButton* b : {btAnteriores, btProximos}) {
    b->setAutoDefault(false);
    // There is nothing to page through before the first search; abrePagina sets both buttons after
    // each query.
    b->setEnabled(false);
  }
  coluna->addLayout(paginas);
  coluna->addWidget(ui::colourBand(this, kBarra, ui::kBandDarkBlue));

  ui::installKeyPreview(this, [this](QKeyEvent* e) { return FormKeyDown(e); });
  connect(btBuscar, &QPushButton::clicked, this, ui::guard([this] { btBuscarClick(); }));
  connect(btProximos, &QPushButton::clicked, this, ui::guard([this] { btProximosClick(); }));
  connect(btAnteriores, &QPushButton::clicked, this, ui::guard([this] { btAnterioresClick(); }));
  connect(btTitular, &QPushButton::clicked, this, ui::guard([this] { btTitularClick(); }));
}

TfrmAuditoria::~TfrmAuditoria() = default;

void TfrmAuditoria::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A spontaneous event comes from the window system, as when a minimised window is restored; the
  // window then keeps its place and its dates.
  if (event->spontaneous()) return;
  ui::centerOnMainWindow(this);
  const QDate hoje = desktop::localDate();
  // Only empty boxes are filled, so a period already chosen stays. Both ends count: on 31 March
  // the search runs from 1 March, 31 days in all.
  if (DataInicial->date().isNull()) DataInicial->setDate(hoje.addDays(-30));
  if (DataFinal->date().isNull()) DataFinal->setDate(hoje);
}

bool TfrmAuditoria::FormKeyDown(QKeyEvent* event) {
  if (event->key() != Qt::Key_Escape) return false;
  reject();
  return true;
}

// The checks run in order and stop at the first failure, with one message each. Missing dates come
// first, so the comparison below works on two real dates.
std::optional<FiltroTrilha> TfrmAuditoria::filtro(bool servidorObrigatorio) {
  FiltroTrilha f;
  for (ui::DateBox* caixa : {DataInicial, DataFinal}) {
    if (!caixa->date().isNull()) continue;
    ui::notice(caixa == DataInicial ? QStringLiteral("Informe a Data Inicial.") : QStringLiteral("Informe a Data Final."));
    caixa->setFocus();
    return std::nullopt;
  }
  // Equal dates pass and mean that single day, because the query runs to the midnight after the
  // last one.
  if (DataInicial->date() > DataFinal->date()) {
    ui::information(QStringLiteral("Data Inicial não pode ser maior que a data final"));
    return std::nullopt;
  }
  f.de = DataInicial->date();
  f.ate = DataFinal->date();
  f.servidor = codigo(edServidor);
  f.usuario = codigo(edUsuario);
  // Only the report demands a servant. SqlRelatorioTitular takes no other parameter, so the
  // period, user and kind do not narrow what it lists.
  if (servidorObrigatorio && !f.servidor) {
    ui::notice(QStringLiteral("Informe o código do servidor."));
    edServidor->setFocus();
    return std::nullopt;
  }
  f.acao = cbTipo->currentData().toString();
  return f;
}

// Expects m_paginas to end with the page being opened, and `inicio` to be that same entry; an
// empty start means the newest events.
void TfrmAuditoria::abrePagina(const std::optional<InicioPagina>& inicio) {
  const Consulta c = SqlPaginaTrilha(m_filtro, inicio);
  sqlTrilha.close();
  // The lines are appended, so the former text must go first; the conditions and parameters also
  // differ from one search to the next.
  sqlTrilha.query().clear();
  sqlTrilha.sql().append(c.sql);
  for (auto it = c.params.cbegin(); it != c.params.cend(); ++it) sqlTrilha.setParam(it.key(), it.value());
  sqlTrilha.open();
  const int n = sqlTrilha.rowCount();
  const int pagina = static_cast<int>(m_paginas.size());
  btAnteriores->setEnabled(pagina > 1);
  // A full page is the only sign that older events may follow, as no total is counted.
  btProximos->setEnabled(n == kEventosPorPagina);
  // With pages of 50, say, page 3 holding 20 rows would read "eventos 101 a 120".
  lbPagina->setText(n == 0 ? QStringLiteral("Nenhum evento no período.")
                           : QStringLiteral("Página %1: eventos %2 a %3")
                                 .arg(pagina)
                                 .arg((pagina - 1) * kEventosPorPagina + 1)
                                 .arg((pagina - 1) * kEventosPorPagina + n));
}

void TfrmAuditoria::btBuscarClick() {
  const auto f = filtro(false);
  if (!f) return;
  m_filtro = *f;
  // The old page starts belong to the former filter, so the stack shrinks to a single empty start,
  // which is page 1.
  m_paginas.assign(1, std::nullopt);
  abrePagina(std::nullopt);
}

void TfrmAuditoria::btProximosClick() {
  if (!sqlTrilha.isOpen() || sqlTrilha.rowCount() < kEventosPorPagina) return;
  const int ultima = sqlTrilha.rowCount() - 1;
  // The last row's time and id mark where the next page begins; the id settles events that share
  // one time. They are read now because abrePagina closes this dataset.
  const InicioPagina inicio{sqlTrilha.value(ultima, sqlTrilha.fieldIndex(QStringLiteral("quando_us"))).toLongLong(),
                            sqlTrilha.value(ultima, sqlTrilha.fieldIndex(QStringLiteral("id"))).toLongLong()};
  m_paginas.push_back(inicio);
  abrePagina(inicio);
}

void TfrmAuditoria::btAnterioresClick() {
  // With fewer than two starts the screen is on page 1 or nothing was searched yet. Otherwise the
  // top is the current page: from {none, A, B} on page 3, B is dropped and page 2 opens again at
  // A.
  if (m_paginas.size() < 2) return;
  m_paginas.pop_back();
  abrePagina(m_paginas.back());
}

void TfrmAuditoria::btTitularClick() {
  const auto f = filtro(true);
  if (!f) return;
  // The right is asked before the query, so without it no personal data is read.
  if (!core::Permite(TelaAuditoria, core::Acao::Relatorio)) return;
  sqlTitular.close();
  sqlTitular.query().clear();
  sqlTitular.sql().append(SqlRelatorioTitular());
  sqlTitular.setParam(QStringLiteral("SERVIDOR"), db::Param::integer(*f->servidor));
  sqlTitular.open();
  // The query returns no rows at all for an unknown code, so empty means that the servant does not
  // exist, not that the servant has no history.
  if (sqlTitular.isEmpty()) {
    ui::notice(QStringLiteral("Servidor não encontrado."));
    edServidor->setFocus();
    return;
  }
  // Recorded once the rows are in, so that their number is known, and before the preview: an
  // exception here keeps the report from being shown. An unknown code has already returned and
  // leaves no record.
  core::RegistraLeitura(core::Leitura::RelatorioImpresso,
                        {.servidor = *f->servidor,
                         .detalhes = {{QStringLiteral("relatorio"), QStringLiteral("titular")},
                                      {QStringLiteral("linhas"), sqlTitular.rowCount()}}});
  Impressao.Imprimir(reports::kRelTitular.codigo, QString::fromLatin1(reports::kRelTitular.arquivo), sqlTitular,
                     reports::ModoImpressao::Visualizar);
}

}  // namespace velorin::auditoria
