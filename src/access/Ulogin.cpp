/*
 * Runs the login window: looks a staff code up, shows the user's name and photo, checks the
 * password and opens the session. Leaving the code box loads the row into sqlservidores, which
 * feeds the name, the photo and later the password change. The password check reads the row again
 * through a dataset of its own, and at login a match on an old stored value is followed by an
 * attempt to replace it with a hash. A successful login fills core::DadosUsuario before calling
 * done(), because done() refuses to close over an existing main window until someone is logged in
 * or termination is requested.
 */
#include "access/Ulogin.h"

#include "access/USenha.h"
#include "access/passwords.h"
#include "core/Uconfbase.h"
#include "core/configuracao.h"
#include "core/UdmControle.h"
#include "core/Udmdados.h"
#include "core/sessao.h"
#include "platform/desktop/termination.h"
#include "platform/ini/inifile.h"
#include "platform/ui/guard.h"
#include "platform/image/photo.h"
#include "platform/ui/prompts.h"
#include "platform/ui/window.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QToolButton>

#include <cmath>
#include <stdexcept>

#ifndef VELORIN_VERSION
#error "VELORIN_VERSION comes from the build"
#endif

namespace velorin::access {

namespace {

// Shared by EditIdusuarioExit and AbrirServidor. The key and senha are selected along with the
// displayed fields because btTrocarSenhaClick edits this same row to store a new password.
const QString kSqlLookup = QStringLiteral("select codigo,apelido,senha,imagem  from servidores where codigo=:id");

// The page's background: a soft sky with a darker foot where the footer texts sit.
QPixmap figuraFundo(const QSize& tamanho) {
  QPixmap px = ui::verticalGradient(
      tamanho, {{0.0, QColor(236, 244, 250)}, {0.55, QColor(198, 222, 238)}, {1.0, QColor(96, 150, 190)}});
  QPainter p(&px);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 60));
  p.drawEllipse(QPointF(tamanho.width() * 0.85, tamanho.height() * 0.15), 150, 110);
  QColor veu = ui::kBandGreen;
  veu.setAlpha(40);
  p.setBrush(veu);
  p.drawEllipse(QPointF(tamanho.width() * 0.1, tamanho.height() * 1.05), 220, 90);
  return px;
}

// The silhouette shown while no photo of the user can be shown.
QPixmap figuraFotoPadrao(const QSize& tamanho) {
  QPixmap px(tamanho);
  px.fill(ui::kSilver);
  QPainter p(&px);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(238, 238, 238));
  const qreal w = tamanho.width(), h = tamanho.height();
  p.drawEllipse(QPointF(w / 2, h * 0.36), w * 0.2, w * 0.2);
  QPainterPath corpo;
  corpo.moveTo(w * 0.16, h);
  // Shoulders rising from the bottom edge. The curve peaks at about 0.715 of the height, clear of
  // the head: in the 125 by 121 frame the head ends near 69 and the shoulders begin near 87.
  corpo.cubicTo(w * 0.16, h * 0.62, w * 0.84, h * 0.62, w * 0.84, h);
  corpo.closeSubpath();
  p.drawPath(corpo);
  return px;
}

QIcon figuraConfiguracao() {
  QPixmap px(18, 18);
  px.fill(Qt::transparent);
  QPainter p(&px);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  const QPointF c(9, 9);
  for (int i = 0; i < 8; ++i) {
    p.save();
    p.translate(c);
    p.rotate(i * 45.0);
    p.drawRect(QRectF(-1.6, -8.5, 3.2, 4));
    p.restore();
  }
  p.drawEllipse(c, 5.8, 5.8);
  p.setBrush(ui::kBandGreen);
  p.drawEllipse(c, 2.4, 2.4);
  return QIcon(px);
}

QIcon figuraChave() {
  QPixmap px(18, 18);
  px.fill(Qt::transparent);
  QPainter p(&px);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(176, 124, 16), 2.2, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QPointF(5.5, 9), 3.5, 3.5);
  p.drawLine(QPointF(9, 9), QPointF(16.5, 9));
  p.drawLine(QPointF(14, 9), QPointF(14, 12.5));
  p.drawLine(QPointF(16.5, 9), QPointF(16.5, 12));
  return QIcon(px);
}

