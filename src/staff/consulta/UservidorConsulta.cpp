/*
 * Runs the staff search page, from its filter panel to opening a found servant. The constructor
 * builds the panel and the result grid over a dataset of its own, then connects the signals and
 * installs itself as event filter on the search boxes, the search button and the grid. A click,
 * Enter or every third counted edit leads to btEncontrarClick, which gathers the boxes into a
 * TFiltroConsulta and fills the dataset shown by the grid. Double click or Enter on a row loads
 * that servant into the shared TServidorDados and switches to the register page. The lookup lists
 * also belong to that shared object, so closing or reloading them reaches beyond this page.
 */
#include "staff/consulta/UservidorConsulta.h"

#include "core/UdmControle.h"
#include "core/trilha.h"
#include "platform/db/dataset.h"
#include "platform/ui/datasetmodel.h"
#include "platform/ui/fieldform.h"
#include "platform/ui/guard.h"
#include "platform/ui/keypreview.h"
#include "platform/ui/lookupcombo.h"
#include "platform/ui/plaintext.h"
#include "platform/ui/radiogroup.h"
#include "platform/ui/searchkeys.h"
#include "platform/ui/window.h"
#include "staff/UservidorDados.h"
#include "staff/UservidorDadosRegras.h"

#include <QBoxLayout>
#include <QFontInfo>
#include <QGroupBox>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

namespace velorin::staff {

// Static, so one count serves all instances of the page; TabConsultaShow and each search started
// by typing set it back to 0.
int TPaginaConsulta::ContadorTeclas = 0;

namespace {

using ui::Field;
using ui::FieldKind;

const QColor kAmareloFiltro(255, 255, 191);
// Panel heights in pixels, with one row and with two; FiltroClick switches between them together
// with the second row's visibility.
constexpr int kAlturaSemFiltro = 65;
constexpr int kAlturaComFiltro = 120;

// The codes of the two radio groups' buttons.
const QString kOrdemCodigo = QStringLiteral("codigo");
const QString kOrdemNome = QStringLiteral("nome");
const QString kSemFiltro = QStringLiteral("sem");
const QString kComFiltro = QStringLiteral("com");


// Makes a search box whose object name later serves as its field name and as its key in the export
// record. A limit of 0, as for EditNome, leaves QLineEdit's own maximum length in force.
QLineEdit* caixa(const char* nome, int limite = 0) {
  auto* e = new QLineEdit;
  e->setObjectName(QString::fromLatin1(nome));
  if (limite > 0) e->setMaxLength(limite);
  ui::keepPlainText(e);
  return e;
}

// A radio group in a frame, its buttons side by side.
QGroupBox* grupo(const QString& titulo, ui::RadioGroup* radio, const char* nome) {
  auto* box = new QGroupBox(titulo);
  // The frame and the radio group need different names: "Ordem" stays with the group and its frame
  // becomes "OrdemGrupo", the name the field table in CriaLinha1 uses.
  box->setObjectName(QString::fromLatin1(nome) + QStringLiteral("Grupo"));
  radio->setObjectName(QString::fromLatin1(nome));
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(6, 0, 6, 2);
  layout->addWidget(radio);
  return box;
}

// "Quadro" keeps its 80 pixels: "NÃO EFETIVO" shows whole in the narrow face.
void QuadroNaCelula(QPainter& painter, const QRect& area, const QString& texto) {
  const QFont base = painter.font();
  // QFont::pixelSize is -1 for a font set in points, so the size really used is then taken from
  // QFontInfo.
  const int altura = base.pixelSize() > 0 ? base.pixelSize() : QFontInfo(base).pixelSize();
  painter.setFont(ui::narrowFontFitting(texto, area.width(), altura, base.bold()));
  painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, texto);
}

}  // namespace

