/*
 * Builds and runs the program's main window, a fixed-size form laid out by hand: top bar, user
 * strip, three scrolled button pages, status strip and system menu. The constructor creates the
 * widgets and wires them; the first show then fills in the texts, starts the ticker and queues the
 * birthday screen. Button, menu and timer signals reach their handlers through ui::guard, and page
 * changes come back through PaginaMostrada, which moves the marker under the section. Registry and
 * report screens open from here, most behind a core::Permite check. Undoing an update and starting
 * remote support both end in a command file written and started by RodarArquivoComandos.
 */
#include "shell/UPrincipal.h"

#include "auditoria/auditoria.h"
#include "core/UdmControle.h"
#include "core/configuracao.h"
#include "core/Udmdados.h"
#include "core/sessao.h"
#include "platform/db/dberror.h"
#include "platform/desktop/clock.h"
#include "platform/desktop/termination.h"
#include "platform/ui/guard.h"
#include "platform/ui/keypreview.h"
#include "platform/ui/prompts.h"
#include "platform/ui/window.h"
#include "registries/Ucargo.h"
#include "registries/usecretaria.h"
#include "registries/usetor.h"
#include "registries/utipodoc.h"
#include "reports/UconrelAniversa.h"
#include "reports/UconrelDocsVencer.h"
#include "reports/Urelservidores.h"
#include "shell/figuras.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QUrl>

#include <algorithm>

namespace velorin::shell {

// Set by the constructor and cleared by the destructor, so it is null while no main window exists.
Tfrmprincipal* frmprincipal = nullptr;

namespace {

// Texts of the remote support path. kSemResumo is shown both before a download and before a start,
// since each needs the digest; kFalhaDownload covers a failed fetch as well as a fetched file that
// could not be renamed into place.
const QString kSuporteRemoto = QStringLiteral("Suporte Remoto");
const QString kEnderecoHttps = QStringLiteral(
    "O endereço do programa de suporte remoto (Endereco em [Suporte] do Velorin.ini) precisa ser um endereço https.");
const QString kSemResumo = QStringLiteral(
    "O resumo SHA-256 do programa de suporte remoto (Sha256 em [Suporte] do Velorin.ini) não está configurado.");
const QString kBaixadoNaoConfere = QStringLiteral(
    "O arquivo baixado não confere com o resumo SHA-256 do Velorin.ini e foi apagado.");
const QString kProgramaNaoConfere = QStringLiteral(
    "O programa de suporte remoto não confere com o resumo SHA-256 do Velorin.ini e não foi aberto.");
const QString kFalhaDownload = QStringLiteral("Houve falha ao tentar baixar o arquivo");

// A caption at a fixed place. The parent owns it, and its object name is the member's name. The
// geometry is relative to the parent, so a caption moves with its strip.
QLabel* rotulo(QWidget* parent, const QString& nome, const QString& texto, const QRect& geometria, const QColor& cor,
               const QFont& f) {
  auto* l = new QLabel(texto, parent);
  l->setObjectName(nome);
  l->setGeometry(geometria);
  l->setFont(f);
  ui::setColour(l, QPalette::WindowText, cor);
  return l;
}

// Taking no focus matters here: a click on the bar leaves the keyboard where it was.
QToolButton* botaoBarraSuperior(QWidget* parent, const QString& nome, const QRect& geometria) {
  auto* b = new QToolButton(parent);
  b->setObjectName(nome);
  b->setGeometry(geometria);
  // White text and picture on the dark green in every state, as on the staff record's title bar.
  ui::styleBarButton(b);
  b->setFocusPolicy(Qt::NoFocus);
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

// The button is 28 high in a bar of 45, which leaves the lower part free for the "^" marker that
// shows the current section.
QToolButton* botaoSecao(QWidget* parent, const QString& nome, const QString& texto, int esquerda) {
  QToolButton* b = botaoBarraSuperior(parent, nome, QRect(esquerda, 0, 130, 28));
  b->setText(texto);
  b->setFont(ui::arialFont(15));
  return b;
}

// A page button: 110 × 100, flat, its picture above its caption.
QToolButton* botaoPagina(QWidget* parent, const QString& nome, const QString& texto, int x, int y, const QIcon& figura) {
  auto* b = new QToolButton(parent);
  b->setObjectName(nome);
  b->setText(texto);
  b->setIcon(figura);
  b->setIconSize(QSize(48, 48));
  b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  b->setGeometry(x, y, 110, 100);
  b->setAutoRaise(true);
  b->setFocusPolicy(Qt::NoFocus);
  b->setCursor(Qt::PointingHandCursor);
  b->setFont(ui::arialNarrowFont(12));
  ui::setColour(b, QPalette::ButtonText, ui::kNavy);
  return b;
}

}  // namespace

// The content is an ordinary child of the viewport, moved by hand in scrollContentsBy and sized in
// resizeEvent. The scroll bar's value is the only record of the position, so there is no second
// copy to keep in step.
TScrollBox::TScrollBox(QWidget* parent) : QAbstractScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::NoFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
  // A range of 1000 with a page of 1: positions 0 to 999, as the button area is laid out by hand.
  verticalScrollBar()->setRange(0, Alcance - 1);
  verticalScrollBar()->setPageStep(1);
  verticalScrollBar()->setSingleStep(1);
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);
  m_conteudo = new QWidget(viewport());
}

int TScrollBox::posicao() const { return verticalScrollBar()->value(); }

