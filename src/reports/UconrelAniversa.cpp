/*
 * Lists servants by birth date or birthday, on a screen whose header has two pages over one shared
 * grid. The period page validates its dates, builds the statement with SqlPeriodo and reopens the
 * dataset; the other page shows the day's birthdays, which the caller loads with
 * AniversariantesDoDia. Both paths fill the same dataset, which feeds the grid and the printing.
 * The active page also decides which filters are recorded when the list is read.
 */
#include "reports/UconrelAniversa.h"

#include "core/Udmdados.h"
#include "platform/desktop/clock.h"
#include "platform/ui/datasetmodel.h"
#include "platform/ui/datebox.h"
#include "platform/ui/guard.h"
#include "platform/ui/keypreview.h"
#include "platform/ui/prompts.h"
#include "platform/ui/window.h"
#include "reports/telas.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace velorin::reports {

namespace {

constexpr int kBarra = 25;  // height of the top and bottom bands

}  // namespace

QStringList SqlPeriodo(bool ignorarAno) {
  // With the year ignored, take :DI 2024-12-20 and :DF 2025-01-10. A birth on 1990-01-05 first
  // gives 2024-01-05, which is before the start, so it becomes 2025-01-05 and is listed. The later
  // birthday is computed from `datanasc` again, not from `no_ano`, so that 29 February is not
  // lost: 1996-02-29 with a start of 2023-03-01 gives 2023-02-28, then 2024-02-29. Each servant
  // appears once, even when the period is longer than a year.
  if (!ignorarAno)
    return {QStringLiteral(" select codigo,nome,fone1,datanasc,nome from  servidores WHERE datanasc BETWEEN :DI AND :DF")};
  // The birthday in the start's year; when that is before the start, the one of the next year.
  // Adding whole years to 29 February gives 28 February in a common year.
  return {
      QStringLiteral("select codigo,nome,fone1,datanasc"),
      QStringLiteral("from servidores"),
      QStringLiteral("cross join lateral (select (datanasc + make_interval(years => extract(year from :DI)::int"
                     " - extract(year from datanasc)::int))::date as no_ano) a"),
      QStringLiteral("cross join lateral (select case when a.no_ano < :DI"
                     " then (datanasc + make_interval(years => extract(year from :DI)::int + 1"
                     " - extract(year from datanasc)::int))::date else a.no_ano end as aniversario) b"),
      QStringLiteral("where b.aniversario <= :DF"),
      QStringLiteral("order by b.aniversario, nome, codigo"),
  };
}