TPaginaConsulta::TPaginaConsulta(TServidorDados& dados, QWidget* parent) : QWidget(parent), m_dados(dados) {
  setObjectName(QStringLiteral("TabConsulta"));
  // A dataset apart from sqlServidores on the same session, so searching does not move or replace
  // the record open on the register page.
  sqlconServ = new db::Dataset(dados.sqlServidores->session(), this);

  auto* coluna = new QVBoxLayout(this);
  coluna->setContentsMargins(0, 0, 0, 0);
  coluna->setSpacing(0);
  // Must come before the tab chain, event filters and connections below, because it creates the
  // boxes and buttons they use.
  coluna->addWidget(CriaFiltro());
  DBGrid1 = new ui::DatasetGrid(*sqlconServ,
                                {{.field = QStringLiteral("codigo"), .title = QStringLiteral("Código")},
                                 {.field = QStringLiteral("nome"), .title = QStringLiteral("Nome"), .width = 400},
                                 {.field = QStringLiteral("apelido"), .title = QStringLiteral("Apelido"), .width = 150},
                                 {.field = QStringLiteral("quadro"), .title = QStringLiteral("Quadro"), .width = 80,
                                  .draw = QuadroNaCelula}},
                                this);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  // The right is asked in a lambda, when the grid calls it, and not settled once while the page is
  // built.
  DBGrid1->enableExport(QStringLiteral("Servidores"), [] { return core::Permite(TelaServidor, core::Acao::Relatorio); });
  DBGrid1->setExportRecorder([this](const db::Dataset& linhas) {
    // What was typed in the search boxes, as the list's filters.
    QJsonObject filtros;
    // Covers the boxes of the hidden second row too; they add nothing with "Sem Filtro", since
    // FiltroClick empties them.
    for (const QLineEdit* caixa : CaixasDeBusca())
      if (!caixa->text().isEmpty()) filtros.insert(caixa->objectName(), caixa->text());
    core::RegistraLista(core::Leitura::RelatorioExportado, QStringLiteral("Servidores"), linhas, filtros);
  });
  coluna->addWidget(DBGrid1, 1);
  lbNadaEncontrado = new QLabel(this);
  lbNadaEncontrado->setObjectName(QStringLiteral("lbNadaEncontrado"));
  lbNadaEncontrado->setFont(ui::arialFont(12));
  lbNadaEncontrado->setContentsMargins(6, 3, 6, 3);
  ui::setColour(lbNadaEncontrado, QPalette::WindowText, ui::kNavy);
  lbNadaEncontrado->hide();
  coluna->addWidget(lbNadaEncontrado);
  EncadeiaTab();

  // Sends the key presses of these widgets through eventFilter first, where Enter and the
  // navigation keys are handled.
  for (QLineEdit* e : CaixasDeBusca()) e->installEventFilter(this);
  btEncontrar->installEventFilter(this);
  DBGrid1->installEventFilter(this);
  // Typing searches every third change of these boxes (not of the CPF box).
  for (QLineEdit* e : {EditNome, EditMatri, EditPortaria, EditContrato})
    connect(e, &QLineEdit::textEdited, this, ui::guard([this] { TextoMudou(); }));
  connect(btEncontrar, &QPushButton::clicked, this, ui::guard([this] { btEncontrarClick(); }));
  connect(Filtro, &ui::RadioGroup::codePicked, this, ui::guard([this] { FiltroClick(); }));
  connect(btAtualizaSecretaria, &QToolButton::clicked, this, ui::guard([this] { btAtualizaSecretariaClick(); }));
  connect(btAtualizaSetor, &QToolButton::clicked, this, ui::guard([this] { btAtualizaSetorClick(); }));
  connect(DBGrid1, &ui::DatasetGrid::gridDoubleClicked, this, ui::guard([this] { DBGrid1DblClick(); }));
}

TPaginaConsulta::~TPaginaConsulta() = default;

