/*
 * Builds the login tab of the staff register and handles its buttons for password, rights and
 * photo. Field tables are handed to one FieldForm, which makes the bound controls; these are then
 * fetched back by column name, laid out and connected. The handlers work on the record held by the
 * shared TServidorDados. A new password is written to the database at once, while a photo only
 * changes the record's field and waits for the record to be saved. Each handler checks the record
 * or the user's rights before it opens a dialog or changes anything.
 */
#include "staff/cadastro/UservidorLogin.h"

#include "access/USenha.h"
#include "access/Ulogin.h"
#include "core/UdmControle.h"
#include "core/sessao.h"
#include "platform/db/dataset.h"
#include "platform/files/wholefile.h"
#include "platform/desktop/termination.h"
#include "platform/image/photo.h"
#include "platform/ui/datebox.h"
#include "platform/ui/fieldform.h"
#include "platform/ui/guard.h"
#include "platform/ui/pictureframe.h"
#include "platform/ui/progressdialog.h"
#include "platform/ui/prompts.h"
#include "staff/UservidorDados.h"
#include "staff/cadastro/UservidorCadastroRegras.h"

#include <QBoxLayout>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>

#include <utility>

namespace velorin::staff {

namespace {

using ui::FieldKind;

const QString kFoto = QStringLiteral("imagem");

// Why a picture file cannot be the photo; an empty text when it can.
QString MotivoRecusaFoto(const QString& arquivo, QByteArrayView conteudo) {
  const QString nome = QFileInfo(arquivo).fileName();
  const image::JpegCheckResult r = image::checkJpegPicture(conteudo);
  switch (r.problem) {
    case image::JpegCheck::Ok:
      return {};
    case image::JpegCheck::NotJpeg:
      return QStringLiteral("O arquivo %1 não é uma imagem JPEG.").arg(nome);
    case image::JpegCheck::Truncated:
      return QStringLiteral("A imagem %1 está incompleta ou danificada.").arg(nome);
    case image::JpegCheck::TooLarge: {
      const QLocale br(QLocale::Portuguese, QLocale::Brazil);
      return QStringLiteral("A imagem %1 é grande demais: %2 × %3 pixels; uma foto pode ter até %4 milhões de pixels.")
          .arg(nome, br.toString(r.size.width()), br.toString(r.size.height()),
               br.toString(image::maxPhotoPixels() / 1000000));
    }
    // Shares the general message below the switch, which also serves a result that matches none of
    // the cases.
    case image::JpegCheck::Undecodable:
      break;
  }
  return QStringLiteral("Não foi possível ler a imagem %1.").arg(nome);
}

// The key on the password button.
QIcon iconeChave() {
  QPixmap px(16, 16);
  // A new QPixmap has undefined pixels, so it is cleared to transparent before the key is drawn
  // over it.
  px.fill(Qt::transparent);
  QPainter p(&px);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(150, 110, 20), 2));
  p.setBrush(QColor(230, 190, 60));
  p.drawEllipse(QRectF(1.5, 1.5, 7, 7));
  p.drawLine(QPointF(7.5, 7.5), QPointF(14, 14));
  p.drawLine(QPointF(11.5, 11.5), QPointF(13.5, 9.5));
  return QIcon(px);
}

}  // namespace

