#include "reports/UconrelAniversa.h"

#include "core/Udmdados.h"
#include "platform/desktop/clock.h"
#include "platform/ui/datasetmodel.h"
#include "platform/ui/guard.h"
#include "platform/ui/keypreview.h"
#include "platform/ui/window.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace velorin::reports {

namespace {

constexpr int kBarra = 25;  // height of the top and bottom bands

QDateEdit* campoData(QWidget* parent, const QString& nome) {
  auto* d = new QDateEdit(parent);
  d->setObjectName(nome);
  d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
  d->setCalendarPopup(true);
  return d;
}

QVBoxLayout* comRotulo(const QString& texto, QWidget* campo) {
  auto* v = new QVBoxLayout;
  v->setSpacing(2);
  v->addWidget(new QLabel(texto));
  v->addWidget(campo);
  return v;
}

}  // namespace

TfrmAniversariantes::TfrmAniversariantes(QWidget* parent, const QString& pastaPrograma)
    : QDialog(parent),
      sqlAniversariantes(core::Dmdados->DataBase),
      Impressao(core::Dmdados->DataBase, pastaPrograma, this) {
  setWindowTitle(QStringLiteral("Aniversariantes "));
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
  auto* lbPeriodo = new QLabel(QStringLiteral("Período"), PageIncial);
  lbPeriodo->setFont(ui::arialFont(17));
  ui::setColour(lbPeriodo, QPalette::WindowText, Qt::blue);
  periodo->addWidget(lbPeriodo);
  DataInicial = campoData(PageIncial, QStringLiteral("DataInicial"));
  Datafinal = campoData(PageIncial, QStringLiteral("Datafinal"));
  periodo->addLayout(comRotulo(QStringLiteral("Data Inicial"), DataInicial));
  periodo->addLayout(comRotulo(QStringLiteral("Data Final"), Datafinal));
  periodo->addStretch(1);
  BitBtn2 = new QPushButton(QStringLiteral("Buscar"), PageIncial);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  BitBtn1 = new QPushButton(QStringLiteral("Imprimir"), PageIncial);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  for (QPushButton* b : {BitBtn2, BitBtn1}) {
    b->setMinimumSize(90, 36);
    b->setAutoDefault(false);
    periodo->addWidget(b);
  }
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
  if (event->spontaneous()) return;
  FormShow();
}

void TfrmAniversariantes::FormShow() {
  ui::centerOnMainWindow(this);
  const QDate hoje = desktop::localDate();
  DataInicial->setDate(hoje);
  Datafinal->setDate(hoje);
}

bool TfrmAniversariantes::FormKeyDown(QKeyEvent* event) {
  if (event->key() != Qt::Key_Escape) return false;
  reject();
  return true;
}

void TfrmAniversariantes::BitBtn2Click() {
  if (DataInicial->date() > Datafinal->date()) {
    ui::information(QStringLiteral("Data Inicial não pode ser maior que a data final"));
    return;
  }
  sqlAniversariantes.close();
  sqlAniversariantes.query().clear();
  sqlAniversariantes.sql().append(
      QStringLiteral(" select codigo,nome,fone1,datanasc,nome from  servidores WHERE datanasc BETWEEN :DI AND :DF"));
  sqlAniversariantes.setParam(QStringLiteral("DI"), db::Param::date(DataInicial->date()));
  sqlAniversariantes.setParam(QStringLiteral("DF"), db::Param::date(Datafinal->date()));
  sqlAniversariantes.open();
}

bool TfrmAniversariantes::AniversariantesDoDia() {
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
  if (!sqlAniversariantes.isOpen() || sqlAniversariantes.isEmpty()) {
    ui::notice(QStringLiteral("Nenhum Registro para Impressão!"));
    return;
  }
  Impressao.Imprimir(kRelNiver.codigo, QString::fromLatin1(kRelNiver.arquivo), sqlAniversariantes,
                     ModoImpressao::Visualizar);
}

}  // namespace velorin::reports