QWidget* TPaginaConsulta::CriaFiltro() {
  PFiltro = new QWidget(this);
  PFiltro->setObjectName(QStringLiteral("PFiltro"));
  ui::fillBackground(PFiltro, kAmareloFiltro);
  PFiltro->setFixedHeight(kAlturaSemFiltro);
  auto* linhas = new QVBoxLayout(PFiltro);
  // The rows in the middle of the panel's height, with one row and with two.
  linhas->setContentsMargins(6, 0, 6, 0);
  linhas->setSpacing(4);
  linhas->addStretch();
  linhas->addWidget(CriaLinha1());
  PFiltroLinha2 = CriaLinha2();
  linhas->addWidget(PFiltroLinha2);
  linhas->addStretch();
  // Matches the starting choice "Sem Filtro" set in CriaLinha1; FiltroClick relies on the row's
  // visibility and the choice agreeing.
  PFiltroLinha2->hide();
  return PFiltro;
}

QWidget* TPaginaConsulta::CriaLinha1() {
  EditNome = caixa("EditNome");
  EditNome->setPlaceholderText(QStringLiteral("Informe  uma descrição"));
  Ordem = new ui::RadioGroup({{QStringLiteral("Código"), kOrdemCodigo}, {QStringLiteral("Nome"), kOrdemNome}},
                             Qt::Horizontal);
  // Set while the page is still being built, before the first search can read it.
  Ordem->setCode(kOrdemCodigo);
  btEncontrar = new QPushButton(style()->standardIcon(QStyle::SP_FileDialogContentsView), QStringLiteral("Encontrar"));
  btEncontrar->setObjectName(QStringLiteral("btEncontrar"));
  Filtro = new ui::RadioGroup({{QStringLiteral("Sem Filtro"), kSemFiltro}, {QStringLiteral("Com Filtro"), kComFiltro}},
                              Qt::Horizontal);
  Filtro->setCode(kSemFiltro);

  // Captions above the boxes, as on the register page; nothing here is bound to the record.
  auto* form = new ui::FieldForm(*m_dados.DsServidores, this);
  // The spans 9 + 4 + 3 + 5 fill the 21 columns exactly, which keeps the four fields on one row; a
  // changed span needs a matching column count.
  QWidget* linha = form->grid(
      {
          {.caption = QStringLiteral("Informe o Nome"), .kind = FieldKind::Widget, .span = 9,
           .name = EditNome->objectName(), .widget = EditNome},
          {.kind = FieldKind::Widget, .span = 4, .name = QStringLiteral("OrdemGrupo"),
           .widget = grupo(QStringLiteral("Ordenar"), Ordem, "Ordem")},
          {.kind = FieldKind::Widget, .span = 3, .name = btEncontrar->objectName(), .widget = btEncontrar},
          {.kind = FieldKind::Widget, .span = 5, .name = QStringLiteral("FiltroGrupo"),
           .widget = grupo(QString(), Filtro, "Filtro")},
      },
      {.columns = 21}, PFiltro);
  // The form finds captions by field name, so this works only after the grid has been made.
  lbNome = form->caption(EditNome->objectName());
  lbNome->setObjectName(QStringLiteral("lbNome"));
  return linha;
}