// The steps depend on each other: the tables describe the fields, the grids create their controls,
// and only then can tab stops, controls and buttons be looked up by name.
TAbaLogin::TAbaLogin(TServidorDados& dados, QWidget* parent) : QWidget(parent), m_dados(dados) {
  setObjectName(QStringLiteral("TabLogin"));
  Campos = new ui::FieldForm(*dados.DsServidores, this);

  const std::vector<ui::Field> camposUsuario = {
      {.caption = QStringLiteral("Apelido / Usuário *"), .column = QStringLiteral("apelido"), .span = 2},
      {.caption = QStringLiteral("Senha"), .column = QStringLiteral("senha"), .kind = FieldKind::Masked,
       .buttons = {{.hint = QStringLiteral("Adicionar ou Alterar Senha"), .name = QStringLiteral("btSenha"), .takesFocus = true}},
       .newRow = true},
      {.caption = QStringLiteral("Vencimento"), .column = QStringLiteral("venci"), .kind = FieldKind::Date,
       .captionHint =
           QStringLiteral("Quando o campo vencimente é preenchido o usuário tem até esta data para usar o sistema")},
  };
  const std::vector<ui::Field> campoFoto = {
      {.caption = QStringLiteral("Foto"), .column = QStringLiteral("imagem"), .kind = FieldKind::Picture,
       .buttons = {{.text = QStringLiteral("Carregar Imagem"), .name = QStringLiteral("btCarregarImagem")},
                   {.text = QStringLiteral("Excluir Imagem"), .name = QStringLiteral("btExcluirImagem")},
                   {.text = QStringLiteral("Webcam"), .name = QStringLiteral("btWebcam")}}},
  };
  // Created ahead of its table because the table entry carries the pointer to the ready-made
  // widget.
  btAcessos = new QPushButton(QStringLiteral("Acessos"));
  const std::vector<ui::Field> campoAcessos = {
      {.kind = FieldKind::Widget, .hint = QStringLiteral("Segurança e Acessos"), .name = QStringLiteral("btAcessos"),
       .widget = btAcessos},
  };
  const std::vector<ui::Field> carimbos = {
      {.caption = QStringLiteral("Data Cadastro"), .column = QStringLiteral("data_cad"),
       .format = ui::ValueFormat::Date, .readOnly = true},
      {.caption = QStringLiteral("Data Alteraração"), .column = QStringLiteral("dth_alter"),
       .format = ui::ValueFormat::DateTime, .readOnly = true},
  };
  QWidget* usuario = Campos->grid(camposUsuario, {.columns = 2}, this);
  QWidget* foto = Campos->grid(campoFoto, {}, this);
  QWidget* acessos = Campos->grid(campoAcessos, {}, this);
  QWidget* datas = Campos->grid(carimbos, {.columns = 2}, this);
  // Tab goes through the tables in their order, whatever their places.
  for (const std::vector<ui::Field>* tabela : {&camposUsuario, &campoFoto, &campoAcessos, &carimbos})
    for (const ui::Field& f : *tabela) m_paradas += Campos->tabStops(f.column.isEmpty() ? f.name : f.column);

  DBEditApelido = Campos->control<QLineEdit>(QStringLiteral("apelido"));
  DBEditSenha = Campos->control<QLineEdit>(QStringLiteral("senha"));
  // The grid makes the button from the table entry, so the icon, which the table does not give, is
  // set afterwards.
  btSenha = qobject_cast<QToolButton*>(Campos->button(QStringLiteral("senha")));
  btSenha->setIcon(iconeChave());
  DBDateVenci = Campos->control<ui::DateBox>(QStringLiteral("venci"));
  DBImage = Campos->control<ui::PictureFrame>(QStringLiteral("imagem"));
  // The number is the button's place in the campoFoto table: 0 loads, 1 deletes, 2 is the webcam.
  // Reordering that table without changing these numbers would tie the click handlers to the wrong
  // buttons.
  btCarregarImagem = qobject_cast<QToolButton*>(Campos->button(QStringLiteral("imagem"), 0));
  btExcluirImagem = qobject_cast<QToolButton*>(Campos->button(QStringLiteral("imagem"), 1));
  btWebcam = qobject_cast<QToolButton*>(Campos->button(QStringLiteral("imagem"), 2));
  for (QToolButton* b : {btCarregarImagem, btExcluirImagem, btWebcam})
    b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  btAcessos->setMinimumSize(90, 70);
  btAcessos->setAutoDefault(false);
  DBEditDataCad = Campos->control<QLineEdit>(QStringLiteral("data_cad"));
  DBEditDthAlter = Campos->control<QLineEdit>(QStringLiteral("dth_alter"));

  // The user's fields and stamps at the left, the way to the rights, the photo at the right.
  auto* esquerda = new QVBoxLayout;
  esquerda->addWidget(usuario);
  esquerda->addWidget(datas);
  esquerda->addStretch();
  auto* linha = new QHBoxLayout(this);
  linha->setContentsMargins(6, 4, 6, 4);
  // The left column and the photo share the spare width 3 to 2; the rights button between them has
  // stretch 0 and does not compete for it.
  linha->addLayout(esquerda, 3);
  linha->addWidget(acessos, 0, Qt::AlignVCenter);
  linha->addWidget(foto, 2);

  connect(btSenha, &QToolButton::clicked, this, ui::guard([this] { btSenhaClick(); }));
  connect(btCarregarImagem, &QToolButton::clicked, this, ui::guard([this] { btCarregarImagemClick(); }));
  connect(btExcluirImagem, &QToolButton::clicked, this, ui::guard([this] { btExcluirImagemClick(); }));
  connect(btAcessos, &QPushButton::clicked, this, ui::guard([this] { btAcessosClick(); }));
  // "Webcam" does nothing.
}

QList<QWidget*> TAbaLogin::Paradas() const { return m_paradas; }

