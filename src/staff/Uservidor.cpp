/*
 * Builds the staff record window and steers its pages. FormCreate makes the shared Dados first,
 * because the pages and the "Inativar" box are all built on it. Buttons and the record's
 * paginaPedida signal lead to MostrarPagina; the callback registered with PageStack for each page
 * then adjusts the marker or the footer where needed and calls the page's own show method. The
 * register page is the home page: the function keys work only there, and a user's close from
 * another page leads back to it.
 */
#include "staff/Uservidor.h"

#include "core/UdmControle.h"
#include "core/Udmdados.h"
#include "platform/ui/fieldform.h"
#include "platform/ui/guard.h"
#include "platform/ui/keypreview.h"
#include "platform/ui/window.h"
#include "staff/acessos/UservidorAcessos.h"
#include "staff/cadastro/UservidorCadastro.h"
#include "staff/consulta/UservidorConsulta.h"
#include "staff/documentos/UservidorDocumentos.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QShowEvent>
#include <QToolButton>

#include <algorithm>

namespace velorin::staff {

namespace {

const QString kTeclas = QStringLiteral("F2 Salvar  |  F5 Novo  |  F4 Buscar  |   Esc Sair");

constexpr int kLargura = 781;
constexpr int kAltura = 560;
constexpr int kTitulo = 40;  // the title bar: its buttons and, under them, the page marker
constexpr int kRodape = 22;
constexpr int kBotaoTitulo = 24;
// Left edges of the "^" marker, a few pixels short of each button's middle to allow for half its
// width. "Dados Inicial" spans x 2 to 120 with its middle at 61, so its marker starts at 57. These
// must change together with the button positions in CriaBarraTitulo.
constexpr int kMarcadorCadastro = 57;
constexpr int kMarcadorDocs = 176;
constexpr int kMarcadorConsulta = 315;

QToolButton* botaoTitulo(QWidget* barra, const QString& texto, int x, int largura) {
  auto* b = new QToolButton(barra);
  b->setText(texto);
  ui::styleBarButton(b);
  // Without a focus policy, a click on the button leaves the keyboard focus in the field being
  // edited.
  b->setFocusPolicy(Qt::NoFocus);
  b->setCursor(Qt::PointingHandCursor);
  b->setFont(ui::arialFont(13));
  // As tall as its text needs where the face that stands in for Arial is taller.
  b->setGeometry(x, 4, largura, std::max(kBotaoTitulo, b->sizeHint().height()));
  return b;
}

}  // namespace

// Qt::Window keeps this a separate window even when it has a parent. CustomizeWindowHint turns off
// the default decorations, so just the listed ones appear and there is no maximise button.
TfrmServidor::TfrmServidor(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
  FormCreate();
}

TfrmServidor::~TfrmServidor() = default;

void TfrmServidor::FormCreate() {
  setObjectName(QStringLiteral("frmServidor"));
  setWindowTitle(QStringLiteral("Cadastro de Servidor"));
  setFixedSize(kLargura, kAltura);

  // Must come before CriaBarraTitulo and the pages, which dereference Dados. As a child of the
  // window it is freed with it.
  Dados = new TServidorDados(core::Dmdados->DataBase, this);

  auto* coluna = new QVBoxLayout(this);
  coluna->setContentsMargins(0, 0, 0, 0);
  coluna->setSpacing(0);
  // Creates PTitulo, the buttons connected below and the marker that the page callbacks move, so
  // it has to precede them.
  CriaBarraTitulo();
  coluna->addWidget(PTitulo);

  PageControl = new ui::PageStack(this);
  TabCadastro = new TPaginaCadastro(*Dados);
  TabConsulta = new TPaginaConsulta(*Dados);
  TabDocs = new TPaginaDocs(*Dados);
  TabAcesso = new TPaginaAcessos(*Dados);
  PageControl->addPage(TabCadastro, [this] { TabCadastroShow(); });
  PageControl->addPage(TabConsulta, [this] { TabConsultaShow(); });
  PageControl->addPage(TabDocs, [this] { TabDocsShow(); });
  PageControl->addPage(TabAcesso, [this] { TabAcessoShow(); });
  PageControl->showPage(TabCadastro);
  coluna->addWidget(PageControl, 1);

  PRodape = ui::colourBand(this, kRodape);
  PRodape->setObjectName(QStringLiteral("PRodape"));
  PRodape->setFont(ui::arialFont(12));
  PRodape->setAlignment(Qt::AlignCenter);
  coluna->addWidget(PRodape);

  // Lets any holder of the record ask for another page without knowing this window.
  connect(Dados, &TServidorDados::paginaPedida, this, &TfrmServidor::MostrarPagina);
  connect(btDadosInicial, &QToolButton::clicked, this, ui::guard([this] { btDadosInicialClick(); }));
  connect(btDocumentos, &QToolButton::clicked, this, ui::guard([this] { btDocumentosClick(); }));
  connect(btPesquisar, &QToolButton::clicked, this, ui::guard([this] { btPesquisarClick(); }));
  ui::installKeyPreview(this, [this](QKeyEvent* key) { return FormKeyDown(key); });
}

void TfrmServidor::CriaBarraTitulo() {
  PTitulo = new QWidget(this);
  PTitulo->setObjectName(QStringLiteral("PTitulo"));
  PTitulo->setFixedHeight(kTitulo);
  ui::fillBackground(PTitulo, ui::kBandGreen);

  // The marker stands under the middle of its button: the buttons are placed around it.
  btDadosInicial = botaoTitulo(PTitulo, QStringLiteral("Dados Inicial"), 2, 118);
  btDocumentos = botaoTitulo(PTitulo, QStringLiteral("Documentos"), 122, 118);
  btPesquisar = botaoTitulo(PTitulo, QStringLiteral("Pesquisar"), 262, 118);
  lbPosicao = new QLabel(QStringLiteral("^"), PTitulo);
  lbPosicao->setObjectName(QStringLiteral("lbPosicao"));
  lbPosicao->setFont(ui::arialFont(13));
  ui::setColour(lbPosicao, QPalette::WindowText, Qt::white);
  // The label is in no layout, so it has to be given its size here or its text could be clipped.
  lbPosicao->adjustSize();
  // QRect::bottom() is top plus height minus one: a button 24 high at y 4 gives 27, so the
  // marker's box starts at 26, overlapping the button slightly because the glyph sits high in it.
  lbPosicao->move(kMarcadorCadastro, btDadosInicial->geometry().bottom() - 1);  // just under the buttons

  auto* form = new ui::FieldForm(*Dados->DsServidores, this);
  // A form of a single check box tied to the column "inativo" of the shared record, so ticking it
  // edits the same data as the pages.
  QWidget* inativo = form->grid({{.caption = QStringLiteral("Inativar"), .column = QStringLiteral("inativo"),
                                  .kind = ui::FieldKind::Check, .name = QStringLiteral("DBCheckInativo")}},
                                {}, PTitulo);
  inativo->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // The control is looked up by column name, which must match the .column given above.
  DBCheckInativo = form->control<QCheckBox>(QStringLiteral("inativo"));
  DBCheckInativo->setFont(ui::arialFont(13));
  ui::setColour(DBCheckInativo, QPalette::WindowText, Qt::red);
  // This layout manages the check box alone. The buttons and the marker are not added to it and
  // keep the fixed positions set above.
  auto* barra = new QHBoxLayout(PTitulo);
  barra->setContentsMargins(0, 0, 10, 0);
  barra->addStretch();
  barra->addWidget(inativo, 0, Qt::AlignVCenter);
}

void TfrmServidor::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Spontaneous show events come from the window system, for instance on restoring a minimised
  // window. Centring once, on the first show by the program, keeps the place the user later moves
  // the window to.
  if (event->spontaneous() || m_centrado) return;
  ui::centerOnMainWindow(this);
  m_centrado = true;
}