QWidget* TPaginaConsulta::CriaLinha2() {
  EditCPF = caixa("EditCPF", 20);
  EditMatri = caixa("EditMatri", 30);
  EditPortaria = caixa("EditPortaria", 30);
  EditContrato = caixa("EditContrato", 30);
  DBLookupSecretaria = new ui::LookupCombo(*m_dados.sqlsecretaria);
  DBLookupSetor = new ui::LookupCombo(*m_dados.sqlSetor);
  // Names the widget and uses the same name for the field, so the form can find the field's button
  // by it later.
  const auto campo = [](const char* rotulo, QWidget* w, const char* nome, int span) {
    w->setObjectName(QString::fromLatin1(nome));
    return Field{.caption = QString::fromUtf8(rotulo), .kind = FieldKind::Widget, .span = span,
                 .name = w->objectName(), .widget = w};
  };
  Field secretaria = campo("Secretaria", DBLookupSecretaria, "DBLookupSecretaria", 5);
  secretaria.buttons = {{.name = QStringLiteral("btAtualizaSecretaria")}};
  Field setor = campo("Setor", DBLookupSetor, "DBLookupSetor", 5);
  setor.buttons = {{.name = QStringLiteral("btAtualizaSetor")}};

  auto* form = new ui::FieldForm(*m_dados.DsServidores, this);
  // Four boxes of span 3 and two lookups of span 5 fill the 22 columns: 12 + 10.
  QWidget* linha = form->grid({campo("CPF", EditCPF, "EditCPF", 3), campo("Matricula", EditMatri, "EditMatri", 3),
                               campo("Portaria", EditPortaria, "EditPortaria", 3),
                               campo("Contrato", EditContrato, "EditContrato", 3), secretaria, setor},
                              {.columns = 22}, PFiltro);
  // Finds the button beside a lookup by the field's name, not the button's own, and gives it a
  // reload icon in place of text.
  const auto recarrega = [&](const char* nome) {
    auto* b = qobject_cast<QToolButton*>(form->button(QString::fromLatin1(nome)));
    b->setText(QString());
    b->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    return b;
  };
  btAtualizaSecretaria = recarrega("DBLookupSecretaria");
  btAtualizaSetor = recarrega("DBLookupSetor");
  return linha;
}

// The order of Tab: the name, "Ordenar", "Encontrar", the filters of the second row, "Filtro",
// then the list.
void TPaginaConsulta::EncadeiaTab() {
  QList<QWidget*> ordem{EditNome};
  for (QRadioButton* b : Ordem->buttons()) ordem.append(b);
  ordem += {btEncontrar, EditCPF, EditMatri, EditPortaria, EditContrato, DBLookupSecretaria, DBLookupSetor};
  for (QRadioButton* b : Filtro->buttons()) ordem.append(b);
  ordem.append(DBGrid1);
  // Links each widget to the one before it, so the whole list forms a single chain; a new control
  // must be added to the list above at its place.
  for (qsizetype i = 1; i < ordem.size(); ++i) QWidget::setTabOrder(ordem[i - 1], ordem[i]);
}

// The boxes whose keys are filtered and whose text is recorded on export. EditCPF is among them
// although typing in it is not counted.
QList<QLineEdit*> TPaginaConsulta::CaixasDeBusca() const {
  return {EditNome, EditCPF, EditMatri, EditPortaria, EditContrato};
}

void TPaginaConsulta::TabConsultaShow() {
  ContadorTeclas = 0;
  EditNome->setFocus();  // the clerk types the name next, whatever had the focus on this page before
}

// Takes a snapshot of the panel. The second row is read even when hidden, which is why FiltroClick
// empties it on the way back to "Sem Filtro".
TFiltroConsulta TPaginaConsulta::FiltroAtual() const {
  TFiltroConsulta f;
  f.nome = EditNome->text();
  const QString ordem = Ordem->code();
  // A group with neither code chosen gives Nenhuma, a search without a chosen order.
  f.ordem = ordem == kOrdemCodigo ? TOrdemConsulta::Codigo
            : ordem == kOrdemNome ? TOrdemConsulta::Nome
                                  : TOrdemConsulta::Nenhuma;
  f.cpf = EditCPF->text();
  f.matricula = EditMatri->text();
  f.portaria = EditPortaria->text();
  f.contrato = EditContrato->text();
  f.secretaria = DBLookupSecretaria->key();
  f.setor = DBLookupSetor->key();
  return f;
}

void TPaginaConsulta::btEncontrarClick() {
  const TFiltroConsulta filtro = FiltroAtual();
  // Hidden before the search, so that an earlier "nothing found" does not stay up beside new
  // results or after a search that fails.
  lbNadaEncontrado->hide();
  ConsultaServidores(*sqlconServ, filtro, ConfereCPFCNPJ);
  // The notice is for a search that ran and found no rows; a dataset left closed shows no notice.
  if (!sqlconServ->isOpen() || !sqlconServ->isEmpty()) return;
  // Uses the name from the snapshot, the one actually searched for.
  lbNadaEncontrado->setText(AvisoNadaEncontrado(filtro.nome));
  lbNadaEncontrado->show();
}