// The deltas are ignored and the place is worked out from the bar's value, so repeated moves
// cannot drift: at value 30 the content stands at y = -30.
void TScrollBox::scrollContentsBy(int, int) { m_conteudo->move(0, -posicao()); }

void TScrollBox::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // The extra height keeps the viewport covered at the last position. With a viewport 400 high the
  // content is 1400 high; moved up by 999 it still reaches down to 401.
  m_conteudo->setGeometry(0, -posicao(), viewport()->width(), viewport()->height() + Alcance);
}

// The listed window hints leave out the maximise button, in keeping with the fixed size: the child
// widgets are placed at coordinates worked out from Largura and Altura and do not follow a resize.
Tfrmprincipal::Tfrmprincipal(QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
  // The pointer is published before any child widget exists, so code that runs during construction
  // must not reach the widgets through it.
  frmprincipal = this;
  core::DefinirJanelaPrincipal(this);
  setObjectName(QStringLiteral("frmprincipal"));
  setWindowTitle(core::TituloAplicacao);
  setFixedSize(Largura, Altura);

  auto* centro = new QWidget(this);
  setCentralWidget(centro);

  // Top bar.
  PanelSuperior = new QFrame(centro);
  PanelSuperior->setObjectName(QStringLiteral("PanelSuperior"));
  PanelSuperior->setGeometry(0, 0, Largura, 45);
  // The picture is drawn for the panel's size, so the geometry has to be set first. The same order
  // holds for Page and for the picture of the status strip.
  ui::fillBackground(PanelSuperior, figuras::FundoSuperior(PanelSuperior->size()));
  btCadastro = botaoSecao(PanelSuperior, QStringLiteral("btCadastro"), QStringLiteral("Cadastro"), 0);
  btRelatorio = botaoSecao(PanelSuperior, QStringLiteral("btRelatorio"), QStringLiteral("Relatórios"), 168);
  btServicos = botaoSecao(PanelSuperior, QStringLiteral("btServicos"), QStringLiteral("Serviços"), 700);
  // The marker under the current section. Page changes move it sideways only; its y of 28 puts it
  // just below the section buttons.
  lbPosicao = rotulo(PanelSuperior, QStringLiteral("lbPosicao"), QStringLiteral("^"), QRect(80, 28, 12, 17),
                     Qt::white, ui::arialFont(15));
  btMenu = botaoBarraSuperior(PanelSuperior, QStringLiteral("btMenu"), QRect(Largura - 46, 0, 46, 46));
  btMenu->setIcon(figuras::Menu());
  btMenu->setIconSize(QSize(32, 32));
  btMenu->setToolTip(QStringLiteral("Menu do Sistema"));

  // Company and user strip.
  PEmpresa = new QFrame(centro);
  PEmpresa->setObjectName(QStringLiteral("PEmpresa"));
  PEmpresa->setGeometry(0, 45, Largura, 21);
  ui::fillBackground(PEmpresa, QColor(232, 238, 244));
  Label1 = rotulo(PEmpresa, QStringLiteral("Label1"), QStringLiteral("Instituição: "), QRect(8, 0, 80, 19),
                  Qt::black, ui::arialFont(13));
  // Hidden, but its room is kept: it ends at 8 + 80 = 88, where the company name begins.
  Label1->hide();
  // This text stands until AtualizarRotulos replaces it with the name of the loaded company.
  lbEmpresa = rotulo(PEmpresa, QStringLiteral("lbEmpresa"), QStringLiteral("Empresa de Demostração"),
                     QRect(88, 2, 500, 17), ui::kNavy, ui::arialFont(13));
  btTrocarUsuario = new QToolButton(PEmpresa);
  btTrocarUsuario->setObjectName(QStringLiteral("btTrocarUsuario"));
  btTrocarUsuario->setGeometry(Largura - 25, 0, 23, 22);
  btTrocarUsuario->setAutoRaise(true);
  btTrocarUsuario->setFocusPolicy(Qt::NoFocus);
  btTrocarUsuario->setIcon(figuras::TrocarUsuario());
  btTrocarUsuario->setToolTip(QStringLiteral("Trocar Usuário"));
  // Placed from the right edge: 25 for the switch button, a gap of 4, then the label's own 162.
  // Right alignment keeps short names beside the button.
  lbUsuario = rotulo(PEmpresa, QStringLiteral("lbUsuario"), QString(), QRect(Largura - 25 - 4 - 162, 2, 162, 17),
                     ui::kNavy, ui::arialFont(13));
  lbUsuario->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  // Pages without tabs, each with its own scrolled button area.
  Page = new QStackedWidget(centro);
  Page->setObjectName(QStringLiteral("Page"));
  // The page starts at 66, the 45 of the top bar plus the 21 of the company strip, and leaves 40
  // at the foot for the status strip.
  Page->setGeometry(0, 66, Largura, Altura - 66 - 40);
  ui::fillBackground(Page, figuras::FundoPaginas(Page->size()));
  // Makes one page with its scroll box and hands the box back through the reference. The page is
  // created without a parent; addWidget gives it to Page, which owns it from then on. The first
  // page added becomes the current one.
  const auto pagina = [this](const QString& nome, const QString& nomeRolagem, TScrollBox*& rolagem) {
    auto* p = new QWidget;
    p->setObjectName(nome);
    rolagem = new TScrollBox(p);
    rolagem->setObjectName(nomeRolagem);
    rolagem->setGeometry(0, 0, Page->width(), Page->height());
    Page->addWidget(p);
    return p;
  };
  Tabcadastro = pagina(QStringLiteral("Tabcadastro"), QStringLiteral("ScrollBoxCad"), ScrollBoxCad);
  TabRelatorio = pagina(QStringLiteral("TabRelatorio"), QStringLiteral("ScrollBoxRel"), ScrollBoxRel);
  TabServico = pagina(QStringLiteral("TabServico"), QStringLiteral("ScrollBoxServico"), ScrollBoxServico);

  // Page buttons are children of the scroll box's content, not of the page, since the content is
  // what moves when the bar does. Their coordinates count from the content's top.
  QWidget* cad = ScrollBoxCad->conteudo();
  btCadFunc = botaoPagina(cad, QStringLiteral("btCadFunc"), QStringLiteral("SERVIDOR"), 8, 16, figuras::Servidor());
  btCadEmpresa =
      botaoPagina(cad, QStringLiteral("btCadEmpresa"), QStringLiteral("SECRETARIA"), 136, 16, figuras::Secretaria());
  btCadSetor = botaoPagina(cad, QStringLiteral("btCadSetor"), QStringLiteral("SETOR"), 264, 16, figuras::Setor());
  btCadCargo = botaoPagina(cad, QStringLiteral("btCadCargo"), QStringLiteral("CARGO"), 384, 16, figuras::Cargo());
  btTipoDoc = botaoPagina(cad, QStringLiteral("btTipoDoc"), QStringLiteral("Tipo Docs"), 512, 16, figuras::TipoDoc());
  btTipoDoc->setToolTip(QStringLiteral("Cadastrar Tipo de Documento"));

  QWidget* rel = ScrollBoxRel->conteudo();
  btRelPacientes1 =
      botaoPagina(rel, QStringLiteral("btRelPacientes1"), QStringLiteral("Servidores"), 8, 8, figuras::RelServidores());
  btRelAniversariantes = botaoPagina(rel, QStringLiteral("btRelAniversariantes"), QStringLiteral("Aniversariantes"),
                                     136, 8, figuras::Aniversariantes());
  btRelFuncionario1 = botaoPagina(rel, QStringLiteral("btRelFuncionario1"), QStringLiteral("Secretárias"), 264, 8,
                                  figuras::Secretarias());
  btRelFuncionario1->hide();
  // In the place of the hidden one.
  btRelDocsVencer = botaoPagina(rel, QStringLiteral("btRelDocsVencer"), QStringLiteral("Documentos a Vencer"), 264, 8,
                                figuras::TipoDoc());
  btRelDocsVencer->setToolTip(QStringLiteral("Documentos arquivados que vencem em breve ou já venceram"));
  // The longest caption of the page: a size of the narrow face at which it fits the button.
  for (QFont f = btRelDocsVencer->font(); btRelDocsVencer->sizeHint().width() > btRelDocsVencer->width() && f.pixelSize() > 8;) {
    // Each pass takes one pixel off and measures the button's wanted width again. The loop ends at
    // 8 pixels even when the caption is still wider than the button, so it cannot run on.
    f.setPixelSize(f.pixelSize() - 1);
    btRelDocsVencer->setFont(f);
  }

  btSolicitarSuporte = botaoPagina(ScrollBoxServico->conteudo(), QStringLiteral("btSolicitarSuporte"),
                                   QStringLiteral("Solicitar Suporte"), 16, 16, figuras::Suporte());
  btAuditoria = botaoPagina(ScrollBoxServico->conteudo(), QStringLiteral("btAuditoria"), QStringLiteral("Auditoria"), 144,
                            16, figuras::Auditoria());
  btAuditoria->setToolTip(QStringLiteral("Quem leu e quem alterou os dados dos servidores"));

  // Status strip: its picture covers the strip's own caption.
  PanelInferior = new QLabel(QStringLiteral("Orvane Inteligência Hospitalar"), centro);
  PanelInferior->setObjectName(QStringLiteral("PanelInferior"));
  PanelInferior->setGeometry(0, Altura - 40, Largura, 40);
  PanelInferior->setAlignment(Qt::AlignCenter);
  // Siblings created later are stacked above earlier ones. The picture is therefore made first: it
  // hides the strip's caption, which its parent paints, while the labels added after it stay
  // visible.
  auto* figuraInferior = new QLabel(PanelInferior);
  figuraInferior->setGeometry(0, 0, Largura, 40);
  figuraInferior->setPixmap(figuras::FundoInferior(figuraInferior->size()));
  figuraInferior->setScaledContents(true);
  lbSemana = rotulo(PanelInferior, QStringLiteral("lbSemana"), QString(), QRect(6, 2, 435, 17), ui::kMaroon,
                    ui::arialNarrowFont(13));
  PLetreiro = new QFrame(PanelInferior);
  PLetreiro->setObjectName(QStringLiteral("PLetreiro"));
  // From y 21 with a height of 50 the panel runs to 71 in a strip of 40, so its lower part is
  // clipped.
  PLetreiro->setGeometry(7, 21, 722, 50);
  ui::fillBackground(PLetreiro, ui::kBandGreen);
  lbLetriro = rotulo(PLetreiro, QStringLiteral("lbLetriro"), QString(), QRect(PLetreiro->width(), 0, 10, 14),
                     Qt::white, ui::arialFont(11));
  {
    // The panel reaches below the window's edge: the text sits in the part of it that shows.
    const int visivel = PanelInferior->height() - PLetreiro->y();
    // The strip is 40 high and the panel starts at 21, so 19 pixels show; a font 13 high is placed
    // at (19 - 13) / 2 = 3. A face taller than the visible part is held at 0 instead of starting
    // above the panel.
    const int altura = lbLetriro->fontMetrics().height();
    lbLetriro->setGeometry(PLetreiro->width(), std::max(0, (visivel - altura) / 2), 10, altura);
  }
  Image3 = new QLabel(PanelInferior);
  Image3->setObjectName(QStringLiteral("Image3"));
  Image3->setGeometry(752, 5, 30, 30);
  Image3->setPixmap(figuras::Rede(Image3->size()));
  lbRede = rotulo(PanelInferior, QStringLiteral("lbRede"), QStringLiteral("Rede"), QRect(788, 5, 40, 15), Qt::black,
                  ui::arialFont(12));
  lbIP = rotulo(PanelInferior, QStringLiteral("lbIP"), QString(), QRect(789, 20, 115, 15), ui::kMaroon,
                ui::arialNarrowFont(12));
  lbData = rotulo(PanelInferior, QStringLiteral("lbData"), QString(), QRect(840, 5, 65, 15), ui::kMaroon,
                  ui::arialNarrowFont(13));
  // Starts at 445, right of the date text, which ends at 6 + 435 = 441. It stays hidden until
  // AtualizarVencimentos finds something to count.
  lbVencimentos = rotulo(PanelInferior, QStringLiteral("lbVencimentos"), QString(), QRect(445, 2, 300, 17), ui::kMaroon,
                         ui::arialNarrowFont(13));
  lbVencimentos->setCursor(Qt::PointingHandCursor);
  lbVencimentos->setToolTip(QStringLiteral("Abrir Documentos a Vencer"));
  // A QLabel has no clicked signal, so the click is picked up in eventFilter.
  lbVencimentos->installEventFilter(this);
  lbVencimentos->hide();

  // The clock ticks once a second from the end of the constructor; the ticker waits for FormShow,
  // which sets its text and measures it first.
  TimerHora.setInterval(1000);
  TimerLetreiro.setInterval(600);

  // System menu.
  PMenu = new QMenu(this);
  PMenu->setObjectName(QStringLiteral("PMenu"));
  // The menu owns the actions it creates; the object name lets an entry be found by name.
  const auto entrada = [this](const QString& nome, QStyle::StandardPixmap figura, const QString& texto) {
    QAction* a = PMenu->addAction(style()->standardIcon(figura), texto);
    a->setObjectName(nome);
    return a;
  };
  btMenuTrocarUser = entrada(QStringLiteral("btMenuTrocarUser"), QStyle::SP_BrowserReload, QStringLiteral("Trocar Usuário"));
  btUsuarioOnline =
      entrada(QStringLiteral("btUsuarioOnline"), QStyle::SP_FileDialogContentsView, QStringLiteral("Usuários Online"));
  PMenu->addSeparator();
  btMForcarAtu =
      entrada(QStringLiteral("btMForcarAtu"), QStyle::SP_ArrowDown, QStringLiteral("Forçar Novo Atualização"));
  MenuItem6 = entrada(QStringLiteral("MenuItem6"), QStyle::SP_ArrowBack, QStringLiteral("Desfazer Ultima Atualização"));
  PMenu->addSeparator();
  MenuItem8 = entrada(QStringLiteral("MenuItem8"), QStyle::SP_DialogOpenButton, QStringLiteral("Importar Dados"));
  MenuItem11 = entrada(QStringLiteral("MenuItem11"), QStyle::SP_DialogSaveButton, QStringLiteral("Exportar Dados"));
  PMenu->addSeparator();
  MenuItem1 = entrada(QStringLiteral("MenuItem1"), QStyle::SP_FileDialogDetailedView,
                      QStringLiteral("Configurar Servidor de Email"));
  MenuItem9 =
      entrada(QStringLiteral("MenuItem9"), QStyle::SP_MessageBoxQuestion, QStringLiteral("Solicitar Suporte Remoto"));
  PMenu->addSeparator();
  MenuItem4 = entrada(QStringLiteral("MenuItem4"), QStyle::SP_TitleBarMinButton, QStringLiteral("Minimizar Sistema"));
  MenuItem2 = entrada(QStringLiteral("MenuItem2"), QStyle::SP_DialogCloseButton, QStringLiteral("Sair do Sistema"));
  // Entries that do nothing yet are shown, greyed, so that nobody picks them in vain.
  for (QAction* a : {btUsuarioOnline, btMForcarAtu, MenuItem8, MenuItem11, MenuItem1}) a->setEnabled(false);

  // Takes the handler as a member pointer, so each button needs one line and passes through the
  // same guard. Passing this as context drops the connection when the window is destroyed.
  const auto ligar = [this](QToolButton* b, void (Tfrmprincipal::*handler)()) {
    connect(b, &QToolButton::clicked, this, ui::guard([this, handler] { (this->*handler)(); }));
  };
  ligar(btCadastro, &Tfrmprincipal::btCadastroClick);
  ligar(btRelatorio, &Tfrmprincipal::btRelatorioClick);
  ligar(btMenu, &Tfrmprincipal::btMenuClick);
  ligar(btTrocarUsuario, &Tfrmprincipal::btTrocarUsuarioClick);
  ligar(btCadFunc, &Tfrmprincipal::btCadFuncClick);
  ligar(btCadEmpresa, &Tfrmprincipal::btCadEmpresaClick);
  ligar(btCadSetor, &Tfrmprincipal::btCadSetorClick);
  ligar(btCadCargo, &Tfrmprincipal::btCadCargoClick);
  ligar(btTipoDoc, &Tfrmprincipal::btTipoDocClick);
  ligar(btRelPacientes1, &Tfrmprincipal::btRelPacientes1Click);
  ligar(btRelAniversariantes, &Tfrmprincipal::btRelAniversariantesClick);
  ligar(btRelDocsVencer, &Tfrmprincipal::btRelDocsVencerClick);
  ligar(btSolicitarSuporte, &Tfrmprincipal::btSolicitarSuporteClick);
  ligar(btAuditoria, &Tfrmprincipal::btAuditoriaClick);
  // This section opens when the pointer enters it, not on a click, so it is watched by the event
  // filter instead of being connected through ligar.
  btServicos->installEventFilter(this);

  const auto ligarMenu = [this](QAction* a, void (Tfrmprincipal::*handler)()) {
    connect(a, &QAction::triggered, this, ui::guard([this, handler] { (this->*handler)(); }));
  };
  ligarMenu(btMenuTrocarUser, &Tfrmprincipal::btTrocarUsuarioClick);
  ligarMenu(MenuItem6, &Tfrmprincipal::MenuItem6Click);
  ligarMenu(MenuItem9, &Tfrmprincipal::btSolicitarSuporteClick);
  ligarMenu(MenuItem4, &Tfrmprincipal::MenuItem4Click);
  ligarMenu(MenuItem2, &Tfrmprincipal::MenuItem2Click);

  // Connected after the three pages were added: the first one becoming current during construction
  // does not run PaginaMostrada, and FormShow makes up for it.
  connect(Page, &QStackedWidget::currentChanged, this, ui::guard([this] { PaginaMostrada(Page->currentIndex()); }));
  connect(&TimerHora, &QTimer::timeout, this, ui::guard([this] { TimerHoraTimer(); }));
  connect(&TimerLetreiro, &QTimer::timeout, this, ui::guard([this] { TimerLetreiroTimer(); }));
  // The result is carried out in a local that starts as false, so the key counts as unconsumed
  // unless FormKeyDown has returned something else.
  ui::installKeyPreview(this, [this](QKeyEvent* k) {
    bool consumida = false;
    ui::guarded([&] { consumida = FormKeyDown(k); });
    return consumida;
  });

  TimerHora.start();
  ui::centerOnScreen(this);
}