QLineEdit* caixa(QWidget* parent, const QString& nome, const QRect& geometria) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(nome);
  e->setGeometry(geometria);
  ui::setColour(e, QPalette::Base, ui::kPaleYellow);
  return e;
}

}  // namespace

ConferenciaSenha ConfereSenha(const QString& digitada, const QVariant& armazenada,
                              const QVariant& armazenadaMaiuscula) {
  const QString valor = armazenada.toString();
  // No stored password refuses every attempt, an empty typed one included.
  if (armazenada.isNull() || valor.isEmpty()) return ConferenciaSenha::Recusada;
  // The typed text has to arrive in upper case, since new hashes are made from upper-cased text;
  // nothing here converts it.
  if (isPasswordHash(valor)) return verifyPassword(digitada, valor) ? ConferenciaSenha::Confere : ConferenciaSenha::Recusada;
  // A legacy value: the server's upper() of the stored text against the typed one scrambled.
  const QByteArray esperado = armazenadaMaiuscula.toString().toUtf8();
  const QByteArray dado = core::TDmdados::Embaralha(digitada).toUtf8();
  // ConfereLegada is a success as well, so callers test for Recusada rather than for Confere.
  return constantTimeEquals(dado, esperado) ? ConferenciaSenha::ConfereLegada : ConferenciaSenha::Recusada;
}

ConferenciaSenha ConfereSenhaDoServidor(db::Session& sessao, int codigo, const QString& digitada) {
  const db::Result r = sessao.exec(QStringLiteral("select senha, upper(senha) as senhamaiuscula\n"
                                                  "from servidores\n"
                                                  "where codigo = :C"),
                                   {{QStringLiteral("C"), db::Param::integer(codigo)}});
  if (r.rowCount() == 0) return ConferenciaSenha::Recusada;
  return ConfereSenha(digitada, r.value(0, 0), r.value(0, 1));
}

