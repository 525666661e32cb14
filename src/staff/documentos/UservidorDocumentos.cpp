/*
 * Lists the filed documents of the current servant and attaches, opens, prints, exports, re-dates
 * and deletes them. Two datasets on one session share the work: sqlcondoc keeps the list and its
 * current row, while sqlDocumentos holds the one document being read or stored. The reading
 * commands go through LeSelecionado, then GravaArquivo, then RegistraDocumento, and that order
 * matters because the later steps rely on m_documentoLido and on the open document. Validity days
 * live outside the list, in m_validades, which ListaDocumentos refills whenever it reads the list
 * again.
 */
#include "staff/documentos/UservidorDocumentos.h"

#include "core/UdmControle.h"
#include "core/trilha.h"
#include "platform/db/dataset.h"
#include "platform/db/session.h"
#include "platform/desktop/clock.h"
#include "platform/desktop/fileactions.h"
#include "platform/desktop/termination.h"
#include "platform/files/wholefile.h"
#include "platform/files/workfile.h"
#include "platform/ui/datasetmodel.h"
#include "platform/ui/datebox.h"
#include "platform/ui/guard.h"
#include "platform/ui/plaintext.h"
#include "platform/ui/progressdialog.h"
#include "platform/ui/prompts.h"
#include "platform/ui/window.h"
#include "registries/utipodoc.h"
#include "staff/UservidorDados.h"
#include "staff/UservidorDadosRegras.h"
#include "staff/documentos/UservidorDocumentosRegras.h"

#include <QAction>
#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <optional>

namespace velorin::staff {

namespace {

const QString kSalvo = QStringLiteral("Documento Salvo com sucesso..");
const QString kAnexar = QStringLiteral("Anexar um documento");
const QString kNenhumSelecionado = QStringLiteral("Selecione um documento da lista.");
const QString kNaoExiste = QStringLiteral("O documento não existe mais: foi excluído por outro usuário.");
const QString kNaoAbriu = QStringLiteral("Não foi possível abrir o documento: ");
const QString kNaoImprimiu = QStringLiteral("Não foi possível imprimir o documento: ");
const QString kFiltroDocumento = QStringLiteral("Files | *.pdf;*.pdf");
const QString kFiltroExportacao = QStringLiteral("Aquivos|*.pdf");
const QString kValidade = QStringLiteral("Validade");
const QString kFormatoData = QStringLiteral("dd/MM/yyyy");

constexpr int kLimiteBusca = 40;
constexpr int kLimiteLocal = 20;  // aisle, folder, shelf

// The magnifier of the search box's button.
QIcon iconeLupa() {
  QPixmap px(16, 16);
  px.fill(Qt::transparent);
  QPainter p(&px);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(ui::kNavy, 2));
  p.drawEllipse(QRectF(2, 2, 8, 8));
  p.setPen(QPen(ui::kNavy, 3, Qt::SolidLine, Qt::RoundCap));
  // The handle starts at the rim: the circle is centred on (6, 6) with radius 4 and a pen 2 wide,
  // so along the diagonal its outer edge lies near 9.5.
  p.drawLine(QPointF(9.5, 9.5), QPointF(14, 14));
  return QIcon(px);
}

// A colour swatch of the legend line.
QLabel* amostra(QWidget* parent, const QColor& cor) {
  QPixmap px(12, 12);
  px.fill(cor);
  auto* l = new QLabel(parent);
  l->setPixmap(px);
  return l;
}

}  // namespace

// The dialog knows nothing of the database: it edits a day and passes it to `grava`, which the
// caller supplies. An empty box reaches `grava` as an invalid QDate, meaning no validity.
TfrmValidade::TfrmValidade(const QDate& validade, std::function<void(const QDate&)> grava, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("frmValidade"));
  setWindowTitle(QStringLiteral("Alterar Validade"));
  auto* lbValidade = new QLabel(kValidade, this);
  EditValidade = new ui::DateBox(this);
  EditValidade->setObjectName(QStringLiteral("EditValidade"));
  EditValidade->setDate(validade);
  EditValidade->setToolTip(QStringLiteral("Vazia: o documento não vence"));
  lbValidade->setBuddy(EditValidade);
  auto* botoes = new QDialogButtonBox(this);
  btSalvar = botoes->addButton(QStringLiteral("Salvar"), QDialogButtonBox::AcceptRole);
  btSalvar->setObjectName(QStringLiteral("btSalvar"));
  btCancelar = botoes->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
  btCancelar->setObjectName(QStringLiteral("btCancelar"));
  btSalvar->setDefault(true);
  auto* coluna = new QVBoxLayout(this);
  coluna->addWidget(lbValidade);
  coluna->addWidget(EditValidade);
  coluna->addWidget(botoes);
  // accept() comes after grava, so an exception thrown while storing skips it and the dialog does
  // not close.
  connect(botoes, &QDialogButtonBox::accepted, this, ui::guard([this, grava = std::move(grava)] {
            grava(EditValidade->date());
            accept();
          }));
  connect(botoes, &QDialogButtonBox::rejected, this, &QDialog::reject);
  EditValidade->setFocus();
}