QWidget* TfrmServidor::Pagina(TPagina pagina) const {
  switch (pagina) {
    case TPagina::Cadastro:
      return TabCadastro;
    case TPagina::Consulta:
      return TabConsulta;
    case TPagina::Documentos:
      return TabDocs;
    case TPagina::Acessos:
      return TabAcesso;
  }
  // Fallback for a value outside the enumeration, so the caller still gets a real page.
  return TabCadastro;
}

void TfrmServidor::MostrarPagina(TPagina pagina) { PageControl->showPage(Pagina(pagina)); }

void TfrmServidor::TabCadastroShow() {
  PRodape->setText(kTeclas);
  // Only x changes; the height was fixed once in CriaBarraTitulo.
  lbPosicao->move(kMarcadorCadastro, lbPosicao->y());
  TabCadastro->TabCadastroShow();
}

void TfrmServidor::TabConsultaShow() {
  lbPosicao->move(kMarcadorConsulta, lbPosicao->y());
  PRodape->clear();
  TabConsulta->TabConsultaShow();
}

void TfrmServidor::TabDocsShow() {
  lbPosicao->move(kMarcadorDocs, lbPosicao->y());
  TabDocs->TabDocsShow();
}

void TfrmServidor::TabAcessoShow() {
  PRodape->clear();
  TabAcesso->TabAcessoShow();
}