void TPaginaConsulta::TextoMudou() {
  // From 0, the first two changes raise the count to 1 and 2 and return; the third makes it 3,
  // resets it and searches. The count is of edits, not characters, so pasting a whole name adds
  // just 1.
  if (++ContadorTeclas <= 2) return;
  ContadorTeclas = 0;
  btEncontrarClick();
}

void TPaginaConsulta::FiltroClick() {
  const bool com = Filtro->code() == kComFiltro;
  // isHidden tells whether the row itself was hidden; isVisible would also be false whenever the
  // page is not on screen, and the comparison would go wrong.
  if (com == !PFiltroLinha2->isHidden()) return;  // the button already checked: no choice made
  PFiltro->setFixedHeight(com ? kAlturaComFiltro : kAlturaSemFiltro);
  PFiltroLinha2->setVisible(com);
  // Showing the row needs nothing more; the rest undoes the extra filters, so that none goes on
  // narrowing searches unseen. EditNome keeps its text.
  if (com) return;
  for (QLineEdit* e : {EditCPF, EditContrato, EditMatri, EditPortaria}) e->clear();
  // Closing the lists drops the choices of both lookup boxes (and blanks the register page's
  // names until the lists are opened again).
  m_dados.sqlsecretaria->close();
  m_dados.sqlSetor->close();
}

// Both reloads go through the shared object, because the register page takes names from the same
// lists.
void TPaginaConsulta::btAtualizaSecretariaClick() { m_dados.RecarregaSecretaria(); }
void TPaginaConsulta::btAtualizaSetorClick() { m_dados.RecarregaSetor(); }

// Also reached by Enter in the grid, so it must cope with no search made yet, an empty result and
// no current row; in these cases it does nothing.
void TPaginaConsulta::DBGrid1DblClick() {
  if (!sqlconServ->isOpen() || sqlconServ->isEmpty() || sqlconServ->currentRow() < 0) return;
  // The servant is loaded before the page changes, so the register page comes up with the chosen
  // record.
  m_dados.CarregaServidor(CodigoGravado(sqlconServ->value(QStringLiteral("codigo"))), TOrigemCarga::Consulta);
  m_dados.MostrarPagina(TPagina::Cadastro);
}

// Enter searches at once, without waiting for the third edit; other keys go to the shared
// search-box handling, which is given the grid. The result tells eventFilter whether the key was
// used up.
bool TPaginaConsulta::CaixaKeyDown(QKeyEvent* key) {
  if (ui::isEnterKey(key)) {
    btEncontrarClick();
    return true;
  }
  return ui::searchBoxKeyDown(key, *DBGrid1);
}

// Enter opens the current row as a double click does; other keys go to the shared grid handling,
// which is given the name box.
bool TPaginaConsulta::DBGrid1KeyDown(QKeyEvent* key) {
  if (ui::isEnterKey(key)) {
    DBGrid1DblClick();
    return true;
  }
  return ui::searchGridKeyDown(key, *DBGrid1, *EditNome);
}

bool TPaginaConsulta::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  // Set only after a handler has finished, so if one throws it stays false and the key is not
  // marked as used.
  bool consumida = false;
  ui::guarded([&] {
    if (watched == DBGrid1) {
      consumida = DBGrid1KeyDown(key);
    } else if (watched == btEncontrar) {
      // The focused button takes Enter as a click, as Space.
      if (ui::isEnterKey(key)) {
        btEncontrarClick();
        consumida = true;
      }
    } else if (CaixasDeBusca().contains(qobject_cast<QLineEdit*>(watched))) {
      // qobject_cast gives null for an object that is not a QLineEdit, and the list holds no null,
      // so other widgets never match.
      consumida = CaixaKeyDown(key);
    }
  });
  // True stops the key here; false lets the watched widget handle it as usual, which is how
  // ordinary typing reaches the boxes.
  return consumida;
}

}  // namespace velorin::staff
