#include "staff/cadastro/UservidorCadastro.h"

#include "core/UdmControle.h"
#include "core/trilha.h"
#include "platform/files/folders.h"
#include "platform/ui/fieldform.h"
#include "platform/ui/guard.h"
#include "platform/ui/prompts.h"
#include "platform/ui/tabpages.h"
#include "platform/ui/window.h"
#include "registries/Ucargo.h"
#include "registries/usecretaria.h"
#include "registries/usetor.h"
#include "reports/fontedados.h"
#include "staff/UservidorColuna.h"
#include "staff/UservidorDados.h"
#include "staff/cadastro/UservidorCadastroRegras.h"
#include "staff/cadastro/UservidorHistorico.h"
#include "staff/cadastro/UservidorLogin.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QLineEdit>
#include <QScopeGuard>
#include <QStyle>
#include <QToolButton>

namespace velorin::staff {

namespace {

using ui::Field;
using ui::FieldKind;

const QString kInformeNome = QStringLiteral("Informe o Nome");
const QString kSalvo = QStringLiteral("Dados Salvos Com Sucesso.");
const QString kErroSalvar = QStringLiteral("Houve um erro ao tentar salvar, ");
const QString kNaoExclui = QStringLiteral("Não é Possível Excluir, Registro Já em uso por outra tabela");
const QString kCodigoInvalido = QStringLiteral("Código Inválido, Informe Somente Números.");
const QString kCadastrarEspecialidade = QStringLiteral("Cadastrar Especialidade");

// Placed beside the last rows of the upper area, but reached after the lower page control.
const QString kTipoServidor = QStringLiteral("idtipo_servidor");

// The upper area, in the order of Tab: twelve grid columns, so that each box gets the width its
// content needs.
std::vector<Field> camposSuperiores(const TServidorDados& d) {
  const auto t = [](const char* s) { return QString::fromUtf8(s); };
  return {
      {.caption = t("Código"), .column = t("codigo"), .hint = t("Campo de preenchimento automático"), .right = true,
       .readOnly = true, .span = 2},
      {.caption = t("Nome Completo *"), .column = t("nome"), .span = 6},
      {.caption = t("Estado Cívil"), .column = t("estadocivil"), .kind = FieldKind::Combo,
       .entries = {t("Solteiro(a)"), t("Casado(a)"), t("Divôrciado(a)"), t("Amasiado(a)")}, .span = 4},
      {.caption = t("Admissão"), .column = t("dataadmissao"), .kind = FieldKind::Date, .span = 2, .newRow = true},
      {.caption = t("Demissão"), .column = t("datademissao"), .kind = FieldKind::Date, .span = 2},
      {.caption = t("Data Nascimento"), .column = t("datanasc"), .kind = FieldKind::Date, .span = 2},
      {.caption = t("Matricula"), .column = t("admatricula"), .span = 2},
      {.caption = t("Port. Nomeação"), .column = t("adportaria"), .span = 2},
      {.caption = t("Port. Exoneração"), .column = t("deportaria"), .span = 2},
      {.caption = t("Contrato"), .column = t("adcontrato"), .span = 2, .newRow = true},
      {.caption = t("Salário"), .column = t("salario"), .kind = FieldKind::Money, .span = 2},
      {.caption = t("Secretaria de Origem"), .column = t("idsecr"), .kind = FieldKind::Lookup, .list = d.sqlsecretaria,
       .buttons = {{.hint = kCadastrarEspecialidade, .name = t("btSecretaria")}}, .span = 4},
      {.caption = t("Endereço"), .column = t("endereco"), .span = 4},
      {.caption = t("Secretaria de Atuação"), .column = t("idsecr_atuacao"), .kind = FieldKind::Lookup,
       .list = d.sqlsecretaria, .buttons = {{.hint = kCadastrarEspecialidade, .name = t("btSecretariaAtuacao")}},
       .span = 4, .newRow = true},
      {.caption = t("Número"), .column = t("numero"), .span = 2},
      {.caption = t("CEP"), .column = t("cep"), .hint = t("Use o Enter Para Procurar CEP"),
       .buttons = {{.name = t("btCep")}}, .span = 2},
      {.caption = t("Bairro"), .column = t("bairro"), .span = 4},
      {.caption = t("Cargo"), .column = t("idcargo"), .kind = FieldKind::Lookup, .list = d.sqlCargo,
       .buttons = {{.hint = t("Cadastrar Cargo"), .name = t("btCargo")}}, .span = 4, .newRow = true},
      {.caption = t("Cidade"), .column = t("cidade"), .span = 3},
      {.caption = t("UF"), .column = t("uf"), .kind = FieldKind::Combo, .entries = ListaUF(), .span = 2},
      // Beside the last two rows; after the lower page control in the order of Tab (EncadeiaTab).
      {.caption = t("Tipo Servidor"), .column = kTipoServidor, .kind = FieldKind::Radio,
       .choices = {{t("1 - Comissionado"), t("1")}, {t("2 - Contratado"), t("2")}, {t("3 - Cooperado"), t("3")}},
       .span = 3, .rows = 2},
      {.column = t("efetivo_simnao"), .kind = FieldKind::Radio,
       .choices = {{t("Efetivo"), t("S")}, {t("Não Efetivo"), t("N")}}, .span = 3, .newRow = true,
       .orientation = Qt::Horizontal},
      {.caption = t("Setor"), .column = t("idsetor"), .kind = FieldKind::Lookup, .list = d.sqlSetor,
       .buttons = {{.hint = kCadastrarEspecialidade, .name = t("btSetor")}}, .span = 6},
  };
}

struct TAbaDados {
  const char* titulo;
  int colunas;
  std::vector<Field> campos;
};

// The tabs of the lower page control that hold plain text boxes.
std::vector<TAbaDados> abasDeTexto() {
  const auto t = [](const char* s) { return QString::fromUtf8(s); };
  return {
      {"Docs. de Identificação", 3,
       {{.caption = t("RG"), .column = t("rgie")},
        {.caption = t("CPF"), .column = t("cnpjcpf")},
        {.caption = t("CTPS"), .column = t("ctps")},
        {.caption = t("CNH"), .column = t("cnh")},
        {.caption = t("PIS/ PASEP"), .column = t("pispasep")}}},
      {"Dados Contatos", 3,
       {{.caption = t("Fone Pessoal"), .column = t("fone1")},
        {.caption = t("Email Pessoal"), .column = t("email1"), .span = 2},
        {.caption = t("Fone Profissional"), .column = t("fone2"), .newRow = true},
        {.caption = t("Email Profissional"), .column = t("email2"), .span = 2}}},
      {"Dados Familiar", 2,
       {{.caption = t("Nome do Pai"), .column = t("pai")},
        {.caption = t("Nome da Mae"), .column = t("mae")},
        {.caption = t("Naturalidade"), .column = t("naturalde")}}},
      {"Dados Título", 3,
       {{.caption = t("Titulo de Eleitor"), .column = t("titulo_elei")},
        {.caption = t("Zona"), .column = t("zona_vota")},
        {.caption = t("Seção"), .column = t("seção_vota")}}},
      {"Dados Conta", 4,
       {{.caption = t("Agência"), .column = t("conta_agencia")},
        {.caption = t("Conta"), .column = t("conta_numero")},
        {.caption = t("Banco"), .column = t("banco"), .span = 2}}},
  };
}

// A focus that leaves a box for another control of the window (not for a popup, another window
// or a window going away): the moment a box's "exit" rule runs.
bool saidaDoCampo(const QWidget* campo, const QEvent* event) {
  if (event->type() != QEvent::FocusOut) return false;
  const Qt::FocusReason motivo = static_cast<const QFocusEvent*>(event)->reason();
  return motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason && campo->window()->isVisible();
}

}  // namespace

TPaginaCadastro::TPaginaCadastro(TServidorDados& dados, QWidget* parent) : QWidget(parent), m_dados(dados) {
  setObjectName(QStringLiteral("TabCadastro"));
  Campos = new ui::FieldForm(*dados.DsServidores, this);

  auto* conteudo = new QVBoxLayout;
  conteudo->setContentsMargins(6, 4, 6, 6);
  conteudo->setSpacing(4);
  conteudo->addWidget(CriaCampos());
  conteudo->addWidget(CriaDados(), 1);
  auto* linha = new QHBoxLayout(this);
  linha->setContentsMargins(0, 0, 0, 0);
  linha->setSpacing(0);
  linha->addLayout(conteudo, 1);
  linha->addWidget(CriaBotoes());
  EncadeiaTab();

  connect(dados.DsServidores, &ui::DataSource::dataChange, this, [this] { DsServidoresDataChange(); });
  connect(&dados, &TServidorDados::novoCadastro, this, [this] { NovoCadastroPronto(); });
  // Any other opening of the staff query shows its code again.
  connect(dados.sqlServidores, &db::Dataset::opened, this, [this] { CodigoBinding->setFreeEntry(false); });
  connect(TabHistorico, &TAbaHistorico::pedeDadosLogin, this, [this] { PageDados->setCurrentWidget(TabLogin); });
  connect(PageDados, &ui::TabPages::currentChanged, this, ui::guard([this] {
            if (PageDados->currentWidget() == TabHistorico) TabHistorico->TabHistoricoShow();
          }));
}

TPaginaCadastro::~TPaginaCadastro() = default;

QWidget* TPaginaCadastro::CriaCampos() {
  QWidget* grade = Campos->grid(camposSuperiores(m_dados), {.columns = 12});
  qobject_cast<QGridLayout*>(grade->layout())->setVerticalSpacing(3);
  DBEditCodigo = Campos->control<QLineEdit>(QStringLiteral("codigo"));
  CodigoBinding = Campos->binding<ui::TextBinding>(QStringLiteral("codigo"));
  DBEditNome = Campos->control<QLineEdit>(QStringLiteral("nome"));
  DBEditCep = Campos->control<QLineEdit>(QStringLiteral("cep"));
  const auto botao = [this](const char* coluna) {
    return qobject_cast<QToolButton*>(Campos->button(QString::fromLatin1(coluna)));
  };
  btCep = botao("cep");
  btSecretaria = botao("idsecr");
  btSecretariaAtuacao = botao("idsecr_atuacao");
  btCargo = botao("idcargo");
  btSetor = botao("idsetor");

  DBEditCodigo->installEventFilter(this);
  connect(DBEditCep, &QLineEdit::returnPressed, this, ui::guard([this] { PesquisaCep(); }));
  connect(btCep, &QToolButton::clicked, this, ui::guard([this] { PesquisaCep(); }));
  connect(btCargo, &QToolButton::clicked, this, ui::guard([this] { btCargoClick(); }));
  connect(btSetor, &QToolButton::clicked, this, ui::guard([this] { btSetorClick(); }));
  connect(btSecretaria, &QToolButton::clicked, this, ui::guard([this] { btSecretariaClick(); }));
  connect(btSecretariaAtuacao, &QToolButton::clicked, this, ui::guard([this] { btSecretariaClick(); }));
  return grade;
}

QWidget* TPaginaCadastro::CriaDados() {
  PageDados = new ui::TabPages(this);
  PageDados->setObjectName(QStringLiteral("PageDados"));
  QList<QWidget*> abas;
  for (const TAbaDados& aba : abasDeTexto()) {
    auto* pagina = new QWidget;
    auto* layout = new QVBoxLayout(pagina);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->addWidget(Campos->grid(aba.campos, {.columns = aba.colunas}, pagina));
    PageDados->addTab(pagina, QString::fromUtf8(aba.titulo));
    abas.append(pagina);
  }
  TabIdentificacao = abas[0];
  TabContatos = abas[1];
  TabFamiliar = abas[2];
  TabTitulo = abas[3];
  TabConta = abas[4];
  TabHistorico = new TAbaHistorico(m_dados);
  PageDados->addTab(TabHistorico, QStringLiteral("Histórico"));
  TabLogin = new TAbaLogin(m_dados);
  PageDados->addTab(TabLogin, QStringLiteral("Dados Login"));

  DBEditRG = Campos->control<QLineEdit>(QStringLiteral("rgie"));
  DBEditCPFCNPJ = Campos->control<QLineEdit>(QStringLiteral("cnpjcpf"));
  DBEditCPFCNPJ->installEventFilter(this);
  return PageDados;
}

QWidget* TPaginaCadastro::CriaBotoes() {
  PBotoes = ColunaBotoes(this);
  btNovo = BotaoColuna(PBotoes, QStringLiteral("Novo"), QStyle::SP_FileIcon);
  btSalvar = BotaoColuna(PBotoes, QStringLiteral("Salvar"), QStyle::SP_DialogSaveButton);
  BtExcluir = BotaoColuna(PBotoes, QStringLiteral("Excluir"), QStyle::SP_TrashIcon);
  BtExcluir->setObjectName(QStringLiteral("BtExcluir"));
  BtBuscar = BotaoColuna(PBotoes, QStringLiteral("Buscar"), QStyle::SP_FileDialogContentsView);
  BtBuscar->setObjectName(QStringLiteral("BtBuscar"));
  btImprimir = BotaoColuna(PBotoes, QStringLiteral("Imprimir"), QStyle::SP_FileDialogDetailedView);
  ckDesigner = new QCheckBox(QStringLiteral("Designer"), PBotoes);
  ckDesigner->setObjectName(QStringLiteral("ckDesigner"));
  ckDesigner->setFocusPolicy(Qt::NoFocus);
  ckDesigner->setFont(ui::arialNarrowFont(11));
  btSalvar->setEnabled(false);

  auto* coluna = new QVBoxLayout(PBotoes);
  coluna->setContentsMargins(0, 0, 0, 4);
  coluna->setSpacing(0);
  for (QToolButton* b : {btNovo, btSalvar, BtExcluir, BtBuscar}) coluna->addWidget(b);
  coluna->addStretch();
  coluna->addWidget(ckDesigner, 0, Qt::AlignHCenter);
  coluna->addWidget(btImprimir);

  connect(btNovo, &QToolButton::clicked, this, ui::guard([this] { btNovoClick(); }));
  connect(btSalvar, &QToolButton::clicked, this, ui::guard([this] { btSalvarClick(); }));
  connect(BtExcluir, &QToolButton::clicked, this, ui::guard([this] { BtExcluirClick(); }));
  connect(BtBuscar, &QToolButton::clicked, this, ui::guard([this] { BtBuscarClick(); }));
  connect(btImprimir, &QToolButton::clicked, this, ui::guard([this] { btImprimirClick(); }));
  return PBotoes;
}

// The order of Tab: the upper boxes to "Setor", the lower page control and the boxes of its
// tabs, then "Tipo Servidor".
void TPaginaCadastro::EncadeiaTab() {
  QList<QWidget*> ordem;
  for (const Field& f : camposSuperiores(m_dados))
    if (f.column != kTipoServidor) ordem += Campos->tabStops(f.column);
  ordem.append(PageDados->tabStrip());
  for (const TAbaDados& aba : abasDeTexto())
    for (const Field& f : aba.campos) ordem += Campos->tabStops(f.column);
  ordem += TabLogin->Paradas();
  ordem += Campos->tabStops(kTipoServidor);
  for (qsizetype i = 1; i < ordem.size(); ++i) QWidget::setTabOrder(ordem[i - 1], ordem[i]);
}

void TPaginaCadastro::TabCadastroShow() {
  TabHistorico->EscondePainel();
  PageDados->setCurrentWidget(TabIdentificacao);
  // Back from another page (a servant opened from the search), the clerk types in the name next.
  if (!isAncestorOf(QApplication::focusWidget())) DBEditNome->setFocus();
}

void TPaginaCadastro::DsServidoresDataChange() { btSalvar->setEnabled(m_dados.Editando()); }

void TPaginaCadastro::btNovoClick() {
  if (!core::Permite(TelaServidor, core::Acao::Novo)) return;
  m_dados.NovoCadastro();
}

// NovoCadastro's steps on this page, once the empty result is open: a code may be typed, the
// tab "Dados Login" is shown and the name box takes the focus.
void TPaginaCadastro::NovoCadastroPronto() {
  CodigoBinding->setFreeEntry(true);
  DBEditCodigo->clear();
  m_dados.MostrarPagina(TPagina::Cadastro);
  PageDados->setCurrentWidget(TabLogin);
  DBEditNome->setFocus();
}

void TPaginaCadastro::DBEditCodigoExit() {
  if (!CodigoBinding->isFreeEntry() || DBEditCodigo->text().trimmed().isEmpty()) return;
  const std::optional<int> codigo = CodigoDigitado(DBEditCodigo->text());
  if (!codigo) {
    ui::notice(kCodigoInvalido);
    return;
  }
  m_dados.CarregaServidor(*codigo, TOrigemCarga::Codigo);
  DBEditNome->setFocus();
}

void TPaginaCadastro::btSalvarClick() {
  try {
    if (!core::Permite(TelaServidor, core::Acao::Alterar)) return;
  } catch (const db::DbError& e) {
    // The connection fell before anything was written: what was typed comes back with it.
    m_dados.DsServidores->failedBeforeSave(e);
    return;
  }
  m_dados.DsServidores->restorePending();  // a change kept across a lost connection
  if (!m_dados.Editando()) return;
  try {
    // A box still being typed in hands its text to the record as it loses the focus.
    if (DBEditRG->isVisible() && DBEditRG->isEnabled()) DBEditRG->setFocus();
    DBEditNome->setFocus();
    if (!m_dados.Editando()) return;  // leaving the code box loaded another record
    if (Vazio(m_dados.sqlServidores->value(QStringLiteral("nome")))) {
      ui::notice(kInformeNome);
      DBEditNome->setFocus();
      return;
    }
    m_dados.Grava();
  } catch (const db::DbError& e) {
    // A lost connection is settled by the data source once the server is back: it says whether
    // the record was stored, and puts the entries back when it was not.
    if (e.isConnectionFailure()) return;
    // Every entry stays as typed, still being edited, so that it can be corrected and saved again.
    ui::notice(kErroSalvar + QLatin1Char('\r') + e.serverText());
    btSalvar->setEnabled(true);
    return;
  }
  CodigoBinding->setFreeEntry(false);  // the code the database assigned
  btSalvar->setEnabled(false);
  ui::notice(kSalvo);
}

void TPaginaCadastro::BtExcluirClick() {
  if (!core::Permite(TelaServidor, core::Acao::Excluir)) return;
  ExcluiServidor();
}

void TPaginaCadastro::ExcluiServidor() {
  if (!core::ConfirmaExclusao()) return;
  if (m_dados.Codigo() <= 0) return;
  try {
    m_dados.sqlServidores->remove();
  } catch (const db::DbError& e) {
    // A lost connection: the data source says whether the record went, once the server is back.
    if (!e.isConnectionFailure()) ui::notice(kNaoExclui);
    return;
  }
  m_dados.NovoCadastro();
}

void TPaginaCadastro::BtBuscarClick() {
  if (!core::Permite(TelaServidor, core::Acao::Consulta)) return;
  m_dados.MostrarPagina(TPagina::Consulta);
}

void TPaginaCadastro::btImprimirClick() {
  db::Session& sessao = m_dados.sqlServidores->session();
  if (!Impressao) Impressao = std::make_unique<reports::TImpressao>(sessao, files::programFolder(), this);
  m_dados.DsServidores->restorePending();  // a change kept across a lost connection is printed too
  // With no record loaded yet the sheet prints empty, from a result with the same columns.
  db::Dataset vazio(sessao);
  const bool carregado = m_dados.sqlServidores->isOpen();
  if (!carregado) {
    vazio.setSql(SqlNovoCadastro());
    vazio.open();
  }
  // The record as it stands on screen, saved or not, with the names of its four lookup fields.
  reports::TFonteDados fonte(carregado ? *m_dados.sqlServidores : vazio);
  for (const TCampoLookup& l : m_dados.CamposLookup()) fonte.addLookup(l.nome, l.chave, *l.lista);
  // The engine must not keep a source that ends with this handler, whatever way it ends.
  const auto solta =
      qScopeGuard([this] { Impressao->frReport1().setDataSource(QStringLiteral("frDBDataSet1"), nullptr); });
  const bool designer = ckDesigner->isChecked();
  // A servant's sheet previewed is a reading of their record; the designer shows it to whoever
  // edits the template, which is a reading too.
  if (carregado && m_dados.Codigo() > 0)
    core::RegistraLeitura(core::Leitura::FichaImpressa,
                          {.servidor = static_cast<qint32>(m_dados.Codigo()),
                           .detalhes = {{QStringLiteral("modo"), designer ? QStringLiteral("designer")
                                                                          : QStringLiteral("visualizar")}}});
  Impressao->Imprimir(reports::kFichaCad.codigo, QString::fromLatin1(reports::kFichaCad.arquivo), fonte,
                      designer ? reports::ModoImpressao::Designer : reports::ModoImpressao::Visualizar);
}

void TPaginaCadastro::PesquisaCep() {
  // No record to fill, or a lookup still running.
  if (!m_dados.sqlServidores->isOpen() || m_procuraCep) return;
  m_procuraCep = TProcuraCep::Inicia(m_dados, DBEditCep->text(), OpcoesCep, this);
}

void TPaginaCadastro::btCargoClick() {
  if (!core::Permite(QStringLiteral("frmCargo"), core::Acao::Abrir)) return;
  registries::AbrirCadCargo();
  m_dados.RecarregaCargo();
}

void TPaginaCadastro::btSetorClick() {
  if (!core::Permite(QStringLiteral("frmSetor"), core::Acao::Abrir)) return;
  registries::AbrirCadSetor();
  m_dados.RecarregaSetor();
}

void TPaginaCadastro::btSecretariaClick() {
  if (!core::Permite(QStringLiteral("frmsecretaria"), core::Acao::Abrir)) return;
  registries::AbrirCadSecretaria();
  m_dados.RecarregaSecretaria();
}

void TPaginaCadastro::DBEditCPFCNPJExit() {
  if (!m_dados.Editando()) return;  // browsing: leaving the box changes nothing
  const QString texto = DBEditCPFCNPJ->text();
  if (texto.isEmpty() && m_dados.sqlServidores->isNull(QStringLiteral("cnpjcpf"))) return;
  m_dados.sqlServidores->setValue(QStringLiteral("cnpjcpf"), ConfereCPFCNPJ(texto));
}

bool TPaginaCadastro::eventFilter(QObject* watched, QEvent* event) {
  if (watched == DBEditCodigo && saidaDoCampo(DBEditCodigo, event)) {
    ui::guarded([this] { DBEditCodigoExit(); });
  } else if (watched == DBEditCPFCNPJ && saidaDoCampo(DBEditCPFCNPJ, event)) {
    ui::guarded([this] { DBEditCPFCNPJExit(); });
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace velorin::staff