TfrmLogin::TfrmLogin(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      sqlservidores(core::Dmdados->DataBase) {
  setObjectName(QStringLiteral("frmLogin"));
  setWindowTitle(QStringLiteral("LOGIN"));
  setFixedSize(467, 327);

  PTopo = ui::captionBand(this, QRect(0, 0, 467, 25), QStringLiteral("ENTRAR NO SISTEMA"), 13);
  PTopo->setObjectName(QStringLiteral("PTopo"));

  btConfig = new QToolButton(PTopo);
  btConfig->setObjectName(QStringLiteral("btConfig"));
  btConfig->setGeometry(0, 0, 24, 25);
  btConfig->setAutoRaise(true);
  btConfig->setIcon(figuraConfiguracao());
  btConfig->setToolTip(QStringLiteral("Configuração"));
  btConfig->setFocusPolicy(Qt::NoFocus);

  // One page; the elements lie over it in the window's own coordinates.
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  PageControl1->setGeometry(0, 25, 467, 277);
  PageControl1->setFocusPolicy(Qt::NoFocus);
  TabLogin = new QWidget;
  TabLogin->setObjectName(QStringLiteral("TabLogin"));
  auto* fundo = new QLabel(TabLogin);
  fundo->setScaledContents(true);
  fundo->setPixmap(figuraFundo(QSize(467, 260)));
  fundo->setGeometry(0, 0, 467, 260);
  PageControl1->addTab(TabLogin, QStringLiteral("Entrar no Sistema"));

  // Qt stacks siblings created later higher, so this and the controls below must come after
  // PageControl1 or the page would cover them.
  DBImage1 = new QLabel(this);
  DBImage1->setObjectName(QStringLiteral("DBImage1"));
  DBImage1->setGeometry(3, 54, 125, 121);
  ui::fillBackground(DBImage1, ui::kSilver);
  DBImage1->setAlignment(Qt::AlignCenter);

  lbCodigo = new QLabel(QStringLiteral("Cód Usuário"), this);
  lbCodigo->setGeometry(136, 56, 80, 16);
  EditIdusuario = caixa(this, QStringLiteral("EditIdusuario"), QRect(136, 73, 80, 23));
  // Nine digits are at most 999999999, which fits an int, so toInt() in btEntrarClick cannot
  // overflow.
  EditIdusuario->setMaxLength(9);
  EditIdusuario->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), EditIdusuario));
  lbCodigo->setBuddy(EditIdusuario);

  EditUsuario = caixa(this, QStringLiteral("EditUsuario"), QRect(222, 73, 223, 23));
  EditUsuario->setEnabled(false);
  ui::setColour(EditUsuario, QPalette::Text, ui::kNavy);  // display only, but readable
  {
    QPalette p = EditUsuario->palette();
    p.setColor(QPalette::Disabled, QPalette::Text, ui::kNavy);
    p.setColor(QPalette::Disabled, QPalette::Base, ui::kPaleYellow);
    EditUsuario->setPalette(p);
  }

  lbSenha = new QLabel(QStringLiteral("Senha"), this);
  lbSenha->setGeometry(136, 100, 80, 16);
  EditSenha = caixa(this, QStringLiteral("EditSenha"), QRect(136, 117, 153, 23));
  ConfigurarCaixaSenha(EditSenha, MaximoSenha);
  lbSenha->setBuddy(EditSenha);

  btTrocarSenha = new QToolButton(this);
  btTrocarSenha->setObjectName(QStringLiteral("btTrocarSenha"));
  btTrocarSenha->setGeometry(291, 116, 26, 25);
  btTrocarSenha->setAutoRaise(true);
  btTrocarSenha->setIcon(figuraChave());
  btTrocarSenha->setToolTip(QStringLiteral("Trocar Senha"));
  btTrocarSenha->setFocusPolicy(Qt::NoFocus);

  btEntrar = new QPushButton(QStringLiteral("Entrar"), this);
  btEntrar->setObjectName(QStringLiteral("btEntrar"));
  btEntrar->setGeometry(174, 224, 115, 39);
  btEntrar->setFont(ui::arialFont(13));
  // Enter presses "Entrar" only from the password box.
  btEntrar->setAutoDefault(false);

  lbVelorin = new QLabel(QStringLiteral("Velorin"), this);
  lbVelorin->setObjectName(QStringLiteral("lbVelorin"));
  lbVelorin->setFont(ui::arialFont(13));
  ui::setColour(lbVelorin, QPalette::WindowText, Qt::white);
  lbVelorin->setGeometry(8, 282, 120, 18);

  lbVersao = new QLabel(QStringLiteral("Versão : ") + QStringLiteral(VELORIN_VERSION), this);
  lbVersao->setObjectName(QStringLiteral("lbVersao"));
  lbVersao->setFont(ui::arialFont(13));
  ui::setColour(lbVersao, QPalette::WindowText, QColor(0, 0, 255));
  lbVersao->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lbVersao->setGeometry(259, 282, 200, 18);

  PRodape = ui::colourBand(this, QRect(0, 302, 467, 25));
  PRodape->setObjectName(QStringLiteral("PRodape"));

  setTabOrder(EditIdusuario, EditSenha);
  setTabOrder(EditSenha, btEntrar);

  sqlservidores.setSql(QStringLiteral("select codigo,apelido,senha,imagem from servidores where codigo=-1"));
  MostrarFoto();

  EditIdusuario->installEventFilter(this);
  connect(btEntrar, &QPushButton::clicked, this, ui::guard([this] { btEntrarClick(); }));
  connect(EditSenha, &QLineEdit::returnPressed, this, ui::guard([this] { btEntrarClick(); }));
  connect(btConfig, &QToolButton::clicked, this, ui::guard([this] { btConfigClick(); }));
  connect(btTrocarSenha, &QToolButton::clicked, this, ui::guard([this] { btTrocarSenhaClick(); }));

  ui::centerOnScreen(this);
  // Last, because it writes into EditIdusuario. Setting the text looks nothing up: that waits
  // until FormShow.
  ui::guarded([this] { FormCreate(); });
}

TfrmLogin::~TfrmLogin() = default;

void TfrmLogin::FormCreate() {
  core::ConfUser::criarSeAusente();
  EditIdusuario->setText(core::ConfUser::lerUsuario());
}

