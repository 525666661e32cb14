/*
 * Shows the staff list dialog, turns its choices into one SQL statement and passes the resulting
 * rows to the report printing. A click on the print button reads the widgets through Filtro,
 * MontaSqlRelServidor turns that into clause lines and bound parameters, and both are loaded into
 * sqlServidores, which Impressao then receives. The statement builder touches neither widgets nor
 * database, so its result depends on the filter alone. core::Dmdados must exist before the dialog
 * is constructed, because the datasets and Impressao take its DataBase; the two pick lists are
 * opened only at the first showing.
 */
#include "reports/Urelservidores.h"

#include "core/Udmdados.h"
#include "platform/ui/guard.h"
#include "platform/ui/window.h"
#include "reports/telas.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <iterator>

namespace velorin::reports {

namespace {

// The items of ComboTipo, by position, and the condition each adds. The bond kinds are stored
// as the text "1", "2", "3", so their code is bound as text: an integer parameter has no
// equality with that column and the server refuses the statement.
struct TipoServidor {
  const char* item;
  const char* condicao;  // nullptr: no condition
  const char* codigo;    // value of :T, nullptr when the condition has none
};
// The row order is a contract: the constructor fills ComboTipo from this table and
// MontaSqlRelServidor uses the chosen position as an index into it. A condition that mentions :T
// needs a code beside it, and one without :T needs nullptr, so that text and parameters match.
constexpr TipoServidor kTipos[] = {
    {"Todos", nullptr, nullptr},
    {"Somente Efetivos", " and efetivo_simnao  ='S' ", nullptr},
    {"Somente Não Efetivo", " and efetivo_simnao  ='N' ", nullptr},
    {"Somente Comissionado", " and idtipo_servidor=:T ", "1"},
    {"Somente Contratado", " and idtipo_servidor=:T ", "2"},
    {"Somente Cooperados", " and idtipo_servidor=:T ", "3"},
};

constexpr int kMaxFiltro = 30;  // the acts, contract and registration columns hold 30 characters

// A caption above a field.
void rotulo(QWidget* parent, const QString& texto, int left, int top) {
  // The caption starts 17 pixels above the field and is 16 high, which leaves a gap of one: a
  // field at top 54 gets its caption at 37.
  auto* l = new QLabel(texto, parent);
  l->setGeometry(left, top - 17, 200, 16);
}

QLineEdit* campoTexto(QWidget* parent, const QString& nome, const QString& texto, int left, int top, int width) {
  rotulo(parent, texto, left, top);
  auto* e = new QLineEdit(parent);
  e->setObjectName(nome);
  e->setGeometry(left, top, width, 23);
  e->setMaxLength(kMaxFiltro);
  return e;
}

QComboBox* lista(QWidget* parent, const QString& nome, const QString& texto, int left, int top, int width) {
  rotulo(parent, texto, left, top);
  auto* c = new QComboBox(parent);
  c->setObjectName(nome);
  c->setGeometry(left, top, width, 23);
  c->setEditable(false);
  return c;
}

ui::LookupCombo* escolha(QWidget* parent, db::Dataset& lista, const QString& nome, const QString& texto, int left,
                         int top) {
  rotulo(parent, texto, left, top);
  // The dataset is still closed when the combo is built; FormShow opens it later. Inside this
  // function `lista` is the dataset and hides the helper of that name.
  auto* c = new ui::LookupCombo(lista, parent);
  c->setObjectName(nome);
  c->setGeometry(left, top, 368, 23);
  return c;
}

}  // namespace

// Adds a clause, and its parameter if it has one, for each filter in use. With tipo 3, matricula
// "123" and ordemNome true, the lines after the select are the idtipo_servidor, admatricula and
// "order by nome" clauses, with T = "1" and P4 = "123".
SqlRelServidor MontaSqlRelServidor(const FiltroRelServidor& filtro) {
  SqlRelServidor s;
  // The where clause is present even without filters, so every condition added below can begin
  // with "and". The subselect has no condition of its own, so `total` does not shrink when the
  // list is narrowed.
  s.linhas << QStringLiteral(
      "select codigo,nome,ctps,rgie,data_cad,(select  count(nome) from servidores) as total from servidores  where codigo >0 ");
  if (filtro.tipo >= 0 && filtro.tipo < static_cast<int>(std::size(kTipos))) {
    const TipoServidor& t = kTipos[filtro.tipo];
    if (t.condicao) s.linhas << QString::fromUtf8(t.condicao);
    if (t.codigo) s.parametros.emplace_back(QStringLiteral("T"), db::Param::text(QString::fromLatin1(t.codigo)));
  }
  // Only an empty text drops the clause; a single space still filters. The typed value travels as
  // a parameter and is not joined into the statement, so quotes in it cannot break the SQL.
  auto texto = [&](const QString& valor, const char* linha, const char* nome) {
    if (valor.isEmpty()) return;
    s.linhas << QString::fromLatin1(linha);
    s.parametros.emplace_back(QString::fromLatin1(nome), db::Param::text(valor));
  };
  texto(filtro.portariaNomeacao, " and adportaria =:P1 ", "P1");
  texto(filtro.portariaExoneracao, " and deportaria =:P2 ", "P2");
  texto(filtro.contrato, " and adcontrato =:P3 ", "P3");
  texto(filtro.matricula, " and admatricula=:P4 ", "P4");
  // The test is for a choice being present, not for its value, so a code of 0 would still filter.
  if (filtro.secretaria) {
    s.linhas << QStringLiteral(" and idsecr =:P5 ");
    s.parametros.emplace_back(QStringLiteral("P5"), db::Param::integer(*filtro.secretaria));
  }
  if (filtro.setor) {
    s.linhas << QStringLiteral(" and idsetor =:P6 ");
    s.parametros.emplace_back(QStringLiteral("P6"), db::Param::integer(*filtro.setor));
  }
  // The ordering has to be the last line, since the conditions before it all extend the where
  // clause.
  s.linhas << (filtro.ordemNome ? QStringLiteral(" order by nome") : QStringLiteral(" order by codigo"));
  return s;
}

TfrmRelServidor::TfrmRelServidor(QWidget* parent, const QString& pastaPrograma)
    : QDialog(parent),
      sqlSecretaria(core::Dmdados->DataBase),
      sqlSetor(core::Dmdados->DataBase),
      sqlServidores(core::Dmdados->DataBase),
      Impressao(core::Dmdados->DataBase, pastaPrograma, this) {
  setWindowTitle(QStringLiteral("Relatório de Servidores"));
  setFixedSize(414, 374);
  setSizeGripEnabled(false);

  ui::colourBand(this, QRect(0, 0, 414, 25), ui::kBandDarkBlue);
  ui::colourBand(this, QRect(0, 349, 414, 25), ui::kBandDarkBlue);

  ComboTipo = lista(this, QStringLiteral("ComboTipo"), QStringLiteral("Mostrar"), 21, 54, 219);
  for (const TipoServidor& t : kTipos) ComboTipo->addItem(QString::fromUtf8(t.item));
  ComboTipo->setCurrentIndex(0);

  EditPortNomea = campoTexto(this, QStringLiteral("EditPortNomea"), QStringLiteral("Portaria Nomeação"), 272, 54, 112);
  EditPortExonera =
      campoTexto(this, QStringLiteral("EditPortExonera"), QStringLiteral("Portaria Exoneração"), 272, 100, 112);
  EditContrato = campoTexto(this, QStringLiteral("EditContrato"), QStringLiteral("Contrato"), 16, 160, 120);
  EditMatricula = campoTexto(this, QStringLiteral("EditMatricula"), QStringLiteral("Matricula"), 192, 160, 112);

  DBLookupSecretaria =
      escolha(this, sqlSecretaria, QStringLiteral("DBLookupSecretaria"), QStringLiteral("Secretaria"), 16, 203);
  DBLookupSetor = escolha(this, sqlSetor, QStringLiteral("DBLookupSetor"), QStringLiteral("Setor"), 16, 248);

  Ordem = new QGroupBox(QStringLiteral("Ordenar Por"), this);
  Ordem->setObjectName(QStringLiteral("Ordem"));
  Ordem->setGeometry(16, 280, 88, 55);
  // Radio buttons under the same parent exclude each other, so the separate group boxes keep the
  // choice of order independent of the choice of mode.
  OrdemCodigo = new QRadioButton(QStringLiteral("Código"), Ordem);
  OrdemCodigo->setGeometry(8, 16, 76, 17);
  OrdemNome = new QRadioButton(QStringLiteral("Nome"), Ordem);
  OrdemNome->setGeometry(8, 34, 76, 17);
  OrdemCodigo->setChecked(true);

  BitBtn1 = new QPushButton(QStringLiteral("Imprimir"), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn1->setGeometry(152, 295, 99, 40);

  Modo = new QGroupBox(QStringLiteral("Modo"), this);
  Modo->setObjectName(QStringLiteral("Modo"));
  Modo->setGeometry(288, 280, 96, 66);
  ModoNormal = new QRadioButton(QStringLiteral("Normal"), Modo);
  ModoNormal->setGeometry(8, 18, 84, 17);
  ModoDesingner = new QRadioButton(QStringLiteral("Desingner"), Modo);
  ModoDesingner->setGeometry(8, 38, 84, 17);
  ModoNormal->setChecked(true);

  // No key of its own: Enter does not press "Imprimir".
  BitBtn1->setAutoDefault(false);
  BitBtn1->setDefault(false);
  connect(BitBtn1, &QPushButton::clicked, this, ui::guard([this] { BitBtn1Click(); }));
  Impressao.setExportacao(QStringLiteral("Relação de Servidores"), PermiteExportarServidores);
  // The filters are read from the widgets when this callback runs, not remembered from the click.
  // Type and order are recorded each time, the other filters only when filled in.
  Impressao.setLeitura([this](const db::Dataset& linhas, core::Leitura tipo) {
    const FiltroRelServidor f = Filtro();
    QJsonObject filtros{{QStringLiteral("tipo"), ComboTipo->currentText()},
                        {QStringLiteral("ordem"), f.ordemNome ? QStringLiteral("nome") : QStringLiteral("codigo")}};
    const auto texto = [&filtros](const char* nome, const QString& valor) {
      if (!valor.isEmpty()) filtros.insert(QLatin1String(nome), valor);
    };
    texto("portaria_nomeacao", f.portariaNomeacao);
    texto("portaria_exoneracao", f.portariaExoneracao);
    texto("contrato", f.contrato);
    texto("matricula", f.matricula);
    if (f.secretaria) filtros.insert(QStringLiteral("secretaria"), *f.secretaria);
    if (f.setor) filtros.insert(QStringLiteral("setor"), *f.setor);
    core::RegistraLista(tipo, QStringLiteral("Relação de Servidores"), linhas, filtros);
  });
}

TfrmRelServidor::~TfrmRelServidor() = default;

FiltroRelServidor TfrmRelServidor::Filtro() const {
  FiltroRelServidor f;
  f.tipo = ComboTipo->currentIndex();
  f.portariaNomeacao = EditPortNomea->text();
  f.portariaExoneracao = EditPortExonera->text();
  f.contrato = EditContrato->text();
  f.matricula = EditMatricula->text();
  f.secretaria = chaveEscolhida(DBLookupSecretaria);
  f.setor = chaveEscolhida(DBLookupSetor);
  f.ordemNome = OrdemNome->isChecked();
  return f;
}

// A show event can come again, for instance when the window is restored, so the flag limits
// centring and loading to the first one. It is set before FormShow runs, so a failed load is not
// repeated by a later show event.
void TfrmRelServidor::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (m_mostrado) return;
  m_mostrado = true;
  ui::centerOnMainWindow(this);
  ui::guarded([this] { FormShow(); });
}

// Both lists are loaded whole and independently: choosing a secretariat does not narrow the
// sectors, and the statement then requires both codes to match.
void TfrmRelServidor::FormShow() {
  abre(sqlSecretaria, QStringLiteral("select * from secretaria order by codigo"));
  abre(sqlSetor, QStringLiteral("select * from setor order by codigo"));
}

void TfrmRelServidor::keyPressEvent(QKeyEvent* event) {
  // The screen is closed with its close box only; Esc does nothing here.
  if (event->key() == Qt::Key_Escape) {
    // QDialog would answer Esc by rejecting the dialog, so the key must not reach the base class.
    // Accepting the event also keeps it from passing on to the parent.
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TfrmRelServidor::BitBtn1Click() {
  const SqlRelServidor s = MontaSqlRelServidor(Filtro());
  sqlServidores.close();
  // The dataset is reused for each click and the lines below are appended, so without this the
  // second print would send two selects in one statement.
  sqlServidores.query().clear();
  for (const QString& linha : s.linhas) sqlServidores.sql().append(linha);
  for (const auto& [nome, valor] : s.parametros) sqlServidores.setParam(nome, valor);
  sqlServidores.open();
  sqlServidores.first();
  // The query runs in designer mode too, because Imprimir binds the dataset as the report's source
  // before it looks at the mode.
  Impressao.Imprimir(kRelServidores.codigo, QString::fromLatin1(kRelServidores.arquivo), sqlServidores,
                     ModoDesingner->isChecked() ? ModoImpressao::Designer : ModoImpressao::Visualizar);
}

}  // namespace velorin::reports