// The dataset and the printing both take the data module's session, so core::Dmdados must exist
// before this screen is created.
TfrmAniversariantes::TfrmAniversariantes(QWidget* parent, const QString& pastaPrograma)
    : QDialog(parent),
      sqlAniversariantes(core::Dmdados->DataBase),
      Impressao(core::Dmdados->DataBase, pastaPrograma, this) {
  setWindowTitle(QStringLiteral("Aniversariantes "));
  Impressao.setExportacao(QStringLiteral("Aniversariantes"), PermiteExportarServidores);
  Impressao.setLeitura([this](const db::Dataset& linhas, core::Leitura tipo) {
    QJsonObject filtros;
    // Only page 0 has a period to record. On page 1 the date boxes are hidden and played no part
    // in the list, so a flag stands in for them.
    if (paginaAtiva() == 0) {
      filtros.insert(QStringLiteral("data_inicial"), DataInicial->date().toString(Qt::ISODate));
      filtros.insert(QStringLiteral("data_final"), Datafinal->date().toString(Qt::ISODate));
      filtros.insert(QStringLiteral("ignorar_ano"), ckIgnorarAno->isChecked());
    } else {
      filtros.insert(QStringLiteral("aniversariantes_do_dia"), true);
    }
    core::RegistraLista(tipo, QStringLiteral("Aniversariantes"), linhas, filtros);
  });
  resize(741, 471);
  ui::fillBackground(this, ui::kPaleYellow);

  auto* coluna = new QVBoxLayout(this);
  coluna->setContentsMargins(0, 0, 0, 0);
  coluna->setSpacing(0);
  coluna->addWidget(ui::colourBand(this, kBarra, ui::kBandDarkBlue));

  PageControl1 = new QStackedWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  PageControl1->setFixedHeight(63);
  coluna->addWidget(PageControl1);

  PageIncial = new QWidget(PageControl1);
  PageIncial->setObjectName(QStringLiteral("PageIncial"));
  auto* periodo = new QHBoxLayout(PageIncial);
  periodo->setContentsMargins(10, 4, 10, 4);
  periodo->setSpacing(12);
  // Both date pointers are null until this call fills them in; FormShow and the search use them
  // unchecked.
  AdicionaPeriodo(periodo, PageIncial, DataInicial, Datafinal, QStringLiteral("Datafinal"));
  ckIgnorarAno = new QCheckBox(QStringLiteral("Ignorar o ano"), PageIncial);
  ckIgnorarAno->setObjectName(QStringLiteral("ckIgnorarAno"));
  ckIgnorarAno->setToolTip(QStringLiteral("Lista os aniversários do período pelo dia e mês"));
  AdicionaAoPe(periodo, ckIgnorarAno);
  periodo->addStretch(1);
  BitBtn2 = new QPushButton(QStringLiteral("Buscar"), PageIncial);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  BitBtn1 = new QPushButton(QStringLiteral("Imprimir"), PageIncial);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  for (QPushButton* b : {BitBtn2, BitBtn1}) {
    b->setMinimumSize(90, 36);
    // In a dialog, push buttons are auto-default, and Enter in another field could press one of
    // them.
    b->setAutoDefault(false);
    periodo->addWidget(b);
  }
  // The order of the two addWidget calls fixes the page numbers: 0 for the period, 1 for the day's
  // birthdays. setPaginaAtiva and the recorded filters rely on it.
  PageControl1->addWidget(PageIncial);

  PageAniver = new QWidget(PageControl1);
  PageAniver->setObjectName(QStringLiteral("PageAniver"));
  auto* doDia = new QHBoxLayout(PageAniver);
  auto* lbDoDia = new QLabel(QStringLiteral("ANIVERSARIANTES DO DIA"), PageAniver);
  lbDoDia->setFont(ui::arialFont(27));
  ui::setColour(lbDoDia, QPalette::WindowText, Qt::red);
  lbDoDia->setAlignment(Qt::AlignCenter);
  doDia->addWidget(lbDoDia);
  PageControl1->addWidget(PageAniver);
  PageControl1->setCurrentIndex(0);

  // These field names must be in the result of every statement opened on the dataset: both forms
  // of SqlPeriodo and the one in AniversariantesDoDia.
  DBGrid1 = new ui::DatasetGrid(sqlAniversariantes,
                                {{QStringLiteral("codigo"), QStringLiteral("Código"), 60},
                                 {QStringLiteral("nome"), QStringLiteral("Nome"), 380},
                                 {QStringLiteral("fone1"), QStringLiteral("Telefone"), 150},
                                 {QStringLiteral("datanasc"), QStringLiteral("Data Nascimento"), 100}},
                                this);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  // Titles and grid lines, columns the user may widen and move, the selection always shown.
  DBGrid1->setAlternatingRowColors(false);
  DBGrid1->setShowGrid(true);
  DBGrid1->horizontalHeader()->setSectionsMovable(true);
  DBGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  titulosCabendo(DBGrid1->horizontalHeader());
  DBGrid1->setAlwaysShowSelection(true);
  coluna->addWidget(DBGrid1, 1);
  coluna->addWidget(ui::colourBand(this, kBarra, ui::kBandDarkBlue));

  ui::installKeyPreview(this, [this](QKeyEvent* e) { return FormKeyDown(e); });
  connect(BitBtn2, &QPushButton::clicked, this, ui::guard([this] { BitBtn2Click(); }));
  connect(BitBtn1, &QPushButton::clicked, this, ui::guard([this] { BitBtn1Click(); }));
}