void TfrmLogin::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  ui::guarded([this] { FormShow(); });
}

void TfrmLogin::FormShow() {
  // Showing the window again to switch users ends the current login, which also makes PodeFechar
  // refuse to close over the main window.
  core::DadosUsuario.Logado = false;
  PageControl1->setCurrentWidget(TabLogin);
  setWindowTitle(QStringLiteral("LOGIN"));
  EditIdusuario->setFocus();
  if (EditIdusuario->text().isEmpty()) return;
  // A remembered code shows its name and photo at once.
  EditIdusuarioExit();
  EditSenha->setFocus();
}

bool TfrmLogin::eventFilter(QObject* watched, QEvent* event) {
  if (watched == EditIdusuario && event->type() == QEvent::KeyPress) {
    // Enter after the code goes on to the password, as Tab does (and so looks the code up).
    const int tecla = static_cast<QKeyEvent*>(event)->key();
    if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
      // Moving the focus sends FocusOut with the Tab reason to the code box, and the branch below
      // then does the lookup. Returning true keeps the key from the box and the dialog.
      EditSenha->setFocus(Qt::TabFocusReason);
      return true;
    }
  }
  if (watched == EditIdusuario && event->type() == QEvent::FocusOut) {
    // Leaving the box, not the window losing the focus to another one.
    const Qt::FocusReason motivo = static_cast<QFocusEvent*>(event)->reason();
    // Without this test, a notice opened over the window or a context menu on the code box would
    // query the database again.
    if (motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason)
      ui::guarded([this] { EditIdusuarioExit(); });
  }
  return QDialog::eventFilter(watched, event);
}

// Both texts start empty, so a code that finds no row clears both boxes, and btEntrarClick then
// asks for a user. An empty code runs no query.
void TfrmLogin::EditIdusuarioExit() {
  QString codigo, apelido;
  if (!EditIdusuario->text().isEmpty()) {
    sqlservidores.close();
    sqlservidores.setSql(kSqlLookup);
    sqlservidores.setParam(QStringLiteral("id"), db::Param::text(EditIdusuario->text()));
    sqlservidores.open();
    if (sqlservidores.first()) {
      codigo = sqlservidores.value(QStringLiteral("codigo")).toString();
      apelido = sqlservidores.value(QStringLiteral("apelido")).toString();
    }
    MostrarFoto();
  }
  // The code is rewritten as the database gives it: "007" becomes "7", the form AbrirServidor
  // compares with.
  EditIdusuario->setText(codigo);
  EditUsuario->setText(apelido);
}

void TfrmLogin::MostrarFoto() {
  const QByteArrayView armazenada = sqlservidores.isOpen() && !sqlservidores.isEmpty()
                                        ? sqlservidores.rawBytes(QStringLiteral("imagem"))
                                        : QByteArrayView();
  // Numbers each request so that a late result can be told apart: if request 4 is still decoding
  // when 5 starts, its result finds m_vezFoto at 5 and is dropped. The number goes up for small
  // photos too, because they also replace one still being decoded.
  const quint64 vez = ++m_vezFoto;
  // Read at the frame's size, never whole: a camera's photo would otherwise be kept at tens of
  // megabytes. A large one is decoded away from the window, which shows the default picture
  // meanwhile.
  if (armazenada.size() < image::kBackgroundDecodeBytes) {
    m_decodificandoFoto = false;
    PintarFoto(vez, image::decodePhoto(armazenada, DBImage1->size()));
    return;
  }
  m_decodificandoFoto = true;
  m_foto = QImage();
  DBImage1->setPixmap(figuraFotoPadrao(DBImage1->size()));
  // The bytes are copied with toByteArray(): armazenada is only a view, and the dataset may be
  // closed or hold another row before the decode ends.
  image::decodePhotoInBackground(armazenada.toByteArray(), DBImage1->size(), this,
                                 [this, vez](const QImage& foto) { PintarFoto(vez, foto); });
}

