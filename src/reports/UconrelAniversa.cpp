#include "reports/UconrelAniversa.h"

#include "core/Udmdados.h"
#include "platform/desktop/clock.h"
#include "platform/ui/guard.h"
#include "platform/ui/keypreview.h"
#include "platform/ui/window.h"

#include <QAbstractTableModel>
#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <array>

namespace velorin::reports {

namespace {

const QColor kCorBarra(31, 59, 87);
const QColor kFundo(255, 255, 225);

struct Coluna {
  const char* titulo;
  int largura;
  const char* campo;
};
constexpr std::array<Coluna, 4> kColunas{{
    {"Código", 60, "codigo"},
    {"Nome", 380, "nome"},
    {"Telefone", 150, "fone1"},
    {"Data Nascimento", 100, "datanasc"},
}};

// The list's rows read where the dataset keeps them, cell by cell as the grid asks.
class ListaAniversariantes : public QAbstractTableModel {
 public:
  ListaAniversariantes(const db::Dataset& dados, QObject* parent) : QAbstractTableModel(parent), m_dados(dados) {}

  void recarrega() {
    beginResetModel();
    for (size_t c = 0; c < kColunas.size(); ++c)
      m_campos[c] = m_dados.isOpen() ? m_dados.fieldIndex(QString::fromLatin1(kColunas[c].campo)) : -1;
    endResetModel();
  }

  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() || !m_dados.isOpen() ? 0 : m_dados.rowCount();
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(kColunas.size());
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const int campo = m_campos[static_cast<size_t>(index.column())];
    if (role == Qt::TextAlignmentRole)
      return index.column() == 0 ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole || campo < 0) return {};
    const QVariant v = m_dados.value(index.row(), campo);
    if (v.isNull()) return QString();
    if (v.typeId() == QMetaType::QDate) return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    return v.toString();
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= static_cast<int>(kColunas.size()))
      return QAbstractTableModel::headerData(section, orientation, role);
    return QString::fromUtf8(kColunas[static_cast<size_t>(section)].titulo);
  }

 private:
  const db::Dataset& m_dados;
  std::array<int, kColunas.size()> m_campos{-1, -1, -1, -1};
};

QFrame* barra(QWidget* parent) {
  auto* f = new QFrame(parent);
  f->setFixedHeight(25);
  f->setAutoFillBackground(true);
  QPalette p = f->palette();
  p.setColor(QPalette::Window, kCorBarra);
  f->setPalette(p);
  return f;
}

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
  setAutoFillBackground(true);
  QPalette fundo = palette();
  fundo.setColor(QPalette::Window, kFundo);
  setPalette(fundo);

  auto* coluna = new QVBoxLayout(this);
  coluna->setContentsMargins(0, 0, 0, 0);
  coluna->setSpacing(0);
  coluna->addWidget(barra(this));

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
  QFont fPeriodo = lbPeriodo->font();
  fPeriodo.setBold(true);
  fPeriodo.setPointSizeF(fPeriodo.pointSizeF() * 1.3);
  lbPeriodo->setFont(fPeriodo);
  QPalette azul = lbPeriodo->palette();
  azul.setColor(QPalette::WindowText, Qt::blue);
  lbPeriodo->setPalette(azul);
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
  QFont fDoDia = lbDoDia->font();
  fDoDia.setBold(true);
  fDoDia.setPointSize(20);
  lbDoDia->setFont(fDoDia);
  QPalette vermelho = lbDoDia->palette();
  vermelho.setColor(QPalette::WindowText, Qt::red);
  lbDoDia->setPalette(vermelho);
  lbDoDia->setAlignment(Qt::AlignCenter);
  doDia->addWidget(lbDoDia);
  PageControl1->addWidget(PageAniver);
  PageControl1->setCurrentIndex(0);

  DBGrid1 = new QTableView(this);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  auto* lista = new ListaAniversariantes(sqlAniversariantes, this);
  m_lista = lista;
  DBGrid1->setModel(lista);
  DBGrid1->setShowGrid(true);
  DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  DBGrid1->verticalHeader()->hide();
  DBGrid1->horizontalHeader()->setSectionsMovable(true);
  DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  DBGrid1->horizontalHeader()->setStretchLastSection(false);
  DBGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  for (size_t c = 0; c < kColunas.size(); ++c)
    DBGrid1->horizontalHeader()->resizeSection(static_cast<int>(c), kColunas[c].largura);
  // The selected row stays marked while the grid has no focus.
  QPalette sel = DBGrid1->palette();
  sel.setColor(QPalette::Inactive, QPalette::Highlight, sel.color(QPalette::Active, QPalette::Highlight));
  sel.setColor(QPalette::Inactive, QPalette::HighlightedText, sel.color(QPalette::Active, QPalette::HighlightedText));
  DBGrid1->setPalette(sel);
  coluna->addWidget(DBGrid1, 1);
  coluna->addWidget(barra(this));

  connect(&sqlAniversariantes, &db::Dataset::dataChanged, this, [this, lista] {
    lista->recarrega();
    if (lista->rowCount() > 0) DBGrid1->selectRow(0);
  });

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
