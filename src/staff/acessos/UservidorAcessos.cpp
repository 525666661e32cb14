/*
 * Shows a servant's rights one screen at a time and saves the ticks. A position in kTelas is the
 * common key: the same number picks the list entry, the idform in Telas, the form in m_caixas and
 * the page in PCaixas. ListAcessoClick opens the row for servant and screen in sqlAcessos, the
 * check boxes edit it through DsAcessos, and its data changes decide whether btSalvar is enabled.
 * TabAcessoShow has to run when the page appears, since it clears what belongs to another servant.
 */
#include "staff/acessos/UservidorAcessos.h"

#include "core/UdmControle.h"
#include "platform/db/dataset.h"
#include "platform/ui/fieldform.h"
#include "platform/ui/guard.h"
#include "platform/ui/prompts.h"
#include "platform/ui/window.h"
#include "staff/UservidorColuna.h"
#include "staff/UservidorDados.h"
#include "staff/acessos/UservidorAcessosRegras.h"
#include "staff/acessos/UservidorListaTelas.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QStackedWidget>
#include <QToolButton>

#include <iterator>

namespace velorin::staff {

namespace {

using ui::Field;
using ui::FieldKind;

const QString kNaoLocalizado = QStringLiteral("Servidor não localizado.");

// These constants are initialised from top to bottom, so kTelas has to come before the count taken
// from it.
const std::span<const TTelaAcesso> kTelas = TelasAcesso();
const int kTelasNaLista = static_cast<int>(kTelas.size());
// Blank entries fill the list up to EntradasDaLista: with 20 entries and 17 screens there would be
// 3.
const int kEntradasVazias = EntradasDaLista - kTelasNaLista;

// A right's check box: ticked stores true, cleared false; NULL shows cleared.
Field direito(const char* rotulo, const char* coluna) {
  return {.caption = QString::fromUtf8(rotulo), .column = QString::fromLatin1(coluna), .kind = FieldKind::Check,
          .checked = true, .unchecked = false};
}

// The check boxes of a screen, in two columns, each top to bottom.
std::vector<Field> colunaEsquerda() {
  return {direito("Pode Abrir", "abrir"), direito("Pode Consultar ", "consulta"), direito("Pode Excluir", "excluir")};
}
std::vector<Field> colunaDireita(const TTelaAcesso& tela) {
  std::vector<Field> campos{direito(tela.cadastrar, "novo")};
  if (tela.permissoes) campos.push_back(direito("Pode da Acesso", "permissoes"));
  campos.push_back(direito("Pode Alterar ", "alterar"));
  return campos;
}

}  // namespace

TPaginaAcessos::TPaginaAcessos(TServidorDados& dados, QWidget* parent) : QWidget(parent), m_dados(dados) {
  setObjectName(QStringLiteral("TabAcesso"));
  // The rights use the staff record's session. The dataset and its source are made before
  // CriaLista runs, because it binds its forms to DsAcessos.
  sqlAcessos = new db::Dataset(dados.sqlServidores->session(), this);
  DsAcessos = new ui::DataSource(*sqlAcessos, this);

  auto* linha = new QHBoxLayout(this);
  linha->setContentsMargins(0, 0, 0, 0);
  linha->setSpacing(0);
  linha->addWidget(CriaLista(), 1);
  linha->addWidget(CriaBotoes());

  // Connected last, because the handler uses btSalvar, which CriaBotoes makes.
  connect(DsAcessos, &ui::DataSource::dataChange, this, [this] { DsAcessosDataChange(); });
}

TPaginaAcessos::~TPaginaAcessos() = default;

const QStringList& TPaginaAcessos::Telas() {
  static const QStringList telas = [] {
    QStringList t;
    for (const TTelaAcesso& tela : kTelas) t << QString::fromLatin1(tela.idform);
    return t;
  }();
  return telas;
}

QWidget* TPaginaAcessos::CriaLista() {
  auto* area = new QWidget(this);
  auto* coluna = new QVBoxLayout(area);
  coluna->setContentsMargins(8, 8, 8, 8);
  coluna->setSpacing(8);

  lbServidor = new QLabel(area);
  lbServidor->setObjectName(QStringLiteral("lbServidor"));
  lbServidor->setFont(ui::arialFont(13));
  ui::setColour(lbServidor, QPalette::WindowText, ui::kNavy);
  lbServidor->setTextFormat(Qt::PlainText);
  coluna->addWidget(lbServidor);

  auto* lista = new TListaTelas(area);
  ListAcesso = lista;
  ListAcesso->setObjectName(QStringLiteral("ListAcesso"));
  ui::setColour(ListAcesso, QPalette::Base, ui::kPaleYellow);
  ListAcesso->setStyleSheet(QStringLiteral("QListWidget::item { padding: 2px 4px; }"));
  for (const TTelaAcesso& tela : kTelas) ListAcesso->addItem(QString::fromUtf8(tela.entrada));
  for (int i = 0; i < kEntradasVazias; ++i) ListAcesso->addItem(QString());
  // Every entry in view, no scrolling.
  ListAcesso->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ListAcesso->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Measured after the entries and the stylesheet are set, since the hint for row 0 needs an entry
  // and depends on the padding. The other rows are taken to be as high as the first: 20 rows of 18
  // pixels with a frame of 1 give 362.
  ListAcesso->setFixedHeight(ListAcesso->sizeHintForRow(0) * ListAcesso->count() + 2 * ListAcesso->frameWidth());
  coluna->addWidget(ListAcesso);

  GroupAcessos = new QGroupBox(QStringLiteral("Acessos da Janela Selecionada"), area);
  GroupAcessos->setObjectName(QStringLiteral("GroupAcessos"));
  auto* grupo = new QVBoxLayout(GroupAcessos);
  PCaixas = new QStackedWidget(GroupAcessos);
  PCaixas->setObjectName(QStringLiteral("PCaixas"));
  grupo->addWidget(PCaixas);
  for (const TTelaAcesso& tela : kTelas) {
    // There is one form per screen, but they are all bound to DsAcessos, so the single open row
    // feeds whichever page is in front.
    auto* form = new ui::FieldForm(*DsAcessos, this);
    auto* painel = new QWidget(PCaixas);
    auto* colunas = new QHBoxLayout(painel);
    colunas->setContentsMargins(4, 2, 4, 2);
    QWidget* esquerda = form->grid(colunaEsquerda(), {}, painel);
    QWidget* direita = form->grid(colunaDireita(tela), {}, painel);
    colunas->addWidget(esquerda, 1, Qt::AlignTop);
    colunas->addWidget(direita, 1, Qt::AlignTop);
    // Tab goes down the left column, then down the right one.
    QList<QWidget*> ordem;
    for (const std::vector<Field>& campos : {colunaEsquerda(), colunaDireita(tela)})
      for (const Field& f : campos) ordem += form->tabStops(f.column);
    for (qsizetype i = 1; i < ordem.size(); ++i) QWidget::setTabOrder(ordem[i - 1], ordem[i]);
    PCaixas->addWidget(painel);
    m_caixas.push_back(form);
  }
  // The blank page goes in after the screens' pages; placed first, it would shift them and entry 0
  // would no longer match page 0.
  m_semCaixas = new QWidget(PCaixas);
  PCaixas->addWidget(m_semCaixas);
  PCaixas->setCurrentWidget(m_semCaixas);
  GroupAcessos->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  GroupAcessos->hide();
  coluna->addWidget(GroupAcessos);
  coluna->addStretch();

  // The list's own callback hands over an entry number and itemClicked an item, turned here into
  // its row; both end in ListAcessoClick.
  lista->escolhida = [this](int entrada) { ui::guarded([this, entrada] { ListAcessoClick(entrada); }); };
  connect(ListAcesso, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { ui::guarded([this, item] { ListAcessoClick(ListAcesso->row(item)); }); });
  return area;
}

QWidget* TPaginaAcessos::CriaBotoes() {
  PBotoes = ColunaBotoes(this);
  btSalvar = BotaoColuna(PBotoes, QStringLiteral("Salvar"), QStyle::SP_DialogSaveButton);
  btSalvar->setEnabled(false);

  auto* coluna = new QVBoxLayout(PBotoes);
  coluna->setContentsMargins(0, 0, 0, 0);
  coluna->setSpacing(0);
  coluna->addWidget(btSalvar);
  coluna->addStretch();

  connect(btSalvar, &QToolButton::clicked, this, ui::guard([this] { btSalvarClick(); }));
  return PBotoes;
}

QCheckBox* TPaginaAcessos::Caixa(int entrada, const QString& coluna) const {
  // Blank entries, and -1 for no row, have no form in m_caixas.
  if (entrada < 0 || entrada >= kTelasNaLista) return nullptr;
  return m_caixas[static_cast<size_t>(entrada)]->control<QCheckBox>(coluna);
}

// Coming back with the same servant skips the reset, so the chosen screen stays as it was.
void TPaginaAcessos::TabAcessoShow() {
  // Another servant loaded since the page was last shown: nothing of the last one's rights stays.
  if (m_usuario != m_dados.Codigo()) Reinicia();
  lbServidor->setText(ServidorDosAcessos(m_dados.Codigo(), m_dados.sqlServidores->value(QStringLiteral("nome")).toString()));
  ListAcesso->setFocus();
}

// The page as it first opens: no screen chosen, no row, no check boxes.
void TPaginaAcessos::Reinicia() {
  sqlAcessos->close();
  ListAcesso->setCurrentRow(-1);
  ListAcesso->clearSelection();
  PCaixas->setCurrentWidget(m_semCaixas);
  GroupAcessos->hide();
  // Marks the page as belonging to this code, so that the next showing for the same servant does
  // not reset it.
  m_usuario = m_dados.Codigo();
}

void TPaginaAcessos::ListAcessoClick(int entrada) {
  GroupAcessos->show();
  if (entrada < 0 || entrada >= kTelasNaLista) return;  // an empty entry opens no row
  // Read again at each click, as the record may have changed since the page was shown; 0 means
  // there is no stored servant whose rights could be opened.
  const int usuario = m_dados.Codigo();
  if (usuario <= 0) {  // the record went with a lost connection
    ui::notice(kNaoLocalizado);
    return;
  }
  m_usuario = usuario;
  PCaixas->setCurrentIndex(entrada);
  AbreAcessos(*sqlAcessos, Telas().at(entrada), usuario);
}

void TPaginaAcessos::btSalvarClick() {
  DsAcessos->restorePending();  // ticks kept across a lost connection
  // Tested after restorePending, which can bring an edit back; tested earlier, the kept ticks
  // would pass for nothing to save.
  if (!sqlAcessos->isEditing()) return;
  // Checked again at the write: a right to give rights taken away meanwhile gives none; the
  // ticks stay on screen.
  if (!core::Permite(TelaServidor, core::Acao::Permissoes)) return;
  if (GravaAcessos(*sqlAcessos)) ui::notice(QStringLiteral("Dados Salvos Com Sucesso."));
}

// The button follows the same test that btSalvarClick makes, with no separate flag to keep in
// step.
void TPaginaAcessos::DsAcessosDataChange() { btSalvar->setEnabled(sqlAcessos->isEditing()); }

}  // namespace velorin::staff
