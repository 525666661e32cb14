/*
 * Finds the documents whose validity ends within a period, or has already passed, optionally
 * narrowed to one secretariat and one sector. Filtro reads the screen into a plain structure,
 * MontaSqlDocsVencer turns that into statement lines with matching parameters, and the search
 * button loads both into the dataset behind the grid and the printing. The same Filtro feeds the
 * record made when the list is read. ContaDocsVencer needs only a session, so the count can be had
 * without the screen.
 */
#include "reports/UconrelDocsVencer.h"

#include "core/Udmdados.h"
#include "platform/db/session.h"
#include "platform/desktop/clock.h"
#include "platform/ui/datebox.h"
#include "platform/ui/guard.h"
#include "platform/ui/keypreview.h"
#include "platform/ui/prompts.h"
#include "platform/ui/window.h"
#include "reports/telas.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velorin::reports {

namespace {

constexpr int kBarra = 25;  // height of the top and bottom bands

}  // namespace

// Each condition adds its line and its parameters together, so the text never names a placeholder
// without a value, nor the reverse. For example, expired only with sector 3 yields :HOJE and :ST,
// while :DI, :DF and :SE appear in neither list.
SqlDocsVencer MontaSqlDocsVencer(const FiltroDocsVencer& filtro) {
  SqlDocsVencer s;
  // The document's name is renamed to `documento` because the servant's `nome` is in the same
  // result; the grid looks it up under that alias. The inner join leaves out documents whose
  // `idsvr` matches no servant.
  s.linhas << QStringLiteral("select s.codigo,s.nome,d.nome as documento,d.n_corredor,d.n_pasta,d.n_prateleira,d.validade")
           << QStringLiteral("from docs d")
           << QStringLiteral("join servidores s on s.codigo = d.idsvr")
           << QStringLiteral("where d.validade is not null");
  if (filtro.somenteVencidos) {
    // Strictly before today: with today at 10 May, a document valid until 9 May is listed and one
    // valid until 10 May is not. The period form includes both of its ends.
    s.linhas << QStringLiteral("and d.validade < :HOJE");
    s.parametros.emplace_back(QStringLiteral("HOJE"), db::Param::date(filtro.hoje));
  } else {
    s.linhas << QStringLiteral("and d.validade between :DI and :DF");
    s.parametros.emplace_back(QStringLiteral("DI"), db::Param::date(filtro.inicio));
    s.parametros.emplace_back(QStringLiteral("DF"), db::Param::date(filtro.fim));
  }
  // Tests whether a key was given, not its value, so a key of 0 would still filter.
  if (filtro.secretaria) {
    s.linhas << QStringLiteral("and s.idsecr = :SE");
    s.parametros.emplace_back(QStringLiteral("SE"), db::Param::integer(*filtro.secretaria));
  }
  if (filtro.setor) {
    s.linhas << QStringLiteral("and s.idsetor = :ST");
    s.parametros.emplace_back(QStringLiteral("ST"), db::Param::integer(*filtro.setor));
  }
  // Soonest to expire first; `idgeral` settles the order of one servant's documents that share a
  // date.
  s.linhas << QStringLiteral("order by d.validade, s.nome, d.idgeral");
  return s;
}

// Uses the same span FormShow proposes, with both ends included, so a document expiring today
// counts and one that expired yesterday does not. It reads `docs` alone, with no secretariat or
// sector filter. A count gives one row even when nothing matches, so cell 0,0 is there to read.
int ContaDocsVencer(db::Session& sessao, const QDate& hoje) {
  return sessao
      .exec(QStringLiteral("select count(*) from docs where validade between :DI and :DF"),
            {{QStringLiteral("DI"), db::Param::date(hoje)},
             {QStringLiteral("DF"), db::Param::date(hoje.addDays(DiasDocsVencer))}})
      .value(0, 0)
      .toInt();
}

