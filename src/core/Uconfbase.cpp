/*
 * Runs the dialog that edits the MariaDB settings held in an ini file and tries them out against
 * the server. Opening it creates the file if it is missing, then fills the boxes from what the
 * file holds. Testar connects with the values in the boxes and writes nothing; Salvar writes them
 * and then asks the program to end. The password is scrambled in the file and plain in the box,
 * and the same Embaralha call converts it in both directions.
 */
#include "core/Uconfbase.h"

#include "core/configuracao.h"
#include "core/Udmdados.h"
#include "platform/desktop/termination.h"
#include "platform/ui/guard.h"
#include "platform/ui/plaintext.h"
#include "platform/ui/prompts.h"
#include "platform/ui/window.h"

#include <errmsg.h>
#include <mysql.h>
#include <mysqld_error.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QToolButton>

#include <memory>

namespace velorin::core {

namespace {

// Deleter for the unique_ptr in testarMariaDB, so that each return there closes the handle,
// whether or not the connection was made.
struct FechaMysql {
  void operator()(MYSQL* m) const { mysql_close(m); }
};

// codigo is what MotivoFalhaConexao turns into a Portuguese sentence; texto is shown under it
// unchanged.
struct FalhaMariaDB {
  unsigned codigo;
  QString texto;  // the client library's own text
};

// Opens and closes a MariaDB connection; the client library's error when it fails.
std::optional<FalhaMariaDB> testarMariaDB(const QString& servidor, const QString& porta, const QString& base,
                                          const QString& usuario, const QString& senha, unsigned limiteSegundos) {
  std::unique_ptr<MYSQL, FechaMysql> conexao(mysql_init(nullptr));
  // With no handle there is nothing to ask for mysql_errno, so this failure gets its code and text
  // by hand.
  if (!conexao) return FalhaMariaDB{CR_OUT_OF_MEMORY, QStringLiteral("MySQL client ran out of memory")};
  MYSQL* m = conexao.get();
  // The client library reads these options when it connects, so they must all be set before
  // mysql_real_connect. Connecting, reading and writing each get the limit separately.
  mysql_options(m, MYSQL_OPT_CONNECT_TIMEOUT, &limiteSegundos);
  mysql_options(m, MYSQL_OPT_READ_TIMEOUT, &limiteSegundos);
  mysql_options(m, MYSQL_OPT_WRITE_TIMEOUT, &limiteSegundos);
  // Always over TCP, so that "localhost" means the port typed and not a local socket.
  unsigned protocolo = MYSQL_PROTOCOL_TCP;
  mysql_options(m, MYSQL_OPT_PROTOCOL, &protocolo);
  mysql_options(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
  // The UTF-8 copies are named variables because constData() points into them; they must outlive
  // the connect call.
  const QByteArray host = servidor.toUtf8(), db = base.toUtf8(), user = usuario.toUtf8(), pass = senha.toUtf8();
  // The error number and text belong to the handle, so they are copied into the result before
  // conexao closes it on return.
  if (!mysql_real_connect(m, host.constData(), user.constData(), pass.constData(), db.constData(),
                          porta.toUInt(), nullptr, 0))
    return FalhaMariaDB{mysql_errno(m), QString::fromUtf8(mysql_error(m))};
  return std::nullopt;
}

// Places a caption with its edit box 17 pixels below, where y is the top of the caption: y = 40
// puts the caption at 40 and the box at 57. The caption is 40 pixels wider than the box so that
// longer words fit over narrow ones. Both belong to parent, which deletes them.
QLineEdit* caixa(QWidget* parent, const QString& rotulo, const QString& nome, int x, int y, int largura) {
  auto* l = new QLabel(rotulo, parent);
  l->setGeometry(x, y, largura + 40, 16);
  auto* e = new QLineEdit(parent);
  e->setObjectName(nome);
  e->setGeometry(x, y + 17, largura, 23);
  ui::keepPlainText(e);
  l->setBuddy(e);
  return e;
}

// Shows the wait cursor for the length of a scope. Qt keeps override cursors on a stack, so each
// set needs exactly one restore; a copy would restore twice, hence no copying.
class CursorEspera {
 public:
  CursorEspera() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~CursorEspera() { QApplication::restoreOverrideCursor(); }
  CursorEspera(const CursorEspera&) = delete;
  CursorEspera& operator=(const CursorEspera&) = delete;
};

}  // namespace

// Handles both client library codes (CR_), raised when the server was not properly reached, and
// server codes (ER_), sent by a server that refused. An unlisted code gets the general sentence at
// the end, so the result is never empty.
QString MotivoFalhaConexao(unsigned codigo) {
  switch (codigo) {
    case CR_CONNECTION_ERROR:
    case CR_CONN_HOST_ERROR:
      return QStringLiteral("O servidor não aceitou a conexão. Confira o Servidor e a Porta.");
    case CR_UNKNOWN_HOST:
      return QStringLiteral("Servidor não encontrado. Confira o nome do Servidor.");
    case CR_SERVER_GONE_ERROR:
    case CR_SERVER_HANDSHAKE_ERR:
    case CR_SERVER_LOST:
    case CR_SERVER_LOST_EXTENDED:
      return QStringLiteral("O servidor não respondeu. Confira o Servidor e a Porta.");
    case ER_ACCESS_DENIED_ERROR:
    case ER_ACCESS_DENIED_NO_PASSWORD_ERROR:
      return QStringLiteral("O servidor recusou o Usuário ou a Senha.");
    case ER_DBACCESS_DENIED_ERROR:
      return QStringLiteral("O Usuário não tem acesso a esta Base de Dados.");
    case ER_BAD_DB_ERROR:
      return QStringLiteral("A Base de Dados não existe no servidor.");
    case ER_HOST_IS_BLOCKED:
    case ER_HOST_NOT_PRIVILEGED:
      return QStringLiteral("O servidor não aceita conexões deste computador.");
    case ER_CON_COUNT_ERROR:
      return QStringLiteral("O servidor está com todas as conexões ocupadas. Tente mais tarde.");
    case CR_SSL_CONNECTION_ERROR:
      return QStringLiteral("Não foi possível estabelecer a conexão segura com o servidor.");
    default:
      return QStringLiteral("O servidor recusou a conexão.");
  }
}

TfrmConfigServidor::TfrmConfigServidor(QWidget* parent) : TfrmConfigServidor(Opcoes{}, parent) {}

// Builds the whole form by hand at fixed positions, then calls FormCreate last, because that
// writes into the edit boxes created here.
TfrmConfigServidor::TfrmConfigServidor(Opcoes opcoes, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_arquivo(opcoes.arquivo.isEmpty() ? ConfConexao::caminhoPadrao() : opcoes.arquivo) {
  setWindowTitle(QStringLiteral("Configuração"));
  setFixedSize(409, 240);

  PTopo = ui::captionBand(this, QRect(0, 0, 409, 27), QStringLiteral("  Configurar o Orvane"), 13,
                          Qt::AlignLeft | Qt::AlignVCenter);

  EditServidor = caixa(this, QStringLiteral("Servidor"), QStringLiteral("EditServidor"), 16, 40, 152);
  EditPorta = caixa(this, QStringLiteral("Porta"), QStringLiteral("EditPorta"), 176, 40, 48);
  EditPorta->setMaxLength(4);
  EditPorta->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), EditPorta));
  EditDatabase = caixa(this, QStringLiteral("Base de Dados"), QStringLiteral("EditDatabase"), 232, 40, 160);
  EditUser = caixa(this, QStringLiteral("Usuário"), QStringLiteral("EditUser"), 16, 88, 152);
  EditSenha = caixa(this, QStringLiteral("Senha"), QStringLiteral("EditSenha"), 176, 88, 139);
  ui::setPasswordCharacter(EditSenha, QLatin1Char('#'));