TfrmAniversariantes::~TfrmAniversariantes() = default;

void TfrmAniversariantes::setPaginaAtiva(int pagina) { PageControl1->setCurrentIndex(pagina); }

int TfrmAniversariantes::paginaAtiva() const { return PageControl1->currentIndex(); }

void TfrmAniversariantes::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The window system also sends show events, for instance when a minimised window is restored.
  // Running FormShow for those would recentre the screen and put the typed dates back to today.
  if (event->spontaneous()) return;
  FormShow();
}

// Sets both ends to today, so a search made at once covers a single day. It leaves the dataset
// alone, so a list loaded before showing stays in the grid.
void TfrmAniversariantes::FormShow() {
  ui::centerOnMainWindow(this);
  const QDate hoje = desktop::localDate();
  DataInicial->setDate(hoje);
  Datafinal->setDate(hoje);
}

bool TfrmAniversariantes::FormKeyDown(QKeyEvent* event) {
  // False lets the key go on to the focused control; true marks Escape as handled.
  if (event->key() != Qt::Key_Escape) return false;
  reject();
  return true;
}

void TfrmAniversariantes::BitBtn2Click() {
  // The start is checked first, so with both boxes empty only the start is reported and gets the
  // focus.
  for (ui::DateBox* caixa : {DataInicial, Datafinal}) {
    if (!caixa->date().isNull()) continue;
    ui::notice(caixa == DataInicial ? QStringLiteral("Informe a Data Inicial.") : QStringLiteral("Informe a Data Final."));
    caixa->setFocus();
    return;
  }
  // Equal dates pass and search one day. The empty check has to come before this: a null QDate
  // sorts below every valid one, so an empty start would not be caught here.
  if (DataInicial->date() > Datafinal->date()) {
    ui::information(QStringLiteral("Data Inicial não pode ser maior que a data final"));
    return;
  }
  sqlAniversariantes.close();
  // The statement changes with the check box and its lines are appended, so the old text has to go
  // first. The parameters are then set by name, once each, although :DI can occur several times in
  // the text.
  sqlAniversariantes.query().clear();
  sqlAniversariantes.sql().append(SqlPeriodo(ckIgnorarAno->isChecked()));
  sqlAniversariantes.setParam(QStringLiteral("DI"), db::Param::date(DataInicial->date()));
  sqlAniversariantes.setParam(QStringLiteral("DF"), db::Param::date(Datafinal->date()));
  sqlAniversariantes.open();
}

bool TfrmAniversariantes::AniversariantesDoDia() {
  // Set only after the open has succeeded, so a failure inside the guarded block leaves it false.
  bool algum = false;
  ui::guarded([&] {
    sqlAniversariantes.close();
    sqlAniversariantes.query().clear();
    sqlAniversariantes.sql().append(QStringLiteral(" select codigo,nome,fone1,datanasc from servidores where   extract (month from datanasc) = extract (month from CURRENT_DATE) and  extract (day from datanasc) = extract (day from CURRENT_DATE) "));
    sqlAniversariantes.open();
    algum = sqlAniversariantes.rowCount() > 0;
  });
  return algum;
}

void TfrmAniversariantes::BitBtn1Click() {
  // The dataset is closed until a first search, so that is tested before emptiness. What goes to
  // the preview is the dataset as last opened; dates changed since then are not applied here.
  if (!sqlAniversariantes.isOpen() || sqlAniversariantes.isEmpty()) {
    ui::notice(QStringLiteral("Nenhum Registro para Impressão!"));
    return;
  }
  Impressao.Imprimir(kRelNiver.codigo, QString::fromLatin1(kRelNiver.arquivo), sqlAniversariantes,
                     ModoImpressao::Visualizar);
}

}  // namespace velorin::reports