void TfrmServidor::btDadosInicialClick() { MostrarPagina(TPagina::Cadastro); }

void TfrmServidor::btDocumentosClick() {
  // Documents need a record with a code above zero; otherwise the click leaves the current page in
  // place.
  if (Dados->Codigo() > 0) MostrarPagina(TPagina::Documentos);
}

void TfrmServidor::btPesquisarClick() {
  // Without the Consulta right on TelaServidor the click ends here and the page does not change.
  if (!core::Permite(TelaServidor, core::Acao::Consulta)) return;
  MostrarPagina(TPagina::Consulta);
}

bool TfrmServidor::FormKeyDown(QKeyEvent* key) {
  // The window's keys belong to the register page; elsewhere they go on to the control.
  if (!PageControl->isCurrent(TabCadastro)) return false;
  switch (key->key()) {
    case Qt::Key_F2:
      // The key counts as handled whatever the action's outcome, hence the plain return of true
      // after it.
      ui::guarded([this] { TabCadastro->btSalvarClick(); });
      return true;
    case Qt::Key_F5:
      ui::guarded([this] { TabCadastro->btNovoClick(); });
      return true;
    case Qt::Key_F4:
      ui::guarded([this] { TabCadastro->BtBuscarClick(); });
      return true;
    case Qt::Key_Escape:
      // close() sends an event that is not spontaneous, so FormCloseQuery sees a request by the
      // program.
      close();
      return true;
    default:
      return false;
  }
}

bool TfrmServidor::FormCloseQuery(bool pedidoDoUsuario) {
  // A user closing the window from another page comes back to the register page instead. A close
  // asked by the program (the main window's switch of user) always closes: the next user must
  // not find the previous one's screens open.
  if (pedidoDoUsuario && !PageControl->isCurrent(TabCadastro)) {
    MostrarPagina(TPagina::Cadastro);
    return false;
  }
  return true;
}

void TfrmServidor::closeEvent(QCloseEvent* event) {
  // Starts as true, so the window stays open only when FormCloseQuery actually answers false.
  bool fecha = true;
  // The title bar's close button arrives through the window system as a spontaneous event, while a
  // call to close() does not; this is how the user's request is told apart.
  ui::guarded([&] { fecha = FormCloseQuery(event->spontaneous()); });
  if (!fecha) {
    // An ignored close event keeps the window open, and the return skips the base class, which
    // would accept it.
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

}  // namespace velorin::staff
