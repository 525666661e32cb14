#include "staff/cadastro/UservidorHistorico.h"

#include "core/UdmControle.h"
#include "platform/db/dataset.h"
#include "platform/desktop/clock.h"
#include "platform/ui/binding.h"
#include "platform/ui/datasetmodel.h"
#include "platform/ui/guard.h"
#include "platform/ui/plaintext.h"
#include "platform/ui/window.h"
#include "staff/UservidorColuna.h"
#include "staff/UservidorDados.h"
#include "staff/cadastro/UservidorHistoricoRegras.h"
#include "staff/cadastro/UservidorNota.h"

#include <QAction>
#include <QBoxLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStyle>
#include <QToolButton>

namespace velorin::staff {

namespace {

const QString kNotaExcluida =
    QStringLiteral("Esta notificação foi excluída por outro usuário; o texto continua na tela.");

const QColor kAzul(0, 0, 255);
constexpr int kBarra = 22;
constexpr int kTituloPainel = 20;
const QRect kPainel(104, 33, 456, 112);  // over the list, from the tab's top left corner
constexpr int kLinhasPorNota = 3;        // the lines of a note its row shows

std::vector<ui::GridColumn> colunas() {
  ui::GridColumn texto{QStringLiteral("texto"), QStringLiteral("Notificação"), 450};
  texto.draw = [](QPainter& p, const QRect& area, const QString& t) { DesenhaNota(p, area, t); };
  return {{QStringLiteral("codigo"), QStringLiteral("Número")},
          std::move(texto),
          {QStringLiteral("data"), QStringLiteral("Data"), 80},
          {QStringLiteral("hora"), QStringLiteral("Hora")}};
}

}  // namespace

TAbaHistorico::TAbaHistorico(TServidorDados& dados, QWidget* parent) : QWidget(parent), m_dados(dados) {
  setObjectName(QStringLiteral("TabHistorico"));
  sqlHistorico = new db::Dataset(dados.sqlServidores->session(), this);
  // Reopens the notes after a lost connection and settles a note write lost with it.
  DsHistorico = new ui::DataSource(*sqlHistorico, this);

  DBGrid3 = new ui::DatasetGrid(*sqlHistorico, colunas(), this);
  DBGrid3->setObjectName(QStringLiteral("DBGrid3"));
  DBGrid3->setToolTip(QStringLiteral("Dê um Duplo Clique Para Visualizar Notificação"));
  DBGrid3->setAlwaysShowSelection(true);
  // The list takes the room the other tabs leave; it asks for none of its own.
  DBGrid3->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
  // Whole lines over the 2 pixels kept clear: a longer note is cut at a line's end.
  DBGrid3->verticalHeader()->setDefaultSectionSize(kLinhasPorNota * DBGrid3->fontMetrics().height() + kFolgaNota);
  EditarTexto = new QAction(QStringLiteral("Editar Texto"), DBGrid3);
  EditarTexto->setObjectName(QStringLiteral("EditarTexto"));
  auto* separador = new QAction(DBGrid3);
  separador->setSeparator(true);
  ExcluirTexto = new QAction(QStringLiteral("Excluir Texto"), DBGrid3);
  ExcluirTexto->setObjectName(QStringLiteral("ExcluirTexto"));
  DBGrid3->addActions({EditarTexto, separador, ExcluirTexto});
  DBGrid3->setContextMenuPolicy(Qt::ActionsContextMenu);

  auto* coluna = new QVBoxLayout(this);
  coluna->setContentsMargins(0, 0, 0, 0);
  coluna->setSpacing(0);
  coluna->addWidget(CriaBarra());
  coluna->addWidget(DBGrid3, 1);
  PNotificacao = CriaPainel();

  connect(btNovaNota, &QToolButton::clicked, this, ui::guard([this] { btNovaNotaClick(); }));
  connect(DBGrid3, &ui::DatasetGrid::gridDoubleClicked, this, ui::guard([this] { DBGrid3DblClick(); }));
  connect(EditarTexto, &QAction::triggered, this, ui::guard([this] { EditarTextoClick(); }));
  connect(ExcluirTexto, &QAction::triggered, this, ui::guard([this] { ExcluirTextoClick(); }));
  connect(btFecharNota, &QToolButton::clicked, this, ui::guard([this] { btFecharNotaClick(); }));
  connect(DsHistorico, &ui::DataSource::lostWriteResolved, this,
          [this](db::LostWrite::Kind kind, db::WriteOutcome outcome) {
            if (kind != db::LostWrite::Kind::Delete) ui::guarded([&] { NotaPerdidaResolvida(outcome); });
          });
  // The panel belongs to the notes listed: another servant loaded closes it.
  connect(dados.sqlServidores, &db::Dataset::opened, this, [this] {
    if (m_dados.Codigo() == m_servidor) return;
    EscondePainel();
    m_servidor = 0;
    sqlHistorico->close();
    if (isVisible()) ui::guarded([this] { TabHistoricoShow(); });
  });
}

QWidget* TAbaHistorico::CriaBarra() {
  PBarra = new QWidget(this);
  PBarra->setObjectName(QStringLiteral("PBarra"));
  PBarra->setFixedHeight(kBarra);
  ui::fillBackground(PBarra, kTerracota);
  btNovaNota = new QToolButton(PBarra);
  btNovaNota->setObjectName(QStringLiteral("btNovaNota"));
  btNovaNota->setToolTip(QStringLiteral("Nova Notificação"));
  btNovaNota->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
  btNovaNota->setIconSize(QSize(14, 14));
  btNovaNota->setAutoRaise(true);
  btNovaNota->setFixedSize(kBarra - 2, kBarra - 2);
  btNovaNota->setFocusPolicy(Qt::NoFocus);
  auto* linha = new QHBoxLayout(PBarra);
  linha->setContentsMargins(0, 1, 2, 1);
  linha->addStretch();
  linha->addWidget(btNovaNota);
  return PBarra;
}

QFrame* TAbaHistorico::CriaPainel() {
  auto* painel = new QFrame(this);
  painel->setObjectName(QStringLiteral("PNotificacao"));
  painel->setFrameStyle(QFrame::Box | QFrame::Plain);
  painel->setLineWidth(1);
  painel->setAutoFillBackground(true);

  auto* titulo = new QWidget(painel);
  titulo->setFixedHeight(kTituloPainel);
  ui::fillBackground(titulo, kTerracota);
  auto* legenda = new QLabel(QStringLiteral("Notificação"), titulo);
  legenda->setFont(ui::arialFont(12));
  ui::setColour(legenda, QPalette::WindowText, Qt::white);
  lbModo = new QLabel(titulo);
  lbModo->setObjectName(QStringLiteral("lbModo"));
  lbModo->setFont(ui::arialFont(10));
  ui::setColour(lbModo, QPalette::WindowText, kAzul);
  btFecharNota = new QToolButton(titulo);
  btFecharNota->setObjectName(QStringLiteral("btFecharNota"));
  btFecharNota->setText(QStringLiteral("X"));
  btFecharNota->setFont(ui::arialFont(12));
  btFecharNota->setAutoRaise(true);
  btFecharNota->setFixedSize(kTituloPainel - 2, kTituloPainel - 2);
  btFecharNota->setFocusPolicy(Qt::NoFocus);
  btFecharNota->setStyleSheet(QStringLiteral("QToolButton { color: white; }"));
  // The caption stays in the middle whatever the mode label reads.
  auto* grade = new QGridLayout(titulo);
  grade->setContentsMargins(4, 0, 1, 0);
  grade->addWidget(lbModo, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
  grade->addWidget(legenda, 0, 0, Qt::AlignCenter);
  grade->addWidget(btFecharNota, 0, 0, Qt::AlignRight | Qt::AlignVCenter);

  MemoNota = new QPlainTextEdit(painel);
  MemoNota->setObjectName(QStringLiteral("MemoNota"));
  MemoNota->setFrameShape(QFrame::NoFrame);
  MemoNota->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  MemoNota->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  MemoNota->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  MemoNota->setTabChangesFocus(true);

  auto* coluna = new QVBoxLayout(painel);
  coluna->setContentsMargins(0, 0, 0, 0);
  coluna->setSpacing(0);
  coluna->addWidget(titulo);
  coluna->addWidget(MemoNota, 1);
  painel->setGeometry(kPainel);
  coluna->activate();  // the text box has its size before the panel first shows
  painel->hide();
  return painel;
}

void TAbaHistorico::TabHistoricoShow() {
  const int servidor = m_dados.Codigo();
  if (servidor <= 0) {
    Q_EMIT pedeDadosLogin();
    return;
  }
  const TSqlCarga carga = SqlHistorico();
  sqlHistorico->close();
  sqlHistorico->query().clear();
  sqlHistorico->setSql(carga.sql);
  sqlHistorico->setParam(carga.parametro, db::Param::integer(servidor));
  sqlHistorico->open();
  m_servidor = servidor;
  // A note being edited stays the selected one.
  if (m_notaEditada.isValid()) LocalizaNota(m_notaEditada);
}

void TAbaHistorico::EscondePainel() {
  PNotificacao->hide();
  LiberaLista();
}

void TAbaHistorico::MostraPainel(const QString& modo, const QString& texto) {
  PNotificacao->setGeometry(kPainel);
  lbModo->setText(modo);
  MemoNota->setPlainText(texto);
  PNotificacao->show();
  PNotificacao->raise();
  MemoNota->setFocus();
}

void TAbaHistorico::LiberaLista() {
  m_notaEditada = QVariant();
  DBGrid3->setEnabled(true);
}

bool TAbaHistorico::TemNotas() const { return sqlHistorico->isOpen() && !sqlHistorico->isEmpty(); }

bool TAbaHistorico::LocalizaNota(const QVariant& codigo) {
  const int coluna = sqlHistorico->fieldIndex(QStringLiteral("codigo"));
  for (int r = 0; r < sqlHistorico->rowCount(); ++r)
    if (sqlHistorico->value(r, coluna) == codigo) return sqlHistorico->seek(r);
  return false;
}

void TAbaHistorico::btNovaNotaClick() {
  // Writing a note changes the servant's record: the right to save it.
  if (!core::Permite(TelaServidor, core::Acao::Alterar)) return;
  LiberaLista();  // a note being edited is left as it was
  MostraPainel(ModoNotaNovo, QString());
}

void TAbaHistorico::DBGrid3DblClick() {
  if (!TemNotas()) return;
  MostraPainel(ModoNotaVisualizando, sqlHistorico->value(QStringLiteral("texto")).toString());
}

void TAbaHistorico::EditarTextoClick() {
  if (!TemNotas()) return;
  if (!core::Permite(TelaServidor, core::Acao::Alterar)) return;
  MostraPainel(ModoNotaEditar, sqlHistorico->value(QStringLiteral("texto")).toString());
  m_notaEditada = sqlHistorico->value(QStringLiteral("codigo"));
  // The selection cannot move while its note is being edited.
  DBGrid3->setEnabled(false);
}

void TAbaHistorico::ExcluirTextoClick() {
  if (!TemNotas()) return;
  if (!core::Permite(TelaServidor, core::Acao::Excluir)) return;
  if (!core::ConfirmaExclusao()) return;
  try {
    sqlHistorico->remove();
  } catch (const db::DbError& e) {
    // A lost connection: the data source says whether the note went, once the server is back.
    if (!e.isConnectionFailure()) throw;
  }
}

void TAbaHistorico::btFecharNotaClick() {
  m_notaPerdida = false;
  PNotificacao->hide();
  // Its line breaks stay; a pasted NUL or other control character does not reach the note.
  const QString texto = ui::multiLineText(MemoNota->toPlainText());
  const TGravacaoNota gravacao = GravacaoAoFechar(lbModo->text(), texto);
  if (gravacao == TGravacaoNota::Nada) {
    if (lbModo->text() == ModoNotaEditar) LiberaLista();  // nothing to write: the list is usable again
    return;
  }
  // Checked again at the write: a right taken away meanwhile leaves the text on the panel.
  if (!core::Permite(TelaServidor, core::Acao::Alterar)) {
    PNotificacao->show();
    return;
  }
  try {
    // A change put back after a lost connection gives way to this one.
    if (sqlHistorico->isEditing()) sqlHistorico->cancel();
    if (gravacao == TGravacaoNota::Insere) {
      sqlHistorico->insert();
      sqlHistorico->setValue(QStringLiteral("hora"), desktop::localTime());
      sqlHistorico->setValue(QStringLiteral("idserv"), m_servidor);
    } else {
      if (sqlHistorico->isOpen() && !LocalizaNota(m_notaEditada)) throw db::DbError(kNotaExcluida);
      sqlHistorico->edit();
    }
    sqlHistorico->setValue(QStringLiteral("texto"), texto);
    sqlHistorico->post();
  } catch (const db::DbError& e) {
    // The note stays on the panel to be written again; a lost connection is told by the data
    // source once the server is back.
    if (sqlHistorico->isEditing()) sqlHistorico->cancel();
    PNotificacao->show();
    if (!e.isConnectionFailure()) throw;
    m_notaPerdida = true;
    return;
  }
  NotaGravada();
}

void TAbaHistorico::NotaGravada() {
  const bool editando = lbModo->text() == ModoNotaEditar;
  lbModo->clear();
  PNotificacao->hide();
  if (editando) LiberaLista();
}

void TAbaHistorico::NotaPerdidaResolvida(db::WriteOutcome outcome) {
  if (!m_notaPerdida) return;
  m_notaPerdida = false;
  if (outcome == db::WriteOutcome::Stored) {
    NotaGravada();
    return;
  }
  // What was put back is on the panel: "X" writes it again.
  if (sqlHistorico->isEditing()) sqlHistorico->cancel();
  if (m_notaEditada.isValid()) LocalizaNota(m_notaEditada);
}

}  // namespace velorin::staff