// Goes through the checks in order: a saved record, the right to alter, then either the right over
// permissions (another user) or the current password (one's own record). Only after these does the
// dialog for the new password open, and its result comes back through the global
// core::SenhaUsuario, not through a return value.
void TAbaLogin::btSenhaClick() {
  m_dados.DsServidores->restorePending();  // a change kept across a lost connection
  // Needs a saved record, because the password is written by the servant's code; a code below 1
  // stops here.
  if (m_dados.Codigo() < 1) {
    ui::notice(QStringLiteral("Você Deve Salvar os Dados do Usuário Para Alterar Senha."));
    return;
  }
  if (!core::Permite(TelaServidor, core::Acao::Alterar)) return;
  if (m_dados.Codigo() != core::DadosUsuario.Codigo) {
    // Another user's password opens that user's account: it takes the right to give rights too.
    if (!core::Permite(TelaServidor, core::Acao::Permissoes)) return;
  } else if (!ConfereSenhaAtual()) {
    return;
  }
  // Emptied first, so that a password handed back earlier is never taken for this one.
  core::SenhaUsuario.clear();
  {
    // The inner block destroys the dialog before its result is taken from the global.
    access::TfrmSenhaAlterar senhaAlterar(window());
    desktop::execModal(senhaAlterar);
  }
  const QString senha = std::exchange(core::SenhaUsuario, QString());  // the hash does not linger
  // Still empty means the dialog handed back no new password, so nothing is written and no message
  // appears.
  if (senha.isEmpty()) return;

  // Only `senha` is written, by code: the record's other changes stay pending for "Salvar", with
  // its checks and stamps.
  db::Dataset& sql = *m_dados.sqlServidores;
  // False is reported as a record not found, and the success message below is then skipped.
  if (!GravaSenha(sql.session(), m_dados.Codigo(), senha)) {
    ui::notice(QStringLiteral("Servidor não localizado."));
    return;
  }
  // With nothing pending the record is read again and shows that it has a password now.
  if (sql.state() == db::Dataset::State::Browsing) sql.refresh();
  ui::notice(SenhaAlterada);
}

// Asks for the password in its own dialog and checks it against the database for this servant's
// code. Cancelling returns false without a message, and a refusal returns false after a notice;
// btSenhaClick stops on both.
bool TAbaLogin::ConfereSenhaAtual() {
  QString digitada;
  {
    access::TfrmSenhaAtual senhaAtual(window());
    if (desktop::execModal(senhaAtual) != QDialog::Accepted) return false;
    // Copied out while the dialog still exists, since it is destroyed at the end of this block.
    digitada = senhaAtual.senha();
  }
  const access::ConferenciaSenha c =
      access::ConfereSenhaDoServidor(m_dados.sqlServidores->session(), m_dados.Codigo(), digitada);
  if (c != access::ConferenciaSenha::Recusada) return true;
  ui::notice(QStringLiteral("A Senha Atual não Confere"));
  return false;
}

// Opens the rights page only for a record that has a code and a user who may change permissions;
// kept changes are restored first, so the code tested is that of the restored record.
void TAbaLogin::btAcessosClick() {
  m_dados.DsServidores->restorePending();
  if (m_dados.Codigo() <= 0) {
    ui::notice(QStringLiteral("Servidor não localizado."));
    return;
  }
  if (!core::Permite(TelaServidor, core::Acao::Permissoes)) return;
  m_dados.MostrarPagina(TPagina::Acessos);
}

void TAbaLogin::btCarregarImagemClick() {
  // Asked before the file dialog, so nobody picks a file for a record that cannot be edited.
  if (!m_dados.EditaRegistro()) return;
  const QString arquivo =
      ui::openFileName(QStringLiteral("Carregar Emagem"), {}, FiltroDialogo(QStringLiteral("Files | *.jpg;*.Jpeg")));
  if (arquivo.isEmpty()) return;
  // Held against [Foto] TamanhoMaximoMB before it is read (it is read again at every load and
  // login), and read off the window's thread, like any file the user picks.
  const qint64 limite = core::ConfVelorin::lerLimites(m_dados.ArquivoConfiguracao).foto;
  ui::FileRead lido;
  {
    // The block closes the progress dialog before an outcome is reported, so no error appears
    // behind it.
    ui::ProgressDialog progresso(m_dados.sqlServidores->session(), window(), QStringLiteral("Carregar Imagem"));
    lido = ui::readFileInBackground(progresso, arquivo, limite, QStringLiteral("Lendo a imagem"));
  }
  // Giving up is not an error: the method leaves silently and the field keeps its photo.
  if (lido.outcome == ui::FileRead::Outcome::Cancelled) return;
  // Refused through the general error report; the photo stays as it was.
  if (lido.outcome == ui::FileRead::Outcome::TooLarge)
    throw files::FileError(QStringLiteral("A imagem %1 é grande demais: tem %2 MB, e uma foto pode ter até %3 MB.")
                               .arg(QFileInfo(arquivo).fileName(), Megabytes(lido.size), MegabytesInteiros(limite)));
  // The content is checked, not the file's extension: a text file renamed to .jpg passes the
  // dialog's filter but is refused here, before the field is touched.
  if (const QString motivo = MotivoRecusaFoto(arquivo, lido.bytes); !motivo.isEmpty()) throw files::FileError(motivo);
  // Reached only after every check has passed; the picture goes into the record's field in the
  // form encodePhoto gives it.
  m_dados.sqlServidores->setValue(kFoto, image::encodePhoto(lido.bytes));
}

void TAbaLogin::btExcluirImagemClick() {
  if (!m_dados.EditaRegistro()) return;
  // Stores a null value typed as a byte array, which says there is no photo, as opposed to a
  // picture of zero bytes.
  m_dados.sqlServidores->setValue(kFoto, QVariant(QMetaType(QMetaType::QByteArray)));
}

}  // namespace velorin::staff