// Receives both the immediate and the background results; a null image leaves the silhouette. A
// stale result returns before m_decodificandoFoto is cleared, since that flag by then belongs to
// the newer request.
void TfrmLogin::PintarFoto(quint64 vez, const QImage& foto) {
  if (vez != m_vezFoto) return;  // another user was looked up meanwhile
  m_decodificandoFoto = false;
  m_foto = foto;
  QPixmap quadro = figuraFotoPadrao(DBImage1->size());
  if (!m_foto.isNull()) {
    QPainter p(&quadro);
    p.fillRect(quadro.rect(), ui::kSilver);
    // Fits the photo without distortion and centres it: 400 by 300 becomes 125 by 93 in the 125 by
    // 121 frame, drawn at x 0 and y 14.
    const QImage ajustada =
        m_foto.scaled(DBImage1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    p.drawImage(QPoint((quadro.width() - ajustada.width()) / 2, (quadro.height() - ajustada.height()) / 2), ajustada);
  }
  DBImage1->setPixmap(quadro);
  // Sent also when the silhouette is the final result, but not for the temporary one shown while
  // decoding or for a stale result.
  Q_EMIT fotoMostrada();
}

// Reads the row anew into a dataset of its own, so the check uses the present values and leaves
// sqlservidores and the photo alone.
TfrmLogin::Conferencia TfrmLogin::ConfereUsuario(const QString& codigo, const QString& senha) {
  db::Dataset sqlSenha(core::Dmdados->DataBase);
  sqlSenha.setSql(QStringLiteral("select codigo, apelido, senha, upper(senha) as senhamaiuscula,\n"
                                 "  inativo, venci, current_date as hoje\n"
                                 "from servidores\n"
                                 "where codigo = :C"));
  sqlSenha.setParam(QStringLiteral("C"), db::Param::text(codigo));
  sqlSenha.open();
  Conferencia c;
  if (!sqlSenha.first()) return c;
  c.armazenada = sqlSenha.value(QStringLiteral("senha")).toString();
  c.resultado = ConfereSenha(senha, sqlSenha.value(QStringLiteral("senha")),
                             sqlSenha.value(QStringLiteral("senhamaiuscula")));
  // Worked out even for a wrong password, so callers must look at resultado first and not tell
  // someone without the password that the user is blocked. The date comes from the server, not
  // from this computer's clock.
  c.bloqueio = core::MotivoBloqueioUsuario(sqlSenha.value(QStringLiteral("inativo")),
                                           sqlSenha.value(QStringLiteral("venci")).toDate(),
                                           sqlSenha.value(QStringLiteral("hoje")).toDate());
  return c;
}

void TfrmLogin::AtualizarHashLegado(const QString& codigo, const QString& senha, const QString& antiga) {
  // The login stands even when the value cannot be replaced now; the next login tries again.
  try {
    // The old value in the where clause makes this change nothing if the password was replaced
    // after the check, so a newer one is not overwritten. It must be the text as stored, not its
    // upper-cased form.
    core::Dmdados->DataBase.exec(QStringLiteral("update servidores\n"
                                                "set senha = :H\n"
                                                "where codigo = :C and senha = :A"),
                                 {{QStringLiteral("H"), db::Param::text(hashPassword(senha))},
                                  {QStringLiteral("C"), db::Param::text(codigo)},
                                  {QStringLiteral("A"), db::Param::text(antiga)}});
  } catch (const std::exception&) {
  }
}

void TfrmLogin::btEntrarClick() {
  // EditUsuario is filled only by a lookup that found a row, so a code not found stops here.
  if (EditIdusuario->text().isEmpty() || EditUsuario->text().isEmpty()) {
    EditIdusuario->setFocus();
    ui::notice(QStringLiteral("Informe um usuário."));
    return;
  }
  try {
    core::ConfUser::gravarUsuario(EditIdusuario->text());
  } catch (const files::FileError& e) {
    ui::showError(e.text());  // remembering the code is a convenience: the login goes on
  }
  const QString codigo = EditIdusuario->text();
  const QString senha = EditSenha->text().toUpper();
  const Conferencia c = ConfereUsuario(codigo, senha);
  if (c.resultado == ConferenciaSenha::Recusada) {
    // The notice shows over this window; once it is acknowledged the window closes and the
    // program ends.
    ui::notice(QStringLiteral("Usuário ou Senha Invalído."));
    desktop::requestTermination();
    return;
  }
  if (!c.bloqueio.isEmpty()) {
    // The right password of a dismissed or expired user: refused, the window stays for another.
    EditSenha->clear();
    EditSenha->setFocus();
    ui::notice(c.bloqueio);
    return;
  }
  // Done only after the blocking test, so a refused user's row is not written to. The password is
  // already upper-cased, as later logins will check it.
  if (c.resultado == ConferenciaSenha::ConfereLegada) AtualizarHashLegado(codigo, senha, c.armazenada);
  core::DadosUsuario.Codigo = codigo.toInt();
  core::DadosUsuario.Nome = EditUsuario->text();
  core::DadosUsuario.Logado = true;
  EditSenha->clear();
  done(QDialog::Accepted);
}

void TfrmLogin::btConfigClick() {
  core::TfrmConfigServidor configuracao;
  desktop::execModal(configuracao);
}

// Keeps the open row when it is the wanted one; otherwise loads that row and its photo. The
// caller's edit() and post() act on the current row, so staying on another would give the password
// to the wrong user.
void TfrmLogin::AbrirServidor(const QString& codigo) {
  if (sqlservidores.isOpen() && sqlservidores.first() &&
      sqlservidores.value(QStringLiteral("codigo")).toString() == codigo)
    return;
  sqlservidores.close();
  sqlservidores.setSql(kSqlLookup);
  sqlservidores.setParam(QStringLiteral("id"), db::Param::text(codigo));
  sqlservidores.open();
  MostrarFoto();
}

// Setting a new password first takes the current one, checked in the same way as at login, and a
// blocked user cannot change it. Unlike in btEntrarClick, a wrong password here does not end the
// program.
void TfrmLogin::btTrocarSenhaClick() {
  if (EditSenha->text().isEmpty()) {
    ui::notice(QStringLiteral("Informe a Senha."));
    EditSenha->setFocus();
    return;
  }
  const QString codigo = EditIdusuario->text();
  const QString senha = EditSenha->text().toUpper();
  const Conferencia c = codigo.isEmpty() ? Conferencia{} : ConfereUsuario(codigo, senha);
  if (c.resultado == ConferenciaSenha::Recusada) {
    ui::notice(QStringLiteral("Usuário ou Senha Invalído."));
    EditSenha->setFocus();
    return;
  }
  if (!c.bloqueio.isEmpty()) {
    ui::notice(c.bloqueio);
    EditSenha->setFocus();
    return;
  }
  // The dialog leaves this variable alone when it is closed without confirming, so an old value
  // would be taken for a new password below.
  core::SenhaUsuario.clear();
  {
    TfrmSenhaAlterar senhaAlterar(this);
    desktop::execModal(senhaAlterar);
  }
  if (!core::SenhaUsuario.isEmpty()) {
    // The new password goes to the row that was just checked, whatever the last lookup showed.
    AbrirServidor(codigo);
    sqlservidores.edit();
    // Already hashed by TfrmSenhaAlterar; hashing it again would store a value that the typed
    // password no longer matches.
    sqlservidores.setValue(QStringLiteral("senha"), core::SenhaUsuario);
    sqlservidores.post();
    core::SenhaUsuario.clear();
    EditIdusuario->setFocus();
  }
  EditSenha->clear();
  // After a change, the focus passes from the code box to this one; with the window active, that
  // counts as leaving the code box and looks the row up again.
  EditSenha->setFocus();
}

bool TfrmLogin::PodeFechar() const {
  // At start-up, with no main window yet, closing is free; afterwards it takes a login or a
  // termination request.
  return !core::JanelaPrincipal() || core::DadosUsuario.Logado || desktop::terminationRequested();
}

// QDialog sends accept(), reject() and the close button through done(), so this one test covers
// them all. A refused close leaves the dialog visible.
void TfrmLogin::done(int resultado) {
  // While switching users the window stays until someone logs in or the program ends.
  if (!PodeFechar()) return;
  QDialog::done(resultado);
}

void TfrmLogin::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) return;  // the window has no cancel: Esc does nothing
  QDialog::keyPressEvent(event);
}

}  // namespace velorin::access