TPaginaDocs::TPaginaDocs(TServidorDados& dados, QWidget* parent) : QWidget(parent), m_dados(dados) {
  setObjectName(QStringLiteral("TabDocs"));
  // Both datasets use the session of the servants' dataset, so the page needs sqlServidores to
  // exist already when it is built.
  db::Session& sessao = dados.sqlServidores->session();
  sqlcondoc = new db::Dataset(sessao, this);
  sqlDocumentos = new db::Dataset(sessao, this);

  lbTitulo = new QLabel(QStringLiteral("Lista de Documentos"), this);
  lbTitulo->setObjectName(QStringLiteral("lbTitulo"));
  lbTitulo->setAlignment(Qt::AlignCenter);
  lbTitulo->setFixedHeight(28);
  lbTitulo->setFont(ui::arialFont(15));
  lbTitulo->setAutoFillBackground(true);
  ui::fillBackground(lbTitulo, ui::kPaleYellow);
  ui::setColour(lbTitulo, QPalette::WindowText, ui::kNavy);
  // Whose documents these are, at the right end of the header line; a long name is cut with "…"
  // and shown whole as the tooltip.
  lbServidor = new QLabel(lbTitulo);
  lbServidor->setObjectName(QStringLiteral("lbServidor"));
  lbServidor->setFont(ui::arialFont(12));
  ui::setColour(lbServidor, QPalette::WindowText, ui::kNavy);
  lbServidor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // The label sits inside lbTitulo without a layout, and MostraServidor gives it its geometry. The
  // Ignored policy keeps a long name from asking for width.
  lbServidor->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

  auto* lbPesquisar = new QLabel(QStringLiteral("Pesquisar"), this);
  lbPesquisar->setFont(ui::arialFont(12));
  btEditNome = new QLineEdit(this);
  btEditNome->setObjectName(QStringLiteral("btEditNome"));
  btEditNome->setMaxLength(kLimiteBusca);
  ui::keepPlainText(btEditNome);
  btEditNome->setFixedWidth(330);
  acPesquisar = btEditNome->addAction(iconeLupa(), QLineEdit::TrailingPosition);
  acPesquisar->setToolTip(QStringLiteral("Pesquisar"));
  lbPesquisar->setBuddy(btEditNome);
  btNovoDoc = new QPushButton(style()->standardIcon(QStyle::SP_FileIcon), QStringLiteral("Novo"), this);
  btNovoDoc->setObjectName(QStringLiteral("btNovoDoc"));
  btNovoDoc->setToolTip(kAnexar);
  // Inside a dialog a push button is auto-default unless told otherwise, and Enter in the search
  // box would then press it besides running the search.
  btNovoDoc->setAutoDefault(false);
  auto* busca = new QHBoxLayout;
  busca->setSpacing(6);
  busca->addWidget(lbPesquisar);
  busca->addWidget(btEditNome);
  busca->addSpacing(12);
  busca->addWidget(btNovoDoc);
  busca->addStretch();

  // The columns take their text from sqlcondoc by field name, except "validade", whose value comes
  // from ValidadeDaLinha and whose cell is painted by DesenhaValidade. A change to how validity is
  // looked up belongs in ValidadeDaLinha, which serves both.
  DBGrid2 = new ui::DatasetGrid(*sqlcondoc,
                                {{.field = QStringLiteral("idgeral"), .title = QStringLiteral("Cód."), .width = 60},
                                 {.field = QStringLiteral("nome"), .title = QStringLiteral("Nome"), .width = 320},
                                 {.field = QStringLiteral("n_corredor"), .title = QStringLiteral("Nº Corredor"), .width = 80},
                                 {.field = QStringLiteral("n_pasta"), .title = QStringLiteral("Nº Pasta"), .width = 80},
                                 {.field = QStringLiteral("n_prateleira"), .title = QStringLiteral("Nº Prateleira"), .width = 80},
                                 {.field = QStringLiteral("data"), .title = QStringLiteral("Data"), .width = 80},
                                 // Read beside the list (the list's own statement has no validity).
                                 {.field = QStringLiteral("validade"),
                                  .title = kValidade,
                                  .width = 80,
                                  .format = ui::ValueFormat::Date,
                                  .draw = [this](QPainter& p, const QRect& area, const QString&) { DesenhaValidade(p, area); },
                                  .value = [this](int linha) { return ValidadeDaLinha(linha); }},
                                 {.field = QStringLiteral("ext"), .title = QStringLiteral("Tipo"), .width = 40}},
                                this);
  DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
  DBGrid2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // With this policy Qt emits customContextMenuRequested instead of handling the menu itself; the
  // connection further down opens PopupDocs from it.
  DBGrid2->setContextMenuPolicy(Qt::CustomContextMenu);

  PopupDocs = new QMenu(this);
  PopupDocs->setObjectName(QStringLiteral("PopupDocs"));
  mnVisualizar = PopupDocs->addAction(QStringLiteral("Visualizar Via Windows"));
  mnExportar = PopupDocs->addAction(QStringLiteral("Exportar Documento"));
  PopupDocs->addSeparator();
  mnImprimir = PopupDocs->addAction(QStringLiteral("Imprimir Documento"));
  PopupDocs->addSeparator();
  mnAlterarValidade = PopupDocs->addAction(QStringLiteral("Alterar Validade"));
  mnExcluir = PopupDocs->addAction(QStringLiteral("Excluir Documento"));
  PopupDocs->addSeparator();
  mnExportarLista = DBGrid2->enableExport(QStringLiteral("Documentos"),
                                          [] { return core::Permite(TelaServidor, core::Acao::Relatorio); });
  PopupDocs->addAction(mnExportarLista);
  // An export of the list leaves a trace with the servant's code and the number of rows, counted
  // from the dataset the grid passes in; a closed dataset counts as 0.
  DBGrid2->setExportRecorder([this](const db::Dataset& linhas) {
    core::RegistraLeitura(core::Leitura::RelatorioExportado,
                          {.servidor = m_dados.Codigo(),
                           .detalhes = {{QStringLiteral("lista"), QStringLiteral("Documentos")},
                                        {QStringLiteral("linhas"), linhas.isOpen() ? linhas.rowCount() : 0}}});
  });

  auto* legenda = new QHBoxLayout;
  legenda->setSpacing(4);
  legenda->addWidget(amostra(this, CorVencido));
  lbLegenda = new QLabel(QStringLiteral("Vencido"), this);
  lbLegenda->setObjectName(QStringLiteral("lbLegenda"));
  legenda->addWidget(lbLegenda);
  legenda->addSpacing(12);
  legenda->addWidget(amostra(this, CorAVencer));
  // The number of days comes from DiasAvisoValidade, so the legend's text follows that constant
  // when it changes.
  auto* lbAVencer = new QLabel(QStringLiteral("Vence em até %1 dias").arg(DiasAvisoValidade), this);
  lbAVencer->setObjectName(QStringLiteral("lbLegendaAVencer"));
  legenda->addWidget(lbAVencer);
  legenda->addStretch();

  auto* coluna = new QVBoxLayout(this);
  coluna->setContentsMargins(6, 6, 6, 6);
  coluna->setSpacing(6);
  coluna->addWidget(lbTitulo);
  coluna->addLayout(busca);
  coluna->addWidget(DBGrid2, 1);
  coluna->addLayout(legenda);

  // This must run before the connections below, since it creates btFecharPanel and btAnexar. The
  // panel is a child of the page but is left out of its layout, so it can float over the grid.
  PanelAdDocs = CriaPainelNovo();

  connect(acPesquisar, &QAction::triggered, this, ui::guard([this] { btPesquisarClick(); }));
  connect(btEditNome, &QLineEdit::returnPressed, this, ui::guard([this] { btPesquisarClick(); }));
  connect(btNovoDoc, &QPushButton::clicked, this, ui::guard([this] { btNovoDocClick(); }));
  connect(btFecharPanel, &QToolButton::clicked, this, ui::guard([this] { btFecharPanelClick(); }));
  connect(btAnexar, &QPushButton::clicked, this, ui::guard([this] { btAnexarClick(); }));
  // For a scroll area the requested position is in viewport coordinates, so it is mapped from the
  // viewport; mapping from the grid itself would shift the menu by the header and the frame.
  connect(DBGrid2, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { PopupDocs->popup(DBGrid2->viewport()->mapToGlobal(p)); });
  connect(mnVisualizar, &QAction::triggered, this, ui::guard([this] { VisualizarViaWindowsClick(); }));
  connect(mnExportar, &QAction::triggered, this, ui::guard([this] { ExportarDocumentoClick(); }));
  connect(mnImprimir, &QAction::triggered, this, ui::guard([this] { ImprimirDocumentoClick(); }));
  connect(mnAlterarValidade, &QAction::triggered, this, ui::guard([this] { AlterarValidadeClick(); }));
  connect(mnExcluir, &QAction::triggered, this, ui::guard([this] { ExcluirDocumentoClick(); }));
}