// The three datasets and the printing share the data module's session, which must therefore exist
// before the screen is created.
TfrmDocsVencer::TfrmDocsVencer(QWidget* parent, const QString& pastaPrograma)
    : QDialog(parent),
      sqlSecretaria(core::Dmdados->DataBase),
      sqlSetor(core::Dmdados->DataBase),
      sqlDocsVencer(core::Dmdados->DataBase),
      Impressao(core::Dmdados->DataBase, pastaPrograma, this) {
  setObjectName(QStringLiteral("frmDocsVencer"));
  setWindowTitle(QStringLiteral("Documentos a Vencer"));
  Impressao.setExportacao(QStringLiteral("Documentos a Vencer"), PermiteExportarServidores);
  Impressao.setLeitura([this](const db::Dataset& linhas, core::Leitura tipo) {
    const FiltroDocsVencer f = Filtro();
    QJsonObject filtros{{QStringLiteral("somente_vencidos"), f.somenteVencidos}};
    // With expired only, the period did not shape the list, so its dates are left out of the
    // record. Likewise, a secretariat or sector is recorded only when one is chosen.
    if (!f.somenteVencidos) {
      filtros.insert(QStringLiteral("data_inicial"), f.inicio.toString(Qt::ISODate));
      filtros.insert(QStringLiteral("data_final"), f.fim.toString(Qt::ISODate));
    }
    if (f.secretaria) filtros.insert(QStringLiteral("secretaria"), *f.secretaria);
    if (f.setor) filtros.insert(QStringLiteral("setor"), *f.setor);
    core::RegistraLista(tipo, QStringLiteral("Documentos a Vencer"), linhas, filtros);
  });
  resize(820, 500);
  ui::fillBackground(this, ui::kPaleYellow);

  auto* coluna = new QVBoxLayout(this);
  coluna->setContentsMargins(0, 0, 0, 0);
  coluna->setSpacing(0);
  coluna->addWidget(ui::colourBand(this, kBarra, ui::kBandDarkBlue));

  auto* cabecalho = new QWidget(this);
  cabecalho->setObjectName(QStringLiteral("PageIncial"));
  auto* grade = new QGridLayout(cabecalho);
  grade->setContentsMargins(10, 4, 10, 6);
  grade->setHorizontalSpacing(12);
  grade->setVerticalSpacing(4);
  auto* periodo = new QHBoxLayout;
  periodo->setSpacing(12);
  AdicionaPeriodo(periodo, cabecalho, DataInicial, Datafinal, QStringLiteral("Datafinal"));
  ckSomenteVencidos = new QCheckBox(QStringLiteral("Somente vencidos"), cabecalho);
  ckSomenteVencidos->setObjectName(QStringLiteral("ckSomenteVencidos"));
  ckSomenteVencidos->setToolTip(QStringLiteral("Os documentos cuja validade já passou, qualquer que seja o período"));
  AdicionaAoPe(periodo, ckSomenteVencidos);
  periodo->addStretch(1);
  BitBtn2 = new QPushButton(QStringLiteral("Buscar"), cabecalho);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  BitBtn1 = new QPushButton(QStringLiteral("Imprimir"), cabecalho);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  for (QPushButton* b : {BitBtn2, BitBtn1}) {
    b->setMinimumSize(90, 36);
    // Stops Enter in another field from pressing one of these buttons, which a dialog otherwise
    // makes auto-default.
    b->setAutoDefault(false);
    periodo->addWidget(b, 0, Qt::AlignBottom);
  }
  // The period row spans both columns; the two lookups share the row below it.
  grade->addLayout(periodo, 0, 0, 1, 2);

  // The combos are bound to datasets that are still closed here; FormShow opens them.
  DBLookupSecretaria = new ui::LookupCombo(sqlSecretaria, cabecalho);
  DBLookupSecretaria->setObjectName(QStringLiteral("DBLookupSecretaria"));
  DBLookupSetor = new ui::LookupCombo(sqlSetor, cabecalho);
  DBLookupSetor->setObjectName(QStringLiteral("DBLookupSetor"));
  grade->addLayout(comRotulo(QStringLiteral("Secretaria"), DBLookupSecretaria), 1, 0);
  grade->addLayout(comRotulo(QStringLiteral("Setor"), DBLookupSetor), 1, 1);
  coluna->addWidget(cabecalho);

  // Every field here has to match a column or alias in the select built by MontaSqlDocsVencer.
  DBGrid1 = new ui::DatasetGrid(sqlDocsVencer,
                                {{.field = QStringLiteral("codigo"), .title = QStringLiteral("Código"), .width = 60},
                                 {.field = QStringLiteral("nome"), .title = QStringLiteral("Servidor"), .width = 250},
                                 {.field = QStringLiteral("documento"), .title = QStringLiteral("Documento"), .width = 180},
                                 {.field = QStringLiteral("n_corredor"), .title = QStringLiteral("Corredor"), .width = 70},
                                 {.field = QStringLiteral("n_pasta"), .title = QStringLiteral("Pasta"), .width = 70},
                                 {.field = QStringLiteral("n_prateleira"), .title = QStringLiteral("Prateleira"), .width = 70},
                                 {.field = QStringLiteral("validade"), .title = QStringLiteral("Validade"), .width = 80}},
                                this);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  DBGrid1->setAlternatingRowColors(false);
  DBGrid1->setShowGrid(true);
  DBGrid1->horizontalHeader()->setSectionsMovable(true);
  DBGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  DBGrid1->setAlwaysShowSelection(true);
  coluna->addWidget(DBGrid1, 1);
  coluna->addWidget(ui::colourBand(this, kBarra, ui::kBandDarkBlue));

  ui::installKeyPreview(this, [this](QKeyEvent* e) { return FormKeyDown(e); });
  connect(BitBtn2, &QPushButton::clicked, this, ui::guard([this] { BitBtn2Click(); }));
  connect(BitBtn1, &QPushButton::clicked, this, ui::guard([this] { BitBtn1Click(); }));
  // Connected to toggled rather than clicked, so the date boxes also follow a change made from
  // code.
  connect(ckSomenteVencidos, &QCheckBox::toggled, this, [this] { ckSomenteVencidosClick(); });
}