Tfrmprincipal::~Tfrmprincipal() {
  // Cleared only while it still points here: if another main window has registered itself
  // meanwhile, its pointer is left alone.
  if (frmprincipal == this) frmprincipal = nullptr;
}

void Tfrmprincipal::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Show events come again, for instance when a minimised window is restored, and the start-up
  // work must run once. The flag is set before FormShow so that a show event arriving during it
  // does not start it a second time.
  if (m_mostrada) return;
  m_mostrada = true;
  ui::guarded([this] { FormShow(); });
}

void Tfrmprincipal::FormShow() {
  // setCurrentWidget sends currentChanged only when the page really changes. If Tabcadastro is
  // already current, its handler has to be called here, or the marker would not be placed.
  if (Page->currentWidget() == Tabcadastro) TabcadastroShow();
  else Page->setCurrentWidget(Tabcadastro);
  lbPosicao->move(lbPosicao->x(), 28);

  lbData->setText(desktop::localTime().toString(QStringLiteral("hh:mm:ss")));
  lbSemana->setText(TextoDataServidor(core::DataServidor));
  AtualizarVencimentos();

  lbLetriro->setText(TextoLetreiro);
  // The label is fitted to its text before the ticker starts, because each step works with the
  // label's width. It begins at the panel's right edge, just out of view.
  lbLetriro->adjustSize();
  lbLetriro->move(PLetreiro->width(), lbLetriro->y());
  TimerLetreiro.start();

  // The day's birthdays, once, before the user works in the window.
  QTimer::singleShot(0, this, ui::guard([this] { AniversariantesDoDia(); }));
}