// The widgets, actions and datasets are deleted by Qt's parent and child ownership, so nothing is
// released by hand.
TPaginaDocs::~TPaginaDocs() = default;

// Builds the "Novo Documento" panel, fills the member pointers of its boxes and buttons, and
// returns it hidden. btNovoDocClick shows it and btFecharPanelClick hides it; the same panel is
// reused, never rebuilt.
QFrame* TPaginaDocs::CriaPainelNovo() {
  auto* painel = new QFrame(this);
  painel->setObjectName(QStringLiteral("PanelAdDocs"));
  painel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  painel->setLineWidth(2);
  painel->setAutoFillBackground(true);
  ui::fillBackground(painel, ui::kPaleYellow);

  auto* barra = new QWidget(painel);
  barra->setFixedHeight(25);
  barra->setAutoFillBackground(true);
  ui::fillBackground(barra, ui::kBandGreen);
  auto* lbNovo = new QLabel(QStringLiteral("Novo Documento"), barra);
  lbNovo->setFont(ui::arialFont(13));
  ui::setColour(lbNovo, QPalette::WindowText, Qt::white);
  btFecharPanel = new QToolButton(barra);
  btFecharPanel->setObjectName(QStringLiteral("btFecharPanel"));
  btFecharPanel->setIcon(QIcon(ui::whiteCross(12)));
  btFecharPanel->setAutoRaise(true);
  // Without focus the cross stays out of the Tab order, and clicking it does not take the focus
  // from a box.
  btFecharPanel->setFocusPolicy(Qt::NoFocus);
  btFecharPanel->setToolTip(QStringLiteral("Fechar"));
  auto* linhaBarra = new QHBoxLayout(barra);
  linhaBarra->setContentsMargins(8, 0, 2, 0);
  linhaBarra->addWidget(lbNovo, 1);
  linhaBarra->addWidget(btFecharPanel);

  auto* campos = new QGridLayout;
  campos->setHorizontalSpacing(10);
  campos->setVerticalSpacing(2);
  // Makes one labelled text box in the given grid column, the label in row 0 and the box in row 1.
  // The buddy link only has effect once both exist, so it is set here.
  const auto caixa = [&](int coluna, const QString& rotulo, const QString& nome) {
    auto* l = new QLabel(rotulo, painel);
    l->setFont(ui::arialFont(12));
    auto* e = new QLineEdit(painel);
    e->setObjectName(nome);
    e->setMaxLength(kLimiteLocal);
    ui::keepPlainText(e);
    e->setMinimumWidth(110);
    l->setBuddy(e);
    campos->addWidget(l, 0, coluna);
    campos->addWidget(e, 1, coluna);
    return e;
  };
  EditCorredor = caixa(0, QStringLiteral("Nº Corredor"), QStringLiteral("EditCorredor"));
  EditPasta = caixa(1, QStringLiteral("Nº Pasta"), QStringLiteral("EditPasta"));
  EditPrateleira = caixa(2, QStringLiteral("Nº Prateleira"), QStringLiteral("EditPrateleira"));
  {
    // The validity box is a DateBox, not a QLineEdit, so it is built apart, but it takes column 3
    // of the same two rows.
    auto* l = new QLabel(kValidade, painel);
    l->setFont(ui::arialFont(12));
    EditValidade = new ui::DateBox(painel);
    EditValidade->setObjectName(QStringLiteral("EditValidade"));
    EditValidade->setToolTip(QStringLiteral("Até quando o documento vale; vazia: não vence"));
    EditValidade->setMinimumWidth(110);
    l->setBuddy(EditValidade);
    campos->addWidget(l, 0, 3);
    campos->addWidget(EditValidade, 1, 3);
  }
  btAnexar = new QPushButton(style()->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("Anexar"), painel);
  btAnexar->setObjectName(QStringLiteral("btAnexar"));
  btAnexar->setToolTip(kAnexar);
  btAnexar->setAutoDefault(false);
  campos->addWidget(btAnexar, 1, 4);

  auto* coluna = new QVBoxLayout(painel);
  coluna->setContentsMargins(2, 2, 2, 10);
  coluna->setSpacing(8);
  coluna->addWidget(barra);
  auto* margem = new QHBoxLayout;
  margem->setContentsMargins(10, 0, 10, 0);
  margem->addLayout(campos);
  coluna->addLayout(margem);
  painel->adjustSize();
  painel->hide();
  return painel;
}