  btTestar = new QToolButton(this);
  btTestar->setObjectName(QStringLiteral("btTestar"));
  btTestar->setText(QStringLiteral("Testar"));
  btTestar->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
  btTestar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  btTestar->setAutoRaise(true);
  // Clicking Testar leaves the focus in the box being edited, and the button is also left out of
  // the tab order below.
  btTestar->setFocusPolicy(Qt::NoFocus);
  btTestar->setGeometry(320, 102, 80, 28);

  btSalvar = new QPushButton(style()->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("Salvar"), this);
  btSalvar->setObjectName(QStringLiteral("btSalvar"));
  btSalvar->setGeometry(160, 150, 90, 34);

  PRodape = ui::colourBand(this, QRect(0, 213, 409, 27));

  setTabOrder(EditServidor, EditPorta);
  setTabOrder(EditPorta, EditDatabase);
  setTabOrder(EditDatabase, EditUser);
  setTabOrder(EditUser, EditSenha);
  setTabOrder(EditSenha, btSalvar);

  connect(btTestar, &QToolButton::clicked, this, ui::guard([this] { btTestarClick(); }));
  // This click is not wrapped like the one above because btSalvarClick guards its own work: the
  // request to end the program has to run after the guarded part, even when the save fails.
  connect(btSalvar, &QPushButton::clicked, this, [this] { btSalvarClick(); });
  EditServidor->setFocus();
  ui::centerOnScreen(this);