// Shows nothing when the screen finds no birthday for the day. Otherwise it opens on page 1,
// whereas the report button opens the same screen on page 0.
void Tfrmprincipal::AniversariantesDoDia() {
  reports::TfrmAniversariantes aniversariantes(this);
  if (!aniversariantes.AniversariantesDoDia()) return;
  aniversariantes.setPaginaAtiva(1);
  desktop::execModal(aniversariantes);
}

void Tfrmprincipal::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // The event comes both when the window gains and when it loses activation; isActiveWindow keeps
  // the gain.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) ui::guarded([this] { FormActivate(); });
}

// Runs at each activation, so the labels show the current company and user after a return from
// another screen. The title set by the constructor lasts until the first activation.
void Tfrmprincipal::FormActivate() {
  setWindowTitle(QStringLiteral("VELORIN | MENU"));
  AtualizarRotulos();
  lbIP->clear();
  // Back from a screen that may have changed a validity: counted again once a minute at most
  // (the window is activated at every switch between windows), and on a new day.
  const QDateTime agora = desktop::localNow();
  // Until the first show nothing is counted here, as FormShow does its own count. After a count at
  // 10:00:00, an activation at 10:00:40 is skipped and one at 10:01:05 counts again. One at
  // 00:00:10 after a count at 23:59:50 is only 20 seconds later, but the date differs, so it
  // counts.
  if (m_mostrada && (!m_vencimentosContados.isValid() || m_vencimentosContados.date() != agora.date() ||
                     m_vencimentosContados.secsTo(agora) >= 60))
    AtualizarVencimentos();
}