// The grid and the panel are both children of the page, so the grid's geometry can be used for the
// panel without mapping coordinates. raise() keeps the panel above the grid it covers.
void TPaginaDocs::CentraPainel() {
  QRect r(QPoint(0, 0), PanelAdDocs->sizeHint());
  r.moveCenter(DBGrid2->geometry().center());
  PanelAdDocs->setGeometry(r);
  PanelAdDocs->raise();
}

// Neither the panel nor the servant's label belongs to a layout, so both are placed again by hand
// at each resize; the name is also cut anew for the new width.
void TPaginaDocs::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  CentraPainel();
  MostraServidor();
}

void TPaginaDocs::MostraServidor() {
  // The right part of the header line, clear of the centred title.
  const int titulo = lbTitulo->fontMetrics().horizontalAdvance(lbTitulo->text());
  // With a header 800 wide and a title 160 wide, the title spans 320 to 480 and this gives 304.
  // The label then runs from 488 to 792, leaving 8 pixels free on both sides. On a header too
  // narrow the width stops at 0 instead of going negative.
  const int largura = std::max(0, (lbTitulo->width() - titulo) / 2 - 16);
  lbServidor->setGeometry(lbTitulo->width() - largura - 8, 0, largura, lbTitulo->height());
  lbServidor->setText(lbServidor->fontMetrics().elidedText(m_servidor, Qt::ElideRight, largura));
  lbServidor->setToolTip(m_servidor);
}