  ui::guarded([&] { FormCreate(opcoes.senhaPadrao); });
}

// Creates the file on first use and then reads it back in either case, so the boxes show what is
// stored. Embaralha is an XOR with a fixed mask, so applying it again to the stored password gives
// the plain one.
void TfrmConfigServidor::FormCreate(const std::optional<QString>& senhaPadrao) {
  if (!QFileInfo::exists(m_arquivo)) {
    // Only an absent option falls back to Velorin.ini; a senhaPadrao that is present but blank is
    // used as given.
    const QString senha = senhaPadrao ? *senhaPadrao : ConfVelorin::lerSenhaPadrao();
    ConfConexao::criacao(TDmdados::Embaralha(senha)).gravar(m_arquivo);
  }
  const ConfConexao c = ConfConexao::ler(m_arquivo);
  EditServidor->setText(c.Server);
  EditPorta->setText(c.Port);
  EditDatabase->setText(c.Database);
  EditUser->setText(c.user);
  EditSenha->setText(TDmdados::Embaralha(c.Password));
}

// Checks the server, port and database boxes in that order and stops at the first empty one,
// leaving the focus there. User and password may be empty: the server decides whether to accept
// them.
void TfrmConfigServidor::btTestarClick() {
  const auto informe = [](QLineEdit* caixa, const QString& aviso) {
    if (!caixa->text().isEmpty()) return false;
    ui::notice(aviso);
    caixa->setFocus();
    return true;
  };
  if (informe(EditServidor, QStringLiteral("Informe o Servidor"))) return;
  if (informe(EditPorta, QStringLiteral("Informe a Porta"))) return;
  if (informe(EditDatabase, QStringLiteral("Informe a Base de Dados"))) return;

  std::optional<FalhaMariaDB> erro;
  {
    // The inner block ends before any message is shown, so the user does not get the wait cursor
    // over the result dialog.
    const CursorEspera espera;
    erro = testarMariaDB(EditServidor->text(), EditPorta->text(), EditDatabase->text(), EditUser->text(),
                         EditSenha->text(), LimiteTesteSegundos);
  }
  if (erro) {
    // What went wrong in Portuguese, then the client's own text on the last line.
    ui::error(QStringLiteral("Atenção"),
              QStringLiteral("Não foi possível conecta-se com o banco de dados, Houve Erro\rDetalhes do Erro \r") +
                  MotivoFalhaConexao(erro->codigo) + QLatin1Char('\r') + erro->texto);
    return;
  }
  ui::notice(QStringLiteral("Conectado com Sucesso.."));
}

// Saves what the boxes hold without testing the connection or requiring any box to be filled.
void TfrmConfigServidor::btSalvarClick() {
  ui::guarded([this] {
    // The box keeps the plain password; the file gets it scrambled.
    const QString senha = EditSenha->text();
    const QString embaralhada = TDmdados::Embaralha(senha);
    // Scrambling twice must give the password back, otherwise the stored one could not be
    // recovered. Embaralha cuts its input at 255 bytes, so a password of 300 letters returns
    // shorter and is refused; so is one whose masked bytes do not survive as UTF-8. The throw
    // comes before gravar, so the file keeps its old contents.
    if (TDmdados::Embaralha(embaralhada) != senha)
      throw ErroConfiguracao(
          QStringLiteral("A senha é longa demais ou tem caracteres que não podem ser gravados no arquivo %1.")
              .arg(QDir::toNativeSeparators(m_arquivo)));
    ConfConexao c;
    c.Server = EditServidor->text();
    c.Port = EditPorta->text();
    c.Database = EditDatabase->text();
    c.user = EditUser->text();
    c.Password = embaralhada;
    c.gravar(m_arquivo);
    ui::notice(QStringLiteral("Dados Salvos Com Sucesso."));
  });
  // The program ends after a save, and also after a failed one once its error was shown.
  desktop::requestTermination();
}

}  // namespace velorin::core