void Tfrmprincipal::AtualizarVencimentos() {
  // A hint, never a question: without the right, or when the server cannot tell, it is not shown.
  m_vencimentosContados = desktop::localNow();
  int n = 0;
  try {
    // The right is asked of DmControle directly because core::Permite tells the user when it
    // refuses, which would interrupt for a mere hint. Both modules must exist before either is
    // used; otherwise n stays 0.
    if (core::DmControle && core::Dmdados && core::DmControle->VerificaAcesso(reports::TelaDocsVencer, core::Acao::Abrir))
      n = reports::ContaDocsVencer(core::Dmdados->DataBase, desktop::localDate());
  } catch (const db::DbError&) {
    // A database error ends here and counts as nothing to show, so it does not disturb activation
    // or the user switch, which both call this.
    n = 0;
  }
  lbVencimentos->setText(n > 0 ? QStringLiteral("%1 documentos vencem em %2 dias").arg(n).arg(reports::DiasDocsVencer)
                               : QString());
  lbVencimentos->setVisible(n > 0);
}

// Called on activation and again after a user switch, where the window may not have been activated
// anew.
void Tfrmprincipal::AtualizarRotulos() {
  lbEmpresa->setText(core::DadosEmpresa.Nome);
  lbUsuario->setText(core::DadosUsuario.Nome);
}