// Finds the day by the row's `idgeral`, not by its position, so the order of the list does not
// matter. A closed list, a row out of range and a document without a stored day all give a null
// variant.
QVariant TPaginaDocs::ValidadeDaLinha(int linha) const {
  if (!sqlcondoc->isOpen() || linha < 0 || linha >= sqlcondoc->rowCount()) return {};
  const int idgeral = CodigoGravado(sqlcondoc->value(linha, sqlcondoc->fieldIndex(QStringLiteral("idgeral"))));
  const auto it = m_validades.constFind(idgeral);
  return it == m_validades.cend() ? QVariant() : QVariant(*it);
}

// The header text is rebuilt from the current servant at every showing. Without a positive code it
// is empty, and the name is then not read from the dataset.
void TPaginaDocs::TabDocsShow() {
  const int codigo = m_dados.Codigo();
  m_servidor = codigo > 0 ? QStringLiteral("Servidor: %1 - %2")
                                .arg(codigo)
                                .arg(m_dados.sqlServidores->value(QStringLiteral("nome")).toString())
                          : QString();
  MostraServidor();
  ListaDocumentos(QString());
}

void TPaginaDocs::ListaDocumentos(const QString& filtro) {
  // The old days are dropped first, so that a failure while listing cannot leave the previous
  // servant's days in the table.
  m_validades.clear();
  // The qualifier is needed: a plain ListaDocumentos would find this member, not the function of
  // the namespace.
  staff::ListaDocumentos(*sqlcondoc, m_dados.Codigo(), filtro);
  // The days are read without the filter, so the table may hold more documents than the list
  // shows; the lookup by `idgeral` makes the extra ones harmless.
  m_validades = LeValidades(sqlcondoc->session(), m_dados.Codigo());
  // The days are not part of the dataset, and rows may have been drawn before they arrived, so the
  // grid is asked to paint again.
  DBGrid2->viewport()->update();
}

