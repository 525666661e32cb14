/*
 * Runs a registry screen from its configuration: a register page that shows and edits a row, and a
 * consult page that searches by name. Both work on the same dataset, so the row chosen in the grid
 * is the one the register page shows, and a search or a new record replaces what was open.
 * FormCreate() builds and binds the widgets and routes clicks and keys to the handlers; FormShow()
 * picks the first page. Closing passes through FormCloseQuery(), which may only change the page.
 */
#include "registries/cadastro.h"

#include "core/UdmControle.h"
#include "core/Udmdados.h"
#include "core/sessao.h"
#include "platform/db/namesearch.h"
#include "platform/desktop/clock.h"
#include "platform/ui/guard.h"
#include "platform/ui/plaintext.h"
#include "platform/ui/keypreview.h"
#include "platform/ui/prompts.h"
#include "platform/ui/searchkeys.h"
#include "platform/ui/window.h"

#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QToolButton>

namespace velorin::registries {

// ---- Rules without widgets -------------------------------------------------------------------------

TCarimbo CarimboAoSalvar(const QVariant& codigo, bool horaEmTodoSalvar, const QDate& dataServidor,
                         const QTime& agora) {
  TCarimbo c;
  // A code that is null, zero or negative counts as a new record. With horaEmTodoSalvar, code 0
  // gets date and hour and code 7 only a new hour; without it, code 7 gets neither.
  const bool novo = codigo.isNull() || codigo.toLongLong() < 1;
  if (novo) c.data = dataServidor;
  if (novo || horaEmTodoSalvar) c.hora = agora;
  return c;
}

// ---- The screen --------------------------------------------------------------------------------------

namespace {

const QString kSalvo = QStringLiteral("Dados Salvos com Sucesso.");
const QString kNaoExclui = QStringLiteral("Não é Possível Excluir, Registro Já em uso por outra tabela");
const QString kRodape = QStringLiteral("F2 Salvar | F5 Novo | F4 Buscar | Sair ");

constexpr int kBarra = 25;       // height of the green bars
constexpr int kFiltro = 71;      // height of the consult page's filter panel
constexpr int kBotoes = 57;      // width of the button bar
constexpr int kBotaoAltura = 60;

QLabel* barra(QWidget* parent, const QRect& r, const QString& texto) {
  auto* l = new QLabel(texto, parent);
  l->setGeometry(r);
  l->setIndent(8);
  l->setStyleSheet(QStringLiteral("background-color: #52AD62; color: white; font-weight: bold;"));
  return l;
}

QLabel* rotulo(QWidget* parent, int x, int y, const QString& texto) {
  auto* l = new QLabel(texto, parent);
  l->move(x, y);
  l->adjustSize();
  return l;
}

QLineEdit* campo(QWidget* parent, const QRect& r, bool cinza) {
  auto* e = new QLineEdit(parent);
  e->setGeometry(r);
  if (cinza) {
    e->setEnabled(false);
    e->setStyleSheet(QStringLiteral("background-color: #D4D0C8; color: black;"));
  } else {
    // A tab, a line break or a NUL pasted in is no part of a name, nor of a search for one.
    ui::keepPlainText(e);
  }
  return e;
}

QToolButton* botao(QWidget* parent, int indice, const QString& texto, QStyle::StandardPixmap figura) {
  auto* b = new QToolButton(parent);
  // Buttons stack by index: the fourth, index 3, spans y 180 to 240, inside the 274 that a screen
  // 299 high leaves the bar.
  b->setGeometry(0, indice * kBotaoAltura, kBotoes, kBotaoAltura);
  b->setText(texto);
  b->setIcon(parent->style()->standardIcon(figura));
  b->setIconSize(QSize(24, 24));
  b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  b->setAutoRaise(true);
  b->setFocusPolicy(Qt::NoFocus);  // the focus stays in the entries, as with flat picture buttons
  return b;
}

// Every registry searches alike: only a–z upper-cased (names are stored in capitals), "%" before
// the text of the first attempt.
const db::SearchStyle kBusca{.upperCaseAZ = true};

// A key press that produces a character: letters, digits and the like, Backspace, Enter.
bool produzCaractere(const QKeyEvent* k) {
  if (ui::isEnterKey(k) || k->key() == Qt::Key_Backspace) return true;
  const QString t = k->text();
  // Arrows and Shift have no text. A character beyond the first 65,536 arrives as a surrogate
  // pair, whose halves are not printable on their own, hence the second test.
  return !t.isEmpty() && (t.at(0).isPrint() || t.at(0).isSurrogate());
}

}  // namespace

TfrmCadastro::TfrmCadastro(const TConfigCadastro& config, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      m_config(config) {
  FormCreate();
}

TfrmCadastro::~TfrmCadastro() = default;

// Order matters here: the dataset comes before the source and the grid that refer to it, the
// entries before their bindings, and the widgets before the handlers and key filters attached to
// them.
void TfrmCadastro::FormCreate() {
  setObjectName(m_config.classe);
  setWindowTitle(m_config.tituloCadastro);
  setFixedSize(m_config.tamanho);
  const int w = m_config.tamanho.width();
  const int h = m_config.tamanho.height();

  sqlCadastro = new db::Dataset(core::Dmdados->DataBase, this);
  DsCadastro = new ui::DataSource(*sqlCadastro, this);

  PageControl = new ui::PageStack(this);
  PageControl->setGeometry(0, 0, w, h);

  // Consult page: filter panel, grid, bottom bar.
  TabConsulta = new QWidget;
  auto* filtro = new QFrame(TabConsulta);
  filtro->setGeometry(0, 0, w, kFiltro);
  filtro->setStyleSheet(QStringLiteral("QFrame { background-color: #FFFFBF; }"));
  PConsulta = barra(filtro, QRect(0, 0, w, kBarra), m_config.cabecalhoConsulta);
  rotulo(filtro, 8, kBarra + 4, QStringLiteral("Descrição"));
  // The box stops short of the search button when there is one: at a width of 444 it is 333 wide
  // and ends at 341, and the button runs from 349 to 436. With automatic search it takes 428.
  const int larguraBusca = m_config.buscaAutomatica ? w - 16 : w - 16 - 95;
  EditCon = campo(filtro, QRect(8, kBarra + 21, larguraBusca, 22), false);
  EditCon->setPlaceholderText(QStringLiteral("Informe uma descrição"));
  EditCon->setStyleSheet(QStringLiteral("background-color: white;"));
  BtEncontrar = nullptr;
  if (!m_config.buscaAutomatica) {
    BtEncontrar = new QPushButton(style()->standardIcon(QStyle::SP_FileDialogContentsView), QStringLiteral("Buscar"),
                                  filtro);
    BtEncontrar->setGeometry(w - 95, kBarra + 19, 87, 26);
    BtEncontrar->setAutoDefault(false);
    BtEncontrar->setFocusPolicy(Qt::NoFocus);
  }
  DBGrid1 = new ui::DatasetGrid(*sqlCadastro,
                                {{QStringLiteral("codigo"), QStringLiteral("Código"), 60},
                                 {QStringLiteral("nome"), QStringLiteral("Nome"), 300}},
                                TabConsulta);
  DBGrid1->setGeometry(0, kFiltro, w, h - kFiltro - kBarra);
  DBGrid1->enableExport(m_config.nomeLista, [this] { return core::Permite(m_config.tela, core::Acao::Relatorio); });
  barra(TabConsulta, QRect(0, h - kBarra, w, kBarra), QString());

  // Register page: header, entries, button bar, key line.
  TabCadastro = new QWidget;
  PCadastro = barra(TabCadastro, QRect(0, 0, m_config.cabecalhoLargo ? w - kBotoes : 376, kBarra),
                    m_config.cabecalhoCadastro);
  rotulo(TabCadastro, 8, 34, QStringLiteral("Código"));
  DBEditCodigo = campo(TabCadastro, QRect(8, 50, 80, 22), true);
  DBEditCodigo->setAlignment(Qt::AlignRight);
  rotulo(TabCadastro, 8, 82, QStringLiteral("Descrição"));
  DBEditNome = campo(TabCadastro, QRect(8, 98, m_config.larguraNome, 22), false);
  // Measured from the bottom so that date and hour follow the height of each registry: at 299 the
  // labels sit at 222 and the boxes from 238 to 260, above the bar at 274.
  const int base = h - kBarra - 52;
  rotulo(TabCadastro, 8, base, QStringLiteral("Data "));
  DBEditData = campo(TabCadastro, QRect(8, base + 16, 90, 22), true);
  rotulo(TabCadastro, 110, base, QStringLiteral("Hora"));
  DBEditHora = campo(TabCadastro, QRect(110, base + 16, 80, 22), true);

  auto* botoes = new QFrame(TabCadastro);
  botoes->setGeometry(w - kBotoes, 0, kBotoes, h - kBarra);
  botoes->setStyleSheet(QStringLiteral("QFrame { background-color: #D08166; }"
                                       "QToolButton { color: white; font-weight: bold; border: none; }"
                                       "QToolButton:disabled { color: #EBC9BD; }"));
  btNovo = botao(botoes, 0, QStringLiteral("Novo"), QStyle::SP_FileIcon);
  btSalvar = botao(botoes, 1, QStringLiteral("Salvar"), QStyle::SP_DialogSaveButton);
  BtExcluir = botao(botoes, 2, QStringLiteral("Excluir"), QStyle::SP_TrashIcon);
  BtBuscar = botao(botoes, 3, QStringLiteral("Buscar"), QStyle::SP_FileDialogContentsView);
  btSalvar->setEnabled(false);
  barra(TabCadastro, QRect(0, h - kBarra, w, kBarra), kRodape);

  DsCadastro->bindDisplay(DBEditCodigo, QStringLiteral("codigo"));
  DsCadastro->bindText(DBEditNome, QStringLiteral("nome"), m_config.tamanhoNome);
  DsCadastro->bindDisplay(DBEditData, QStringLiteral("data"), ui::ValueFormat::Date);
  DsCadastro->bindDisplay(DBEditHora, QStringLiteral("hora"), ui::ValueFormat::Time);

  PageControl->addPage(TabConsulta, [this] { TabConsultaShow(); });
  PageControl->addPage(TabCadastro, [this] { TabCadastroShow(); });
  PageControl->showPage(TabCadastro);

  connect(btNovo, &QToolButton::clicked, this, ui::guard([this] { btNovoClick(); }));
  connect(btSalvar, &QToolButton::clicked, this, ui::guard([this] { btSalvarClick(); }));
  connect(BtExcluir, &QToolButton::clicked, this, ui::guard([this] { BtExcluirClick(); }));
  connect(BtBuscar, &QToolButton::clicked, this, ui::guard([this] { BtBuscarClick(); }));
  if (BtEncontrar) connect(BtEncontrar, &QPushButton::clicked, this, ui::guard([this] { BtEncontrarClick(); }));
  connect(DBGrid1, &ui::DatasetGrid::gridDoubleClicked, this, ui::guard([this] { DBGrid1DblClick(); }));
  connect(DsCadastro, &ui::DataSource::dataChange, this, [this] { DsDataChange(); });
  // The filter sees the keys before the box and the grid do, so eventFilter() can claim them for
  // searching and choosing.
  EditCon->installEventFilter(this);
  DBGrid1->installEventFilter(this);
  ui::installKeyPreview(this, [this](QKeyEvent* key) { return FormKeyDown(key); });
}

void TfrmCadastro::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A spontaneous show comes from the window system, as when a minimised window is restored, and
  // must not run FormShow(), which would switch the page under the user.
  if (event->spontaneous()) return;
  if (!m_centrado) {
    ui::centerOnMainWindow(this);
    m_centrado = true;
  }
  ui::guarded([this] { FormShow(); });
}

void TfrmCadastro::FormShow() {
  m_teclas = 0;
  PageControl->showPage(modoSelecao() ? TabConsulta : TabCadastro);
}

void TfrmCadastro::TabCadastroShow() { setWindowTitle(m_config.tituloCadastro); }

void TfrmCadastro::TabConsultaShow() {
  setWindowTitle(m_config.tituloConsulta);
  if (m_config.buscaAutomatica) PesquisarTipoDoc();
  EditCon->setFocus();  // the clerk types the search next, whatever had the focus on this page before
}

// Save follows the dataset's state whenever the data source reports a change, so it is enabled
// only while a row is being edited.
void TfrmCadastro::DsDataChange() { btSalvar->setEnabled(sqlCadastro->isEditing()); }

void TfrmCadastro::btNovoClick() {
  PageControl->showPage(TabCadastro);
  DBEditNome->setFocus();
  sqlCadastro->close();
  // A search leaves its statement and :N parameter in this same dataset; both are replaced before
  // opening, since a statement such as sqlNovo of the cargo registry has no :N.
  sqlCadastro->query().clearParams();
  sqlCadastro->setSql(m_config.sqlNovo);
  sqlCadastro->open();
}

void TfrmCadastro::btSalvarClick() {
  try {
    if (!core::Permite(m_config.tela, core::Acao::Alterar)) return;
  } catch (const db::DbError& e) {
    // The connection fell before anything was written: what was typed comes back with it.
    DsCadastro->failedBeforeSave(e);
    return;
  }
  DsCadastro->restorePending();  // a change kept across a lost connection
  // Tested after the restore, which may bring back an unsaved change. F2 comes here even with the
  // button disabled, so this test is what stops a save with nothing to save.
  if (!sqlCadastro->isEditing()) return;
  const TCarimbo carimbo = CarimboAoSalvar(sqlCadastro->value(QStringLiteral("codigo")), m_config.horaEmTodoSalvar,
                                           core::DataServidor, desktop::localTime());
  try {
    // The stamps go into the row before post(), so that they are stored together with what was
    // typed. An empty stamp leaves its column as it was.
    if (carimbo.data) sqlCadastro->setValue(QStringLiteral("data"), *carimbo.data);
    if (carimbo.hora) sqlCadastro->setValue(QStringLiteral("hora"), *carimbo.hora);
    sqlCadastro->post();
  } catch (const db::DbError& e) {
    // A lost connection is settled by the data source once the server is back: it says whether
    // the row was stored. Any other failure keeps the row as typed, still being edited.
    if (!e.isConnectionFailure()) ui::showError(e.serverText());
    return;
  }
  btSalvar->setEnabled(false);
  ui::information(kSalvo);
}

void TfrmCadastro::BtExcluirClick() {
  if (!core::Permite(m_config.tela, core::Acao::Excluir)) return;
  if (m_config.perguntaExcluir && !core::ConfirmaExclusao()) return;
  // A null code reads as 0, so a row that was not stored yet is not sent for removal, nor is one
  // whose code is below 1.
  if (!sqlCadastro->isOpen() || sqlCadastro->value(QStringLiteral("codigo")).toLongLong() <= 0) return;
  try {
    sqlCadastro->remove();
  } catch (const db::DbError& e) {
    // A lost connection: the data source says whether the row went, once the server is back.
    if (!e.isConnectionFailure()) ui::notice(kNaoExclui);
  }
}

void TfrmCadastro::BtBuscarClick() {
  if (!core::Permite(m_config.tela, core::Acao::Consulta)) return;
  PageControl->showPage(TabConsulta);
}

void TfrmCadastro::BtEncontrarClick() { Pesquisar(); }

void TfrmCadastro::PesquisarTipoDoc() { Pesquisar(); }

void TfrmCadastro::Pesquisar() {
  try {
    // The search calls back with the pattern to try, and statement and parameter are set together
    // for it. The kind of attempt is ignored, since one statement serves them all. The pattern is
    // bound, not pasted in, so a quote in a name stays part of the name.
    db::openNameSearch(*sqlCadastro, db::NameSearch(EditCon->text(), kBusca),
                       [this](db::Query& q, db::SearchAttempt, const QString& padrao) {
                         q.setSql(m_config.sqlBusca);
                         q.setParam(QStringLiteral("N"), db::Param::text(padrao));
                       });
  } catch (const db::DbError& e) {
    ui::showError(e.serverText());
  }
}

void TfrmCadastro::DBGrid1DblClick() {
  if (!DBGrid1->hasRows()) return;
  if (modoSelecao()) {
    Selecionar();
    return;
  }
  // The register page needs no new query, because its entries are bound to the dataset the grid
  // shows.
  PageControl->showPage(TabCadastro);
}

bool TfrmCadastro::DBGrid1KeyDown(QKeyEvent* key) {
  if (!sqlCadastro->isOpen()) return false;
  // The shared grid keys get the first say; Enter is then claimed only when there is a row,
  // otherwise it passes on to the grid.
  if (ui::searchGridKeyDown(key, *DBGrid1, *EditCon)) return true;
  if (ui::isEnterKey(key) && DBGrid1->hasRows()) {
    if (modoSelecao()) Selecionar();
    else PageControl->showPage(TabCadastro);
    return true;
  }
  return false;
}

bool TfrmCadastro::EditConKeyDown(QKeyEvent* key) {
  return m_config.baixaParaGrade && ui::searchBoxKeyDown(key, *DBGrid1);
}

bool TfrmCadastro::EditConKeyPress(QKeyEvent* key) {
  // Every third character key searches with the text as it stands before that key.
  if (m_config.buscaAutomatica && produzCaractere(key) && ++m_teclas > 2) {
    m_teclas = 0;
    PesquisarTipoDoc();
  }
  if (!ui::isEnterKey(key)) return false;
  if (m_config.buscaAutomatica) PesquisarTipoDoc();
  else BtEncontrarClick();
  // Claimed, so that Enter does not go on to the dialog, where it could press a default button.
  return true;
}

bool TfrmCadastro::FormKeyDown(QKeyEvent* key) {
  switch (key->key()) {
    case Qt::Key_Escape:
      // Uses close() and not reject(), so that Esc passes through closeEvent() and
      // FormCloseQuery() like the title bar's button.
      close();
      return true;
    case Qt::Key_F2:
      ui::guarded([this] { btSalvarClick(); });
      return true;
    case Qt::Key_F5:
      ui::guarded([this] { btNovoClick(); });
      return true;
    case Qt::Key_F4:
      ui::guarded([this] { BtBuscarClick(); });
      return true;
    default:
      return false;
  }
}

bool TfrmCadastro::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress || (watched != EditCon && watched != DBGrid1))
    return QDialog::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  bool consumida = false;
  ui::guarded([&] {
    // Keys that move to the grid are tried first: one that EditConKeyDown() claims is not counted
    // by EditConKeyPress() and starts no search.
    if (watched == EditCon) consumida = EditConKeyDown(key) || EditConKeyPress(key);
    else consumida = DBGrid1KeyDown(key);
  });
  return consumida;
}

bool TfrmCadastro::FormCloseQuery() {
  // From the consult page a close goes back to the register page; a second one closes.
  if (PageControl->isCurrent(TabConsulta) && !modoSelecao()) {
    PageControl->showPage(TabCadastro);
    return false;
  }
  // A screen opened for selection comes straight here, so one close ends it.
  return true;
}

void TfrmCadastro::closeEvent(QCloseEvent* event) {
  // Starts true, so the window can still be closed if the query does not run to its end.
  bool fecha = true;
  ui::guarded([&] { fecha = FormCloseQuery(); });
  if (!fecha) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

}  // namespace velorin::registries