void Tfrmprincipal::closeEvent(QCloseEvent* event) {
  // When termination has already been requested the question is skipped, so an ending program is
  // not held up by a dialog. Escape, the menu's exit entry and the title bar's button all come
  // through here; a refusal leaves the window open.
  if (!desktop::terminationRequested() &&
      !ui::confirm(QStringLiteral("Encerrar Aplicação"), QStringLiteral("Deseja Sair do Sistema?"))) {
    event->ignore();
    return;
  }
  event->accept();
  // Closing the main window ends the program, staff screens still open included.
  desktop::requestTermination();
}

// Watches two widgets and acts in addition to their own handling: the event is passed on to the
// base class whichever branch ran, so hover drawing and the like go on as usual. A click on the
// expiry hint takes the same path as the report button, access check included.
bool Tfrmprincipal::eventFilter(QObject* watched, QEvent* event) {
  if (watched == btServicos && event->type() == QEvent::Enter) ui::guarded([this] { btServicosMouseEnter(); });
  if (watched == lbVencimentos && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
    ui::guarded([this] { btRelDocsVencerClick(); });
  return QMainWindow::eventFilter(watched, event);
}

// Receives keys from the preview installed in the constructor. Escape goes through closeEvent and
// so asks first; Up and Down scroll the current page by 5 pixels whichever control has the focus.
bool Tfrmprincipal::FormKeyDown(QKeyEvent* key) {
  switch (key->key()) {
    case Qt::Key_Escape: close(); break;
    case Qt::Key_F12: btMenuClick(); break;
    case Qt::Key_Down: Rolar(5); break;
    case Qt::Key_Up: Rolar(-5); break;
    default: break;
  }
  return false;  // every key still reaches the focused control
}

void Tfrmprincipal::Rolar(int pixels) {
  // Any page other than the report and service ones falls back to the registry's scroll box, so
  // area is never null.
  TScrollBox* area = Page->currentWidget() == TabRelatorio ? ScrollBoxRel
                     : Page->currentWidget() == TabServico ? ScrollBoxServico
                                                          : ScrollBoxCad;
  QScrollBar* barra = area->verticalScrollBar();
  barra->setValue(barra->value() + pixels);  // the bar keeps it within 0..999
}

// Compares page pointers instead of index numbers, so the order in which the pages are added can
// change freely. An index without a page gives a null pointer and matches none.
void Tfrmprincipal::PaginaMostrada(int indice) {
  QWidget* p = Page->widget(indice);
  if (p == Tabcadastro) TabcadastroShow();
  else if (p == TabRelatorio) TabRelatorioShow();
  else if (p == TabServico) TabServicoShow();
}

// These three place the marker for their page: only x changes, and y is kept from the label. The
// values are tied to the section buttons' left edges of 0, 168 and 700, so moving a button means
// changing its value here too.
void Tfrmprincipal::TabcadastroShow() { lbPosicao->move(80, lbPosicao->y()); }
void Tfrmprincipal::TabRelatorioShow() { lbPosicao->move(230, lbPosicao->y()); }
void Tfrmprincipal::TabServicoShow() { lbPosicao->move(781, lbPosicao->y()); }

void Tfrmprincipal::AtivarPagina(QWidget* pagina) { Page->setCurrentWidget(pagina); }

void Tfrmprincipal::btCadastroClick() { AtivarPagina(Tabcadastro); }

void Tfrmprincipal::btRelatorioClick() {
  lbPosicao->move(223, lbPosicao->y());
  AtivarPagina(TabRelatorio);
}

void Tfrmprincipal::btServicosMouseEnter() { AtivarPagina(TabServico); }

// popup returns at once, without waiting for a choice. The menu opens at the mouse pointer, also
// when F12 called it.
void Tfrmprincipal::btMenuClick() { PMenu->popup(QCursor::pos()); }

void Tfrmprincipal::TimerHoraTimer() { lbData->setText(desktop::localTime().toString(QStringLiteral("hh:mm:ss"))); }

void Tfrmprincipal::TimerLetreiroTimer() {
  // Without text there is nothing to move. Otherwise PassoLetreiro works out the next x from the
  // present one, the two widths and the number of characters; y is kept.
  if (lbLetriro->text().isEmpty()) return;
  lbLetriro->move(PassoLetreiro(lbLetriro->x(), lbLetriro->width(), PLetreiro->width(),
                                static_cast<int>(lbLetriro->text().size())),
                  lbLetriro->y());
}

void Tfrmprincipal::btCadFuncClick() {
  // The right is checked before anything is built; a refusal is reported by Permite itself, so the
  // handler just returns. The registry handlers below follow the same pattern.
  if (!core::Permite(QStringLiteral("frmServidor"), core::Acao::Abrir)) return;
  // The staff record screen: a new one per click, beside the main window, freed when closed.
  if (!FabricaServidor) return;
  QWidget* tela = FabricaServidor();
  // The factory may return no screen, and nothing is shown then. The window keeps no pointer to
  // the one it opens.
  if (!tela) return;
  tela->setAttribute(Qt::WA_DeleteOnClose);
  tela->show();
}

void Tfrmprincipal::btCadEmpresaClick() {
  if (core::Permite(QStringLiteral("frmsecretaria"), core::Acao::Abrir)) registries::AbrirCadSecretaria();
}

void Tfrmprincipal::btCadSetorClick() {
  if (core::Permite(QStringLiteral("frmSetor"), core::Acao::Abrir)) registries::AbrirCadSetor();
}

void Tfrmprincipal::btCadCargoClick() {
  if (core::Permite(QStringLiteral("frmCargo"), core::Acao::Abrir)) registries::AbrirCadCargo();
}

void Tfrmprincipal::btTipoDocClick() {
  if (core::Permite(QStringLiteral("frmtipodoc"), core::Acao::Abrir)) registries::AbrirCadTipoDoc(false);
}

void Tfrmprincipal::btRelPacientes1Click() {
  // The screen lives on the stack for as long as execModal runs and is destroyed when the handler
  // returns, before its parent.
  reports::TfrmRelServidor relatorio(this);
  desktop::execModal(relatorio);
}

void Tfrmprincipal::btRelAniversariantesClick() {
  reports::TfrmAniversariantes aniversariantes(this);
  aniversariantes.setPaginaAtiva(0);
  desktop::execModal(aniversariantes);
}

void Tfrmprincipal::btAuditoriaClick() {
  if (!core::Permite(auditoria::TelaAuditoria, core::Acao::Abrir)) return;
  auditoria::TfrmAuditoria trilha(this);
  desktop::execModal(trilha);
}

void Tfrmprincipal::btRelDocsVencerClick() {
  if (!core::Permite(reports::TelaDocsVencer, core::Acao::Abrir)) return;
  {
    // The inner block destroys the screen before the count below runs.
    reports::TfrmDocsVencer documentos(this);
    desktop::execModal(documentos);
  }
  // Counted at once, without the one-minute wait of FormActivate, because the user may just have
  // changed a validity in that screen.
  AtualizarVencimentos();
}

void Tfrmprincipal::btTrocarUsuarioClick() {
  // The screens open beside the main window (staff records) close before the login shows.
  QList<QPointer<QWidget>> abertas;
  const QWidgetList janelas = QApplication::topLevelWidgets();
  for (QWidget* w : janelas) {
    const Qt::WindowType tipo = w->windowType();
    // Visible windows and dialogs are taken, this one excepted; popups and tool tips have other
    // window types and are passed over.
    if (w != this && w->isVisible() && (tipo == Qt::Window || tipo == Qt::Dialog)) abertas.append(w);
  }
  for (const QPointer<QWidget>& w : abertas)
    if (w) w->close();
  // The labels and the expiry hint are refreshed after this call because name and rights may now
  // be another user's.
  core::Dmdados->TrocarUsuario();
  AtualizarRotulos();
  AtualizarVencimentos();
}

void Tfrmprincipal::MenuItem6Click() {
  const QString nome = QFileInfo(Locais.executavel).fileName();
  // The recovery copy has the executable's own file name, in the folder PastaRecuperacao under the
  // program folder. An executable app.exe is looked for as <program
  // folder>/<PastaRecuperacao>/app.exe; without such a file the user is told and nothing else
  // happens.
  const QString recuperacao = Locais.pastaPrograma + QLatin1Char('/') + PastaRecuperacao + QLatin1Char('/') + nome;
  if (!QFileInfo(recuperacao).isFile()) {
    ui::information(QStringLiteral("Não Existe Arquivo de Recuperação!"));
    return;
  }
  if (!ui::confirm(QStringLiteral("Atenção"),
                   QStringLiteral("Você deseja desfazer a atualização, O sistema vai se fecha e abrir novamente com "
                                  "versão anterior ?")))
    return;
  const desktop::Interpreter interpretador = desktop::localInterpreter();
  // The file's name and its text both depend on the interpreter, so both are made from the same
  // value.
  const QString arquivo = Locais.pastaAtual + QLatin1Char('/') + NomeArquivoDesfazer(interpretador);
  // The text is passed as a function, so it is built inside RodarArquivoComandos, where a refused
  // path is caught.
  RodarArquivoComandos(arquivo, Locais.pastaAtual, [&] {
    return desktop::undoUpdateScript(
        {Locais.processo, Locais.pastaPrograma, Locais.executavel, PastaRecuperacao, arquivo}, interpretador);
  });
}

// Builds the text, writes the file and starts it, in that order. texto is called inside the try,
// so when it throws UnsafePathError the user gets a notice and no file is written. A file that
// cannot be started is reported by its path and stays on disk.
void Tfrmprincipal::RodarArquivoComandos(const QString& arquivo, const QString& pastaTrabalho,
                                         const std::function<QString()>& texto) {
  QString conteudo;
  try {
    conteudo = texto();
  } catch (const desktop::UnsafePathError& e) {
    ui::notice(TextoCaminhoInseguro(e));
    return;
  }
  desktop::writeCommandFile(arquivo, conteudo);
  if (!desktop::startCommandFile(arquivo, pastaTrabalho, desktop::localInterpreter()))
    ui::showError(
        QStringLiteral("Não foi possível iniciar o arquivo de comandos %1.").arg(QDir::toNativeSeparators(arquivo)));
}

// Returns true only when a file with the configured digest stands under the program's name.
// Address and digest are checked before any transfer, and each failure shows its own notice and
// returns false.
bool Tfrmprincipal::BaixarSuporte(const QString& programa, const QString& endereco, const QString& resumoTexto,
                                  qint64 tamanhoMaximo) {
  const QUrl url(endereco.trimmed(), QUrl::StrictMode);
  if (!url.isValid() || url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 || url.host().isEmpty()) {
    ui::notice(kEnderecoHttps);
    return false;
  }
  const QString resumo = ResumoConfigurado(resumoTexto);
  // With no usable digest in the configuration there would be nothing to compare the file with, so
  // nothing is fetched.
  if (resumo.isEmpty()) {
    ui::notice(kSemResumo);
    return false;
  }
  // Fetched beside the program and moved into place only once its digest is the expected one.
  const QString parcial = programa + QStringLiteral(".download");
  // Removes what an interrupted earlier download may have left under this name.
  QFile::remove(parcial);
  if (!core::DmControle->BaixaArquivo(url.toString(QUrl::FullyEncoded), parcial, tamanhoMaximo)) {
    ui::notice(kFalhaDownload);
    return false;
  }
  if (ResumoSha256(parcial) != resumo) {
    QFile::remove(parcial);
    ui::notice(kBaixadoNaoConfere);
    return false;
  }
  // QFile::rename does not overwrite, so this needs the program to be absent; the caller offers
  // the download only in that case. The partial file is removed when the move fails.
  if (!QFile::rename(parcial, programa)) {
    QFile::remove(parcial);
    ui::notice(kFalhaDownload);
    return false;
  }
  // A downloaded file does not come with execute permission on systems that use it, so it is added
  // to the permissions the file already has.
  QFile::setPermissions(programa, QFile::permissions(programa) | QFile::ExeOwner | QFile::ExeUser);
  ui::notice(QStringLiteral("Download Concluído Sucesso."));
  return true;
}

// Offers the download if the program is missing, asks before opening it, checks its digest and
// starts it through a command file. The configuration is read at each click, so an edited
// Velorin.ini takes effect without a restart.
void Tfrmprincipal::btSolicitarSuporteClick() {
  const core::ConfVelorin configuracao = core::ConfVelorin::ler(Locais.arquivoConfiguracao);
  const QString programa = Locais.pastaPrograma + QLatin1Char('/') + NomeProgramaSuporte;
  if (!QFileInfo::exists(programa) &&
      ui::confirm(kSuporteRemoto, QStringLiteral("Não foi encontrado o programa em sua maquina, Deseja Baixar?")))
    BaixarSuporte(programa, configuracao.SuporteEndereco, configuracao.SuporteSha256,
                  configuracao.SuporteTamanhoMaximo);
  // Covers both a declined and a failed download: what counts is whether the program is there now,
  // so BaixarSuporte's result is not needed.
  if (!QFileInfo::exists(programa)) return;
  if (!ui::confirm(kSuporteRemoto, QStringLiteral("Você tem Certeza? Após abrir o progama de suporte remoto ligue para ") +
                                       configuracao.SuporteTelefone + QStringLiteral(" e Informe Sua Id.")))
    return;
  // Looked up again because the question may have stood open for a long time and the file may have
  // gone meanwhile.
  if (!QFileInfo::exists(programa)) return;
  const QString resumo = ResumoConfigurado(configuracao.SuporteSha256);
  if (resumo.isEmpty()) {
    ui::notice(kSemResumo);
    return;
  }
  // The digest is compared at every start, not just after a download, so a program that was
  // already in the folder, or has changed since, is held to the configured value too.
  if (ResumoSha256(programa) != resumo) {
    ui::notice(kProgramaNaoConfere);
    return;
  }
  const desktop::Interpreter interpretador = desktop::localInterpreter();
  const QString arquivo = Locais.pastaPrograma + QLatin1Char('/') + NomeArquivoSuporte(interpretador);
  RodarArquivoComandos(arquivo, Locais.pastaPrograma,
                       [&] { return desktop::startProgramScript(programa, arquivo, interpretador); });
}

// Minimises each visible window and dialog of the program, this one included, so that no staff
// screen stays behind on the desktop. Other window types, such as popups, are left out.
void Tfrmprincipal::MenuItem4Click() {
  const QWidgetList janelas = QApplication::topLevelWidgets();
  for (QWidget* w : janelas) {
    const Qt::WindowType tipo = w->windowType();
    if (w->isVisible() && (tipo == Qt::Window || tipo == Qt::Dialog)) w->showMinimized();
  }
}

// Goes through closeEvent, so the user is asked before the program ends.
void Tfrmprincipal::MenuItem2Click() { close(); }

}  // namespace velorin::shell