void TPaginaDocs::DesenhaValidade(QPainter& p, const QRect& area) {
  // The callback receives a rectangle and no row number, so the row is found from the middle of
  // the cell's height.
  const int linha = DBGrid2->rowAt(area.center().y());
  if (linha < 0 || !sqlcondoc->isOpen() || linha >= sqlcondoc->rowCount()) return;
  const QDate validade = ValidadeDaLinha(linha).toDate();
  if (!validade.isValid()) return;
  // Today's date is taken at each painting, so a page left open past midnight shows the new state
  // at its next repaint.
  switch (SituacaoValidade(validade, desktop::localDate())) {
    case TSituacaoValidade::Vencido:
      // The colour fills the painter's clip, not just `area`, which is where the text goes. Qt
      // returns an empty rectangle when no clip is set, so the background depends on the grid
      // clipping the painter.
      p.fillRect(p.clipBoundingRect(), CorVencido);
      p.setPen(Qt::white);
      break;
    case TSituacaoValidade::AVencer:
      p.fillRect(p.clipBoundingRect(), CorAVencer);
      p.setPen(Qt::black);
      break;
    // In any other state the day is written with the pen and background the grid had already set.
    default: break;
  }
  p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, validade.toString(kFormatoData));
}

void TPaginaDocs::btPesquisarClick() { ListaDocumentos(btEditNome->text()); }

// The boxes are emptied at each opening, so values left from a document that was given up do not
// reach the next one.
void TPaginaDocs::btNovoDocClick() {
  for (QLineEdit* e : {EditCorredor, EditPasta, EditPrateleira}) e->clear();
  EditValidade->setDate({});
  CentraPainel();
  PanelAdDocs->show();
  EditCorredor->setFocus();
}

void TPaginaDocs::btFecharPanelClick() { PanelAdDocs->hide(); }

void TPaginaDocs::btAnexarClick() {
  if (!core::Permite(TelaServidor, core::Acao::Alterar)) return;
  // The type picker leaves its answer in the shared registries::DadosTipoDocs. Both the test of
  // `selecionado` below and AnexaDocumento read it from there, so the picker has to run first.
  registries::AbrirCadTipoDoc(true);
  // Stored, the boxes are emptied: the next document does not take this one's place by mistake.
  if (registries::DadosTipoDocs.selecionado && AnexaDocumento()) {
    for (QLineEdit* e : {EditCorredor, EditPasta, EditPrateleira}) e->clear();
    EditValidade->setDate({});
    EditCorredor->setFocus();
  }
  // The list is read again whether or not something was stored, with the text of the search box as
  // its filter.
  ListaDocumentos(btEditNome->text());
}

// Choose, read, check, store: each step can end the attachment with false, and nothing reaches the
// database before GravaDocumento. The type comes from registries::DadosTipoDocs and the place and
// validity from the panel's boxes, so the caller must have had a type picked.
bool TPaginaDocs::AnexaDocumento() {
  const QString arquivo = ui::openFileName(QStringLiteral("Carregar Documento"), {}, FiltroDialogo(kFiltroDocumento));
  if (arquivo.isEmpty() || m_dados.Codigo() <= 0) return false;
  // Read off the window's thread at any size: a file on a share that stopped answering holds
  // nothing but the progress, which "Cancelar" ends.
  // A file above the limit is refused before it is read: the server could never take it whole.
  const qint64 limite = core::ConfVelorin::lerLimites(m_dados.ArquivoConfiguracao).documento;
  // Held in an optional so that the progress window can be closed before the function ends: the
  // refusals below reset it first, so their notice does not appear together with it.
  std::optional<ui::ProgressDialog> progresso(std::in_place, sqlDocumentos->session(), window(),
                                              QStringLiteral("Anexar Documento"));
  const ui::FileRead lido = ui::readFileInBackground(*progresso, arquivo, limite, QStringLiteral("Lendo o arquivo"));
  if (lido.outcome == ui::FileRead::Outcome::Cancelled) return false;
  if (lido.outcome == ui::FileRead::Outcome::TooLarge) {
    progresso.reset();
    ui::notice(MotivoTamanhoDocumento(lido.size, limite));
    return false;
  }
  // The check works on the bytes read, not on the file's name; an empty reason means the document
  // is accepted.
  if (const QString motivo = MotivoRecusaDocumento(lido.bytes); !motivo.isEmpty()) {
    progresso.reset();
    ui::notice(motivo);
    return false;
  }
  if (progresso->isCancelled()) return false;  // "Cancelar" as the reading ended
  // The wait changes from reading the file to the server, so the window's text is changed before
  // the call that stores the document.
  progresso->serverWork(QStringLiteral("Gravando o documento no banco de dados"));
  const registries::TDadosTipoDocs& tipo = registries::DadosTipoDocs;
  return GravaDocumento(*sqlDocumentos,
                        {.servidor = m_dados.Codigo(),
                         .tipo = tipo.codigo,
                         .nome = tipo.nome,
                         .corredor = EditCorredor->text(),
                         .pasta = EditPasta->text(),
                         .prateleira = EditPrateleira->text(),
                         .validade = EditValidade->date()},
                        lido.bytes);
}