TfrmDocsVencer::~TfrmDocsVencer() = default;

void TfrmDocsVencer::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Only the first show prepares the screen; showing it again keeps the dates and choices. The
  // flag is set before FormShow runs, so a failure while opening the lookups is not retried at the
  // next show.
  if (m_mostrado) return;
  m_mostrado = true;
  ui::guarded([this] { FormShow(); });
}

void TfrmDocsVencer::FormShow() {
  ui::centerOnMainWindow(this);
  // The workstation's day, as the clerk reads it on the wall calendar.
  const QDate hoje = desktop::localDate();
  // Proposes today up to DiasDocsVencer days ahead: if that were 30, opening on 1 June would give
  // 1 June to 1 July. The dates are set before the two queries, so they are in place even if a
  // query fails.
  DataInicial->setDate(hoje);
  Datafinal->setDate(hoje.addDays(DiasDocsVencer));
  abre(sqlSecretaria, QStringLiteral("select * from secretaria order by codigo"));
  abre(sqlSetor, QStringLiteral("select * from setor order by codigo"));
}

bool TfrmDocsVencer::FormKeyDown(QKeyEvent* event) {
  if (event->key() != Qt::Key_Escape) return false;
  reject();
  return true;
}

void TfrmDocsVencer::ckSomenteVencidosClick() {
  // The expired ones of any day: the period does not apply.
  const bool periodo = !ckSomenteVencidos->isChecked();
  // Disabling keeps the dates in the boxes, so unticking brings the same period back.
  DataInicial->setEnabled(periodo);
  Datafinal->setEnabled(periodo);
}

// Reads the controls afresh at each call, today's date included, so a screen left open past
// midnight uses the new day at the next search. The designated fields must stay in the order
// FiltroDocsVencer declares them.
FiltroDocsVencer TfrmDocsVencer::Filtro() const {
  return {.inicio = DataInicial->date(),
          .fim = Datafinal->date(),
          .hoje = desktop::localDate(),
          .somenteVencidos = ckSomenteVencidos->isChecked(),
          .secretaria = chaveEscolhida(DBLookupSecretaria),
          .setor = chaveEscolhida(DBLookupSetor)};
}

void TfrmDocsVencer::BitBtn2Click() {
  // The expired-only statement uses neither date, so an empty or reversed period must not block
  // that search.
  if (!ckSomenteVencidos->isChecked()) {
    for (ui::DateBox* caixa : {DataInicial, Datafinal}) {
      if (!caixa->date().isNull()) continue;
      ui::notice(caixa == DataInicial ? QStringLiteral("Informe a Data Inicial.") : QStringLiteral("Informe a Data Final."));
      caixa->setFocus();
      return;
    }
    // Equal dates are accepted as a one-day period. Empty boxes are ruled out above because a null
    // QDate sorts before any valid one, and an empty start would pass this test.
    if (DataInicial->date() > Datafinal->date()) {
      ui::information(QStringLiteral("Data Inicial não pode ser maior que a data final"));
      return;
    }
  }
  const SqlDocsVencer sql = MontaSqlDocsVencer(Filtro());
  sqlDocsVencer.close();
  // The number of lines varies with the filters and they are appended, so the previous statement
  // has to be cleared first. The parameters follow the text that names them.
  sqlDocsVencer.query().clear();
  sqlDocsVencer.sql().append(sql.linhas);
  for (const auto& [nome, valor] : sql.parametros) sqlDocsVencer.setParam(nome, valor);
  sqlDocsVencer.open();
}

void TfrmDocsVencer::BitBtn1Click() {
  // Before the first search the dataset is closed, so that is tested ahead of emptiness. The
  // preview receives the dataset as last opened, so filters changed since then need a new search
  // first.
  if (!sqlDocsVencer.isOpen() || sqlDocsVencer.isEmpty()) {
    ui::notice(QStringLiteral("Nenhum Registro para Impressão!"));
    return;
  }
  Impressao.Imprimir(kRelDocsVencer.codigo, QString::fromLatin1(kRelDocsVencer.arquivo), sqlDocsVencer,
                     ModoImpressao::Visualizar);
}

}  // namespace velorin::reports