// Codes in use are positive, so 0 can stand for a closed list or one without a current row;
// callers test for `<= 0` or `> 0`.
int TPaginaDocs::DocumentoSelecionado() const {
  if (!sqlcondoc->isOpen() || sqlcondoc->currentRow() < 0) return 0;
  return CodigoGravado(sqlcondoc->value(QStringLiteral("idgeral")));
}

bool TPaginaDocs::LeSelecionado() {
  const int idgeral = DocumentoSelecionado();
  if (idgeral <= 0) {
    ui::notice(kNenhumSelecionado);
    return false;
  }
  // The code is kept apart from the list's selection. GravaArquivo uses it to read the document
  // again and RegistraDocumento to name it, even if the current row has changed by then.
  m_documentoLido = idgeral;
  if (!LeDocumento(*sqlDocumentos, idgeral)) {
    ui::notice(kNaoExiste);
    // A document that is gone means the list is out of date, so it is read again under the same
    // search.
    ListaDocumentos(btEditNome->text());
    return false;
  }
  return true;
}

QString TPaginaDocs::GravaArquivo(const QString& titulo, const QString& caminho) {
  // The save dialog let events run: a lost connection may have closed the document meanwhile.
  if (!sqlDocumentos->isOpen() && !LeDocumento(*sqlDocumentos, m_documentoLido)) {
    ui::notice(kNaoExiste);
    ListaDocumentos(btEditNome->text());
    return {};
  }
  QByteArrayView bytes = sqlDocumentos->rawBytes(QStringLiteral("doc"));
  // The name is taken together with the bytes, before any event can run and close the dataset.
  const QString nome = sqlDocumentos->value(QStringLiteral("nome")).toString();
  QByteArray copia;
  std::optional<ui::ProgressDialog> progresso;
  files::TransferProgress andamento;
  // The limit is 16 << 20, or 16,777,216 bytes. A smaller document is written straight from the
  // dataset's own memory, with no copy, no progress window and an empty callback.
  if (bytes.size() >= kDocumentoGrande) {
    // Events run between the pieces of a large file, and a lost connection closes the dataset and
    // frees its result: the bytes written are a copy of their own.
    copia = bytes.toByteArray();
    bytes = copia;
    progresso.emplace(sqlDocumentos->session(), window(), titulo);
    // The callback refers to `progresso`, which is declared outside this block so that it outlives
    // the writing below.
    andamento = [&](qint64 feito, qint64 total) { return progresso->fileProgress(QStringLiteral("Gravando o arquivo"), feito, total); };
  }
  if (caminho.isEmpty())
    return files::writeWorkFile(nome, ExtensaoDocumento, bytes, andamento);
  // A write that did not complete is reported as an empty path, the same answer as for a missing
  // document, so callers need a single test.
  return files::writeWholeFile(caminho, bytes, andamento) ? caminho : QString();
}

void TPaginaDocs::VisualizarViaWindowsClick() {
  if (!LeSelecionado()) return;
  const QString arquivo = GravaArquivo(QStringLiteral("Visualizar Documento"));
  if (arquivo.isEmpty()) return;
  // The reading is recorded once the file is written and before the desktop is asked to open it,
  // so the record stands even when no program opens the document.
  RegistraDocumento(core::Leitura::DocumentoVisualizado);
  // The callback captures nothing of the page, so it stays valid whenever the desktop answers.
  desktop::openFile(arquivo, window(), [](const desktop::LaunchResult& r) {
    if (!r.ok) ui::notice(kNaoAbriu + r.reason);
  });
}

void TPaginaDocs::ImprimirDocumentoClick() {
  if (!LeSelecionado()) return;
  const QString arquivo = GravaArquivo(QStringLiteral("Imprimir Documento"));
  if (arquivo.isEmpty() || !QFileInfo::exists(arquivo)) return;
  RegistraDocumento(core::Leitura::DocumentoImpresso);
  // Said once the desktop answers: lp tells whether the print queue took the file.
  desktop::printFile(arquivo, window(), [](const desktop::LaunchResult& r) {
    if (!r.ok) ui::notice(kNaoImprimiu + r.reason);
  });
}

void TPaginaDocs::ExportarDocumentoClick() {
  if (!LeSelecionado()) return;
  // The proposed name comes from the document just read, so it is worked out before the save
  // dialog lets events run.
  m_nomeProposto = NomeExportacao(sqlDocumentos->value(QStringLiteral("nome")), sqlDocumentos->value(QStringLiteral("ext")));
  // The first export proposes the user's documents folder; later ones start from the folder chosen
  // last while this page exists.
  const QString pasta = m_pastaExportacao.isEmpty()
                            ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                            : m_pastaExportacao;
  QString caminho = ui::saveFileName(QStringLiteral("Exportar Documento"), QDir(pasta).filePath(m_nomeProposto),
                                     FiltroDialogo(kFiltroExportacao));
  if (caminho.isEmpty()) return;
  // Only a name without a suffix is completed: "ficha" receives ExtensaoDocumento, while
  // "ficha.pdf" stays as chosen.
  if (QFileInfo(caminho).suffix().isEmpty()) caminho += ExtensaoDocumento;
  // The folder is remembered before the writing, so it is proposed again even if this export is
  // stopped.
  m_pastaExportacao = QFileInfo(caminho).absolutePath();
  // An empty path ends the command here, so neither the audit record nor the success message can
  // appear for a file that was not written.
  if (GravaArquivo(QStringLiteral("Exportar Documento"), caminho).isEmpty()) return;
  RegistraDocumento(core::Leitura::DocumentoExportado);
  ui::notice(kSalvo);
}

void TPaginaDocs::RegistraDocumento(core::Leitura tipo) {
  core::RegistraLeitura(tipo, {.servidor = m_dados.Codigo(), .documento = m_documentoLido});
}

void TPaginaDocs::AlterarValidadeClick() {
  if (!core::Permite(TelaServidor, core::Acao::Alterar)) return;
  // The code is taken before the dialog opens and used from here on, so the change and the
  // reselection concern this document whatever happens to the list meanwhile.
  const int idgeral = DocumentoSelecionado();
  if (idgeral <= 0) {
    ui::notice(kNenhumSelecionado);
    return;
  }
  // Accepting the dialog only tells that the storing did not throw. This flag keeps
  // GravaValidade's answer, and false with an accepted dialog is reported as a document that no
  // longer exists.
  bool gravado = false;
  TfrmValidade dialogo(
      m_validades.value(idgeral),
      [&](const QDate& dia) { gravado = GravaValidade(sqlcondoc->session(), idgeral, dia); }, window());
  // The callback holds references to `gravado` and `idgeral`, which is sound because the dialog
  // runs and ends inside this function. Cancelling leaves the list as it was.
  if (desktop::execModal(dialogo) != QDialog::Accepted) return;
  ListaDocumentos(btEditNome->text());
  if (!gravado) {
    ui::notice(kNaoExiste);
    return;
  }
  // Reading the list again loses the selection, and rows may have moved, so the document is looked
  // for by its code. If it is no longer listed, no row is selected here.
  for (int r = 0; r < sqlcondoc->rowCount(); ++r)
    if (CodigoGravado(sqlcondoc->value(r, sqlcondoc->fieldIndex(QStringLiteral("idgeral")))) == idgeral) {
      DBGrid2->selectRow(r);
      break;
    }
}

void TPaginaDocs::ExcluirDocumentoClick() {
  if (!core::Permite(TelaServidor, core::Acao::Excluir)) return;
  if (!core::ConfirmaExclusao()) return;
  // With no document selected nothing is deleted, and the command goes straight on to reading the
  // list again.
  if (const int idgeral = DocumentoSelecionado(); idgeral > 0) ExcluiDocumento(*sqlDocumentos, idgeral);
  ListaDocumentos(QString());
}

}  // namespace velorin::staff
