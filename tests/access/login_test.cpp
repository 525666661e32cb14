/*
 * Drives the login window with real keys and clicks over servants stored in the test database. A
 * test inserts its servants, may write a remembered code, and hands its steps to a helper that
 * runs them while the window is modal; what the login left behind is mostly checked once the
 * window has closed. The outcome is read from shared state: the session record, the request to end
 * the program, the recorded notices, ConfUser.ini and the stored password. Passwords are hashed or
 * scrambled in upper case before they are stored, because the window compares them that way. The
 * last test calls the password check directly, without a window.
 */
#include "access/Ulogin.h"
#include "access/USenha.h"
#include "access/passwords.h"
#include "core/UdmControle.h"
#include "core/configuracao.h"
#include "core/Udmdados.h"
#include "core/sessao.h"
#include "platform/desktop/termination.h"
#include "platform/ini/inifile.h"
#include "platform/image/photo.h"
#include "support/modal_helper.h"
#include "support/prompt_recorder.h"
#include "support/modules.h"
#include "support/widget_input.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>
#include <QtEndian>

#include <functional>
#include <memory>

namespace acesso = velorin::access;
namespace core = velorin::core;
namespace db = velorin::db;
namespace desktop = velorin::desktop;
using velorin::access::TfrmLogin;
using velorin::access::TfrmSenhaAlterar;
using velorin::db::Param;
using velorin::test::ModalHelper;
using velorin::test::PromptRecorder;
using velorin::test::typeText;
using velorin::test::RecordedPrompt;

namespace {

// Compared whole with the recorded notices, accents included, so these two must follow the
// program's texts letter by letter.
const QString kInformeUsuario = QStringLiteral("Informe um usuário.");
const QString kInvalido = QStringLiteral("Usuário ou Senha Invalído.");

// PNG loses nothing, so a pixel of the shown picture can be compared with Qt::red exactly. The
// size of 40 x 40 serves later to tell this photo from the camera's.
QByteArray pngVermelho() {
  QImage img(40, 40, QImage::Format_RGB32);
  img.fill(Qt::red);
  QByteArray bytes;
  QBuffer b(&bytes);
  b.open(QIODevice::WriteOnly);
  img.save(&b, "PNG");
  return bytes;
}

// The colour at the middle of the photo frame, as the user sees it.
QColor centroDaFoto(const TfrmLogin& f) { return f.DBImage1->pixmap().toImage().pixelColor(62, 60); }

// Holds the helpers that store servants, prepare ConfUser.ini and run the window. The
// parameterised suites below derive from it, so a change here reaches them all.
class LoginTest : public velorin::test::ModulesTest {
 protected:
  void SetUp() override {
    ModulesTest::SetUp();
    // A skip in the base SetUp only returns from that function, so this one has to stop by itself.
    if (IsSkipped()) return;
    // 4 is the lowest cost bcrypt takes; each hash made or checked in these tests would otherwise
    // take noticeably longer.
    acesso::setBcryptCost(4);
  }

  // Stores the values as given and returns the new code. A null text or picture becomes a database
  // null, while an empty one is stored as empty: QString() is a servant with no password,
  // QStringLiteral("") one whose password is empty. `senha` must already be a hash or a scrambled
  // text, since nothing is hashed here.
  int servidor(const QString& apelido, const QString& senha, const QByteArray& imagem = {}) {
    return scalar(QStringLiteral("insert into servidores (nome, apelido, senha, imagem) values (:n, :a, :s, :i) "
                                 "returning codigo"),
                  {{QStringLiteral("n"), Param::text(QStringLiteral("Servidor ") + apelido)},
                   {QStringLiteral("a"), apelido.isNull() ? Param::null() : Param::text(apelido)},
                   {QStringLiteral("s"), senha.isNull() ? Param::null() : Param::text(senha)},
                   {QStringLiteral("i"), imagem.isNull() ? Param::null() : Param::bytes(imagem)}})
        .toInt();
  }
  // Asks the database again at each call, so a test sees what the window really stored.
  QString senhaGravada(int codigo) {
    return scalar(QStringLiteral("select senha from servidores where codigo = :c"),
                  {{QStringLiteral("c"), Param::integer(codigo)}})
        .toString();
  }
  // To be called before the window is built, as a remembered code is shown when it opens.
  static void lembrar(const QString& codigo) {
    core::ConfUser::criarSeAusente();
    core::ConfUser::gravarUsuario(codigo);
  }
  // Reads the file's entry directly, so the check does not lean on the class that wrote it.
  static QString lembrado() {
    return velorin::ini::IniFile(core::ConfUser::caminho()).readString(QStringLiteral("Config"), QStringLiteral("Usuario"));
  }

  // The window as the start-up shows it: modal, with `passos` run on it once it is up.
  void executar(const std::function<void(TfrmLogin*)>& passos) {
    // The steps are handed over before execModal, which comes back only when the window has
    // closed. Whatever a test needs to know about the open window must therefore be noted inside
    // `passos`.
    TfrmLogin frm;
    ModalHelper modal;
    modal.then<TfrmLogin>([&](TfrmLogin* f) {
      // Closes the window even when an ASSERT has left the steps early; the modal loop would
      // otherwise keep the test waiting. The call names QDialog::done itself, going past any
      // override in the window, which may refuse to close while users are being switched. Once the
      // program's end has been requested, the window is left alone.
      const auto fecha = qScopeGuard([f] {
        if (f->isVisible() && !desktop::terminationRequested()) f->QDialog::done(QDialog::Rejected);
      });
      // Keys and focus only work as for a user when the window is active. A failed ASSERT leaves
      // just this lambda, with the guard above still closing the window.
      ASSERT_TRUE(QTest::qWaitForWindowActive(f));
      passos(f);
    });
    desktop::execModal(frm);
    EXPECT_TRUE(modal.waitDone());
    EXPECT_FALSE(frm.isVisible());
  }

  // Selecting the old text first makes the typed code replace it, so the helper can be used again
  // and again in one window.
  static void digitarCodigo(TfrmLogin* f, const QString& codigo) {
    f->EditIdusuario->setFocus();
    f->EditIdusuario->selectAll();
    typeText(f->EditIdusuario, codigo);
    QTest::keyClick(f->EditIdusuario, Qt::Key_Tab);  // leaving the box looks the code up
  }
  // Leaves the focus in the password box, so a test may go on with Return there.
  static void digitarSenha(TfrmLogin* f, const QString& senha) {
    f->EditSenha->setFocus();
    f->EditSenha->selectAll();
    typeText(f->EditSenha, senha);
  }
  static void entrar(TfrmLogin* f) { QTest::mouseClick(f->btEntrar, Qt::LeftButton); }

  // Keeps the notices in the order in which they came; the tests compare that list whole, so an
  // unexpected extra notice fails them too.
  PromptRecorder prompts;
};

TEST_F(LoginTest, the_window_shows_its_texts_and_boxes) {
  executar([](TfrmLogin* f) {
    EXPECT_EQ(f->windowTitle(), QStringLiteral("LOGIN"));
    EXPECT_EQ(f->size(), QSize(467, 327));
    EXPECT_EQ(f->PTopo->text(), QStringLiteral("ENTRAR NO SISTEMA"));
    EXPECT_EQ(f->btConfig->toolTip(), QStringLiteral("Configuração"));
    EXPECT_EQ(f->btTrocarSenha->toolTip(), QStringLiteral("Trocar Senha"));
    EXPECT_EQ(f->lbCodigo->text(), QStringLiteral("Cód Usuário"));
    EXPECT_EQ(f->lbSenha->text(), QStringLiteral("Senha"));
    EXPECT_EQ(f->btEntrar->text(), QStringLiteral("Entrar"));
    EXPECT_EQ(f->btEntrar->geometry(), QRect(174, 224, 115, 39));
    EXPECT_EQ(f->EditIdusuario->geometry().topLeft(), QPoint(136, 73));
    EXPECT_EQ(f->EditUsuario->geometry().topLeft(), QPoint(222, 73));
    EXPECT_EQ(f->EditSenha->geometry().topLeft(), QPoint(136, 117));
    // The frame of 125 x 121 is what puts its middle at (62, 60), the point that centroDaFoto
    // reads; a new size means a new point there.
    EXPECT_EQ(f->DBImage1->geometry(), QRect(3, 54, 125, 121));
    EXPECT_FALSE(f->EditUsuario->isEnabled());
    EXPECT_EQ(f->lbVelorin->text(), QStringLiteral("Velorin"));
    // Written out in full, so the test fails as soon as the label shows another version.
    EXPECT_EQ(f->lbVersao->text(), QStringLiteral("Versão : 1.0.0.27"));
    EXPECT_EQ(f->EditSenha->echoMode(), QLineEdit::Password);
    EXPECT_EQ(f->EditSenha->maxLength(), 30);
    EXPECT_EQ(f->focusWidget(), f->EditIdusuario);  // nothing remembered yet
  });
  EXPECT_TRUE(core::ConfUser::existe()) << "the window creates ConfUser.ini";
}

TEST_F(LoginTest, a_remembered_code_shows_its_name_and_photo_with_the_focus_in_the_password_box) {
  const int ana = servidor(QStringLiteral("ANA"), acesso::hashPassword(QStringLiteral("X")),
                           velorin::image::encodePhoto(pngVermelho(), QStringLiteral("png")));
  lembrar(QString::number(ana));
  executar([&](TfrmLogin* f) {
    EXPECT_EQ(f->EditIdusuario->text(), QString::number(ana));
    EXPECT_EQ(f->EditUsuario->text(), QStringLiteral("ANA"));
    EXPECT_EQ(centroDaFoto(*f), QColor(Qt::red));
    EXPECT_EQ(f->focusWidget(), f->EditSenha);
    // A remembered code only fills in the boxes; it does not stand for a login.
    EXPECT_FALSE(core::DadosUsuario.Logado);
  });
}

TEST_F(LoginTest, an_unknown_code_empties_both_boxes_and_an_empty_one_the_name) {
  const int ana = servidor(QStringLiteral("ANA"), QString(), velorin::image::encodePhoto(pngVermelho(), QStringLiteral("png")));
  executar([&](TfrmLogin* f) {
    // The default picture is never compared with a fixed colour: its middle is noted here before
    // any lookup. The check that it is not red keeps the later comparisons meaningful.
    const QColor padrao = centroDaFoto(*f);
    ASSERT_NE(padrao, QColor(Qt::red));
    digitarCodigo(f, QString::number(ana));
    ASSERT_EQ(f->EditUsuario->text(), QStringLiteral("ANA"));
    ASSERT_EQ(centroDaFoto(*f), QColor(Qt::red));
    // Emptied by hand: the name goes, the photo stays.
    f->EditIdusuario->setFocus();
    f->EditIdusuario->clear();
    QTest::keyClick(f->EditIdusuario, Qt::Key_Tab);
    EXPECT_TRUE(f->EditUsuario->text().isEmpty());
    EXPECT_EQ(centroDaFoto(*f), QColor(Qt::red));
    // An unknown code: both boxes empty, the default picture again.
    digitarCodigo(f, QString::number(ana + 1000));
    EXPECT_TRUE(f->EditIdusuario->text().isEmpty());
    EXPECT_TRUE(f->EditUsuario->text().isEmpty());
    EXPECT_EQ(centroDaFoto(*f), padrao);
    // Leading zeros are the same code.
    digitarCodigo(f, QStringLiteral("000") + QString::number(ana));
    EXPECT_EQ(f->EditIdusuario->text(), QString::number(ana));
  });
}

TEST_F(LoginTest, the_code_box_takes_only_up_to_nine_digits_typed_or_pasted) {
  executar([](TfrmLogin* f) {
    f->EditIdusuario->setFocus();
    // Typing goes key by key: the "a" is dropped and the digits around it stay.
    typeText(f->EditIdusuario, QStringLiteral("12a3"));
    EXPECT_EQ(f->EditIdusuario->text(), QStringLiteral("123"));
    f->EditIdusuario->clear();
    QApplication::clipboard()->setText(QStringLiteral("12ab34"));
    QTest::keyClick(f->EditIdusuario, Qt::Key_V, Qt::ControlModifier);
    // A pasted text with letters is refused whole, not filtered: "12ab34" does not become "1234".
    EXPECT_TRUE(f->EditIdusuario->text().isEmpty());
    QApplication::clipboard()->setText(QStringLiteral("123456789012"));
    QTest::keyClick(f->EditIdusuario, Qt::Key_V, Qt::ControlModifier);
    // Digits alone are taken but cut at nine, so 123456789012 leaves its first nine.
    EXPECT_EQ(f->EditIdusuario->text(), QStringLiteral("123456789"));
    // The longest code still looks up without an error.
    QTest::keyClick(f->EditIdusuario, Qt::Key_Tab);
    // Even 999999999, the largest nine-digit code, stays below the 2147483647 of a 32-bit integer.
    // The code is looked up, not found, and the box emptied like any unknown one.
    EXPECT_TRUE(f->EditIdusuario->text().isEmpty());
  });
  EXPECT_TRUE(prompts.prompts().empty()) << ::testing::PrintToString(prompts.texts());
}

TEST_F(LoginTest, a_user_without_apelido_cannot_log_in) {
  const int semNome = servidor(QString(), acesso::hashPassword(QStringLiteral("X")));
  // The 7 is a mark: if it is still in ConfUser.ini at the end, the refusal came before the code
  // was written.
  lembrar(QStringLiteral("7"));
  executar([&](TfrmLogin* f) {
    digitarCodigo(f, QString::number(semNome));
    // The code does exist, so its box keeps it, unlike an unknown code. The missing name alone is
    // what stops the login.
    ASSERT_EQ(f->EditIdusuario->text(), QString::number(semNome));
    ASSERT_TRUE(f->EditUsuario->text().isEmpty());
    digitarSenha(f, QStringLiteral("x"));
    entrar(f);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->focusWidget(), f->EditIdusuario);
  });
  EXPECT_EQ(prompts.texts(), QStringList{kInformeUsuario});
  EXPECT_FALSE(core::DadosUsuario.Logado);
  EXPECT_FALSE(desktop::terminationRequested());
  EXPECT_EQ(lembrado(), QStringLiteral("7")) << "nothing is written to ConfUser.ini";
}

// One pair of stored and typed password. `name` becomes part of the test's name, so it may hold
// only letters, digits and underscores.
struct CasoSenha {
  const char* name;
  const char* gravada;  // the password as it was set (upper case)
  const char* digitada;
};

class LoginSenhaTest : public LoginTest, public ::testing::WithParamInterface<CasoSenha> {};

TEST_P(LoginSenhaTest, the_password_is_compared_in_upper_case) {
  const CasoSenha& caso = GetParam();
  // Hashed exactly as written in the case, hence the upper case there. The window has to raise the
  // typed text to the same form; "ação 1" shows that this covers accented letters and leaves the
  // blank and the digit alone.
  const int ana = servidor(QStringLiteral("ANA"), acesso::hashPassword(QString::fromUtf8(caso.gravada)));
  executar([&](TfrmLogin* f) {
    digitarCodigo(f, QString::number(ana));
    digitarSenha(f, QString::fromUtf8(caso.digitada));
    entrar(f);
  });
  EXPECT_TRUE(prompts.prompts().empty()) << ::testing::PrintToString(prompts.texts());
  EXPECT_TRUE(core::DadosUsuario.Logado);
  EXPECT_EQ(core::DadosUsuario.Codigo, ana);
  EXPECT_EQ(core::DadosUsuario.Nome, QStringLiteral("ANA"));
  EXPECT_FALSE(desktop::terminationRequested());
  // A login that succeeds also leaves its code for the next start.
  EXPECT_EQ(lembrado(), QString::number(ana));
}

INSTANTIATE_TEST_SUITE_P(Casos, LoginSenhaTest,
                         ::testing::Values(CasoSenha{"lower_case", "SEGREDO", "segredo"},
                                           CasoSenha{"upper_case", "SEGREDO", "SEGREDO"},
                                           CasoSenha{"mixed_case", "SEGREDO", "SeGrEdO"},
                                           CasoSenha{"accented_letters", "AÇÃO 1", "ação 1"}),
                         [](const ::testing::TestParamInfo<CasoSenha>& caso) { return std::string(caso.param.name); });

TEST_F(LoginTest, enter_in_the_password_box_logs_in) {
  const int ana = servidor(QStringLiteral("ANA"), acesso::hashPassword(QStringLiteral("S")));
  executar([&](TfrmLogin* f) {
    digitarCodigo(f, QString::number(ana));
    digitarSenha(f, QStringLiteral("s"));
    // Return stands in for the click on the button, so only the key can have caused the login.
    QTest::keyClick(f->EditSenha, Qt::Key_Return);
  });
  EXPECT_TRUE(core::DadosUsuario.Logado);
}

TEST_F(LoginTest, enter_in_the_code_box_does_not_log_in) {
  const int ana = servidor(QStringLiteral("ANA"), acesso::hashPassword(QStringLiteral("S")));
  lembrar(QString::number(ana));
  executar([&](TfrmLogin* f) {
    // The right password is already in its box and the code is known, so nothing but the place of
    // the focus can hold the login back.
    digitarSenha(f, QStringLiteral("s"));
    f->EditIdusuario->setFocus();
    QTest::keyClick(f->EditIdusuario, Qt::Key_Return);
    EXPECT_TRUE(f->isVisible());
  });
  EXPECT_FALSE(core::DadosUsuario.Logado);
}

TEST_F(LoginTest, enter_in_the_code_box_moves_to_the_password_with_the_name_shown) {
  const int ana = servidor(QStringLiteral("ANA"), acesso::hashPassword(QStringLiteral("S")));
  executar([&](TfrmLogin* f) {
    f->EditIdusuario->setFocus();
    typeText(f->EditIdusuario, QString::number(ana));
    QTest::keyClick(f->EditIdusuario, Qt::Key_Return);
    // Asks the application which box has the keyboard, not just which one the window remembers.
    // The keys that follow are sent to the password box directly and would not show a wrong focus.
    EXPECT_EQ(QApplication::focusWidget(), f->EditSenha);
    EXPECT_EQ(f->EditUsuario->text(), QStringLiteral("ANA"));
    typeText(f->EditSenha, QStringLiteral("s"));
    QTest::keyClick(f->EditSenha, Qt::Key_Return);
  });
  EXPECT_TRUE(core::DadosUsuario.Logado);
  EXPECT_TRUE(prompts.prompts().empty());
}

TEST_F(LoginTest, a_legacy_scrambled_password_is_accepted_once_and_replaced_by_a_hash) {
  // The scrambled form is made from upper case as well, which is why "velha" fits it.
  const QString legada = core::TDmdados::Embaralha(QStringLiteral("VELHA"));
  const int ana = servidor(QStringLiteral("ANA"), legada);
  ASSERT_FALSE(acesso::isPasswordHash(senhaGravada(ana)));
  executar([&](TfrmLogin* f) {
    digitarCodigo(f, QString::number(ana));
    digitarSenha(f, QStringLiteral("velha"));
    entrar(f);
  });
  ASSERT_TRUE(core::DadosUsuario.Logado);
  const QString nova = senhaGravada(ana);
  EXPECT_TRUE(acesso::isPasswordHash(nova));
  // The hash that replaces the old form is made from the upper-case password, the form in which
  // later logins compare.
  EXPECT_TRUE(acesso::verifyPassword(QStringLiteral("VELHA"), nova));

  // The next login goes through the hash; the scrambled form no longer opens the door.
  core::DadosUsuario = {};
  executar([&](TfrmLogin* f) {
    digitarCodigo(f, QString::number(ana));
    digitarSenha(f, QStringLiteral("VELHA"));
    entrar(f);
  });
  EXPECT_TRUE(core::DadosUsuario.Logado);
  // The same text to the letter: bcrypt salts each hash anew, so a password hashed again at the
  // second login would show here as another text.
  EXPECT_EQ(senhaGravada(ana), nova);
  // Here the old scrambled text is typed as if it were the password. Against the hash it is just a
  // wrong one.
  EXPECT_EQ(acesso::ConfereSenha(legada, nova, nova.toUpper()), acesso::ConferenciaSenha::Recusada);
}

TEST_F(LoginTest, a_legacy_password_longer_than_bcrypt_reads_still_logs_in_and_is_kept) {
  // The 30 characters fill the password box. Bcrypt reads no more than 72 bytes, which is 24 of
  // these three-byte signs; a hash would leave the last six unchecked.
  const QString longa = QString(30, QChar(0x20AC));  // 30 × "€": 90 bytes
  const QString legada = core::TDmdados::Embaralha(longa);
  const int ana = servidor(QStringLiteral("ANA"), legada);
  executar([&](TfrmLogin* f) {
    digitarCodigo(f, QString::number(ana));
    digitarSenha(f, longa);
    entrar(f);
  });
  EXPECT_TRUE(core::DadosUsuario.Logado);
  // The login succeeds, yet the old form stays, where a shorter password would have been replaced
  // by its hash.
  EXPECT_EQ(senhaGravada(ana), legada);
}

struct CasoErrada {
  const char* name;
  const char* digitada;
};

// Lets GoogleTest print a case by its name; without it the struct would be shown as raw bytes,
// addresses included.
void PrintTo(const CasoErrada& c, std::ostream* os) { *os << c.name; }

class LoginSenhaErradaTest : public LoginTest, public ::testing::WithParamInterface<CasoErrada> {};

TEST_P(LoginSenhaErradaTest, a_wrong_password_ends_the_program_and_stores_nothing) {
  const QString hash = acesso::hashPassword(QStringLiteral("CERTA"));
  const int ana = servidor(QStringLiteral("ANA"), hash);
  // Starts as false, so the test also fails when no notice appears at all.
  bool sobreLogin = false;
  executar([&](TfrmLogin* f) {
    // The notice shows over the login window, which is still there and closes only after it.
    prompts.onPrompt = [&](const RecordedPrompt&) {
      // Noted while the notice is up: the window is still visible and active, and the end of the
      // program has not yet been requested. After the steps these conditions could no longer be
      // seen.
      sobreLogin = f->isVisible() && QApplication::activeWindow() == f && !desktop::terminationRequested();
    };
    digitarCodigo(f, QString::number(ana));
    digitarSenha(f, QString::fromUtf8(GetParam().digitada));
    entrar(f);
    // Checked straight after the click, before the guard in executar could have closed the window
    // itself.
    EXPECT_FALSE(f->isVisible());
  });
  EXPECT_TRUE(sobreLogin);
  EXPECT_EQ(prompts.texts(), QStringList{kInvalido});
  EXPECT_TRUE(desktop::terminationRequested());
  EXPECT_FALSE(core::DadosUsuario.Logado);
  // A refused password must not touch the stored one; the comparison covers the salt as well.
  EXPECT_EQ(senhaGravada(ana), hash);
  EXPECT_EQ(lembrado(), QString::number(ana)) << "the code was written before the check";
}

// An empty box gets the same refusal as wrong letters. The longest text repeats the right password
// beyond the box's 30 characters: what the box keeps begins with "certa" and must still be
// refused.
INSTANTIATE_TEST_SUITE_P(Casos, LoginSenhaErradaTest,
                         ::testing::Values(CasoErrada{"wrong_letters", "errada"}, CasoErrada{"empty", ""},
                                           CasoErrada{"thirty_accented_letters",
                                                      "ããããããããããééééééééééçççççççççç"},
                                           CasoErrada{"longer_than_the_box", "certacertacertacertacertacertacerta"}),
                         [](const ::testing::TestParamInfo<CasoErrada>& caso) { return std::string(caso.param.name); });

// A servant dismissed (inactive) or whose access end date ("Vencimento") is before the server's
// date cannot log in, with the right password too; up to that day he or she can.
struct CasoSituacao {
  const char* name;
  const char* atualizacao;  // what sets the servant's situation (`:c` is the code)
  QString aviso;            // the refusal; empty: logged in
};
void PrintTo(const CasoSituacao& c, std::ostream* os) { *os << c.name; }

class LoginSituacaoTest : public LoginTest, public ::testing::WithParamInterface<CasoSituacao> {};

TEST_P(LoginSituacaoTest, an_inactive_or_expired_user_is_refused_at_login) {
  const CasoSituacao& c = GetParam();
  const int ana = servidor(QStringLiteral("ANA"), acesso::hashPassword(QStringLiteral("CERTA")));
  sql(QString::fromUtf8(c.atualizacao), {{QStringLiteral("c"), Param::integer(ana)}});
  QString aviso = c.aviso;
  // The day is worked out by the database, as in the update that set it, so a test machine with
  // another date or time zone does not matter. Notices without "%1" are left as they are.
  if (aviso.contains(QLatin1String("%1")))
    aviso = aviso.arg(scalar(QStringLiteral("select to_char(current_date - 1, 'DD/MM/YYYY')")).toString());
  // Taken inside the steps, because executar has closed the window by the time it returns.
  bool aberta = false;
  executar([&](TfrmLogin* f) {
    digitarCodigo(f, QString::number(ana));
    digitarSenha(f, QStringLiteral("certa"));
    entrar(f);
    aberta = f->isVisible();
  });
  EXPECT_EQ(prompts.texts(), aviso.isEmpty() ? QStringList() : QStringList{aviso});
  // One expectation for both kinds of case: logged in exactly when no notice is expected.
  EXPECT_EQ(core::DadosUsuario.Logado, aviso.isEmpty());
  if (!aviso.isEmpty()) {
    EXPECT_TRUE(aberta) << "the window stays for another user";
    EXPECT_FALSE(desktop::terminationRequested()) << "the password was right: the program goes on";
  }
}

// Yesterday and today stand on either side of the limit, so a comparison off by one day fails one
// of the two. The last case sets both columns to their harmless values, to show that neither
// blocks by itself.
INSTANTIATE_TEST_SUITE_P(
    Casos, LoginSituacaoTest,
    ::testing::Values(
        CasoSituacao{"inactive", "update servidores set inativo = 1 where codigo = :c",
                     QStringLiteral("Usuário Inativo, Acesso Bloqueado.")},
        CasoSituacao{"access_ended_yesterday", "update servidores set venci = current_date - 1 where codigo = :c",
                     QStringLiteral("Acesso do Usuário Vencido em %1.")},
        CasoSituacao{"access_ends_today", "update servidores set venci = current_date where codigo = :c", {}},
        CasoSituacao{"active_without_an_end", "update servidores set inativo = 0, venci = null where codigo = :c", {}}),
    [](const ::testing::TestParamInfo<CasoSituacao>& caso) { return std::string(caso.param.name); });

TEST_F(LoginTest, a_user_without_a_password_never_logs_in) {
  // The two ways of having no password: a null column and an empty text. The password box is left
  // empty for both, so a plain comparison would find the empty one equal; it must be refused all
  // the same.
  const int semSenha = servidor(QStringLiteral("SEM"), QString());
  const int vazia = servidor(QStringLiteral("VAZIA"), QStringLiteral(""));
  for (const int codigo : {semSenha, vazia}) {
    // The refusal in the first round requests the program's end and leaves a notice. Both are
    // cleared, or the second round would start with them and find two notices instead of one.
    desktop::clearTerminationRequest();
    prompts.clear();
    executar([&](TfrmLogin* f) {
      digitarCodigo(f, QString::number(codigo));
      entrar(f);
    });
    EXPECT_EQ(prompts.texts(), QStringList{kInvalido}) << codigo;
    EXPECT_FALSE(core::DadosUsuario.Logado);
  }
}

TEST_F(LoginTest, closing_at_start_closes_without_a_login) {
  // Without a main window the login counts as the program's start, where closing it is allowed. A
  // main window left by another test would turn this into a switch of users.
  ASSERT_EQ(core::JanelaPrincipal(), nullptr);
  executar([](TfrmLogin* f) {
    f->close();
    EXPECT_FALSE(f->isVisible());
  });
  EXPECT_FALSE(core::DadosUsuario.Logado);
  EXPECT_TRUE(prompts.prompts().empty());
}

TEST_F(LoginTest, while_switching_users_only_a_login_closes_the_window) {
  QWidget principal;
  // Setting a main window is what makes this a switch of users; any widget will do.
  core::DefinirJanelaPrincipal(&principal);
  const int ana = servidor(QStringLiteral("ANA"), acesso::hashPassword(QStringLiteral("S")));
  executar([&](TfrmLogin* f) {
    // The close box and Esc are tried in turn, as they reach the dialog by different ways. Neither
    // may close it, and the login that follows shows that the window still works.
    f->close();
    EXPECT_TRUE(f->isVisible()) << "the close box";
    QTest::keyClick(f->EditIdusuario, Qt::Key_Escape);
    EXPECT_TRUE(f->isVisible()) << "Esc";
    digitarCodigo(f, QString::number(ana));
    digitarSenha(f, QStringLiteral("s"));
    entrar(f);
    EXPECT_FALSE(f->isVisible());
  });
  EXPECT_TRUE(core::DadosUsuario.Logado);
}

TEST_F(LoginTest, while_switching_users_a_wrong_password_still_ends_the_program) {
  QWidget principal;
  core::DefinirJanelaPrincipal(&principal);
  const int ana = servidor(QStringLiteral("ANA"), acesso::hashPassword(QStringLiteral("S")));
  executar([&](TfrmLogin* f) {
    digitarCodigo(f, QString::number(ana));
    digitarSenha(f, QStringLiteral("t"));
    entrar(f);
  });
  // The main window makes no difference here: the notice and the end of the program are those of a
  // wrong password at the start.
  EXPECT_EQ(prompts.texts(), QStringList{kInvalido});
  EXPECT_TRUE(desktop::terminationRequested());
}

TEST_F(LoginTest, the_password_change_asks_for_the_current_password_first) {
  const QString hash = acesso::hashPassword(QStringLiteral("S"));
  const int ana = servidor(QStringLiteral("ANA"), hash);
  executar([&](TfrmLogin* f) {
    digitarCodigo(f, QString::number(ana));
    // Clicked with the password box still empty, which gives the first of the two notices expected
    // below and puts the focus where the password is missing.
    QTest::mouseClick(f->btTrocarSenha, Qt::LeftButton);
    EXPECT_EQ(f->focusWidget(), f->EditSenha);
    // Now the box is filled, but wrongly: the second notice comes, the window stays and the focus
    // returns to the password.
    digitarSenha(f, QStringLiteral("ããããããããããééééééééééçççççççççç"));
    QTest::mouseClick(f->btTrocarSenha, Qt::LeftButton);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->focusWidget(), f->EditSenha);
  });
  EXPECT_EQ(prompts.texts(), (QStringList{QStringLiteral("Informe a Senha."), kInvalido}));
  EXPECT_FALSE(desktop::terminationRequested()) << "unlike Entrar, the program goes on";
  EXPECT_EQ(senhaGravada(ana), hash);
}

TEST_F(LoginTest, a_changed_password_is_stored_as_a_hash_and_opens_the_next_login) {
  // Stored in the old scrambled form, so the check before the change has to accept that form too.
  const int ana = servidor(QStringLiteral("ANA"), core::TDmdados::Embaralha(QStringLiteral("ANTIGA")));
  executar([&](TfrmLogin* f) {
    digitarCodigo(f, QString::number(ana));
    digitarSenha(f, QStringLiteral("antiga"));
    // A second helper for the dialog that opens over the login. Its steps are set before the
    // click, since the click comes back only when that dialog has closed.
    ModalHelper dialogo;
    dialogo.then<TfrmSenhaAlterar>([](TfrmSenhaAlterar* d) {
      d->EditSenha->setFocus();
      typeText(d->EditSenha, QStringLiteral("nova"));
      d->EditConfSenha->setFocus();
      // Typed in other letters than the box above: the two agree once both are in upper case.
      typeText(d->EditConfSenha, QStringLiteral("NOVA"));
      QTest::mouseClick(d->btConfirmar, Qt::LeftButton);
    });
    QTest::mouseClick(f->btTrocarSenha, Qt::LeftButton);
    // Without this count a dialog that never opened would leave its steps unrun and could go
    // unnoticed.
    EXPECT_EQ(dialogo.ran(), 1);
    EXPECT_TRUE(f->EditSenha->text().isEmpty());
    EXPECT_EQ(f->focusWidget(), f->EditSenha);
    EXPECT_TRUE(core::SenhaUsuario.isEmpty()) << "the hash does not linger in the session";
    // The new password logs in at once.
    digitarSenha(f, QStringLiteral("nova"));
    // The login goes through in the same window, so the new hash is used without the code being
    // looked up by hand again.
    entrar(f);
  });
  EXPECT_TRUE(prompts.prompts().empty()) << ::testing::PrintToString(prompts.texts());
  const QString gravada = senhaGravada(ana);
  EXPECT_TRUE(acesso::isPasswordHash(gravada));
  EXPECT_TRUE(acesso::verifyPassword(QStringLiteral("NOVA"), gravada));
  EXPECT_TRUE(core::DadosUsuario.Logado);
}

TEST_F(LoginTest, a_cancelled_password_change_stores_nothing) {
  const QString hash = acesso::hashPassword(QStringLiteral("S"));
  const int ana = servidor(QStringLiteral("ANA"), hash);
  executar([&](TfrmLogin* f) {
    digitarCodigo(f, QString::number(ana));
    // The password is right, so the dialog does open and it is the closing of it that is tested.
    digitarSenha(f, QStringLiteral("s"));
    ModalHelper dialogo;
    dialogo.then<TfrmSenhaAlterar>([](TfrmSenhaAlterar* d) { QTest::mouseClick(d->btFechar, Qt::LeftButton); });
    QTest::mouseClick(f->btTrocarSenha, Qt::LeftButton);
    EXPECT_EQ(dialogo.ran(), 1);
  });
  // Equal to the letter, so the old password was not even hashed again.
  EXPECT_EQ(senhaGravada(ana), hash);
}

TEST_F(LoginTest, the_new_password_goes_to_the_user_whose_password_was_checked) {
  const QString hashAna = acesso::hashPassword(QStringLiteral("A"));
  const int ana = servidor(QStringLiteral("ANA"), hashAna);
  const int beto = servidor(QStringLiteral("BETO"), acesso::hashPassword(QStringLiteral("B")));
  executar([&](TfrmLogin* f) {
    digitarCodigo(f, QString::number(ana));
    // This is Beto's password while Ana is still the user shown; it can only pass if the check
    // goes to Beto.
    digitarSenha(f, QStringLiteral("b"));
    // Beto's code typed over Ana's, and the flat button clicked without leaving the box.
    f->EditIdusuario->setFocus();
    f->EditIdusuario->selectAll();
    typeText(f->EditIdusuario, QString::number(beto));
    // Typing alone looks nothing up, so the window still shows Ana. The click has to look up the
    // code in the box before it checks the password and stores a new one.
    ASSERT_EQ(f->EditUsuario->text(), QStringLiteral("ANA"));
    ModalHelper dialogo;
    dialogo.then<TfrmSenhaAlterar>([](TfrmSenhaAlterar* d) {
      typeText(d->EditSenha, QStringLiteral("nova"));
      d->EditConfSenha->setFocus();
      typeText(d->EditConfSenha, QStringLiteral("nova"));
      QTest::mouseClick(d->btConfirmar, Qt::LeftButton);
    });
    QTest::mouseClick(f->btTrocarSenha, Qt::LeftButton);
    EXPECT_EQ(dialogo.ran(), 1);
  });
  // Both sides matter: Ana's password is untouched and the new one belongs to Beto, whose code
  // stood in the box.
  EXPECT_EQ(senhaGravada(ana), hashAna);
  EXPECT_TRUE(acesso::verifyPassword(QStringLiteral("NOVA"), senhaGravada(beto)));
}

// Puts a four-byte length, lowest byte first, before `resto`. The number is not worked out from
// the text, so a case can state a wrong one.
QByteArray cabecalho(quint32 n, const QByteArray& resto) {
  QByteArray b(4, '\0');
  qToLittleEndian<quint32>(n, b.data());
  return b + resto;
}

// One stored picture and whether it should show. `imagem` is a function so that the picture is
// made when its test runs, not when the cases are registered.
struct CasoFoto {
  const char* name;
  std::function<QByteArray()> imagem;
  bool mostra;  // the red picture is recognised
};

class LoginFotoTest : public LoginTest, public ::testing::WithParamInterface<CasoFoto> {};

TEST_P(LoginFotoTest, the_photo_frame_never_fails_on_a_stored_photo) {
  const int ana = servidor(QStringLiteral("ANA"), QString(), GetParam().imagem());
  lembrar(QString::number(ana));
  executar([&](TfrmLogin* f) {
    EXPECT_EQ(f->EditUsuario->text(), QStringLiteral("ANA"));
    EXPECT_EQ(centroDaFoto(*f) == QColor(Qt::red), GetParam().mostra);
    // The kept photo is null exactly when the frame falls back to the default picture.
    EXPECT_EQ(f->foto().isNull(), !GetParam().mostra);
  });
  EXPECT_TRUE(prompts.prompts().empty()) << ::testing::PrintToString(prompts.texts());
}

// A wrong kind text or no header at all still shows the picture, so its own bytes decide. The
// damaged cases fail at different places: two bytes are too few for the length, 1000000 runs past
// the end of the data, and 30 bytes cut a PNG inside its first block, which ends at byte 33. In
// the last case the length 4 covers "jpeg" and the rest is no picture.
INSTANTIATE_TEST_SUITE_P(
    Casos, LoginFotoTest,
    ::testing::Values(
        CasoFoto{"stored_layout", [] { return velorin::image::encodePhoto(pngVermelho(), QStringLiteral("png")); }, true},
        CasoFoto{"wrong_kind_text", [] { return velorin::image::encodePhoto(pngVermelho(), QStringLiteral("jpeg")); }, true},
        CasoFoto{"no_header", [] { return pngVermelho(); }, true},
        CasoFoto{"null", [] { return QByteArray(); }, false},
        CasoFoto{"empty", [] { return QByteArray(""); }, false},
        CasoFoto{"truncated_header", [] { return QByteArray("\x04\x00", 2); }, false},
        CasoFoto{"length_beyond_the_column", [] { return cabecalho(1000000, "jpeg"); }, false},
        CasoFoto{"truncated_picture",
                 [] { return velorin::image::encodePhoto(pngVermelho().left(30), QStringLiteral("png")); }, false},
        CasoFoto{"not_a_picture", [] { return cabecalho(4, "jpegnot a picture at all"); }, false}),
    [](const ::testing::TestParamInfo<CasoFoto>& caso) { return std::string(caso.param.name); });

// A phone's portrait photo: 4000x3000 pixels as stored, red on the left and blue on the right,
// with the EXIF tag that turns it a quarter right to show it (orientation 6): upright it stands
// 3000x4000, red above blue.
QByteArray fotoDeCelular() {
  // Built pixel by pixel in the stored, unturned position; only the tag added at the end says how
  // it is to be shown.
  QImage img(4000, 3000, QImage::Format_RGB32);
  quint32 grao = 12345;  // a camera's grain, which makes the file megabytes as a camera's is
  for (int y = 0; y < img.height(); ++y) {
    auto* linha = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      // The unsigned product wraps round at 32 bits, which is well defined, and the shift keeps
      // the top five bits. With a fixed start value the grain is the same on every run.
      const int g = int((grao = grao * 1664525u + 1013904223u) >> 27);  // 0..31
      // 224 plus a grain of at most 31 gives 255, so no channel overflows; the other two channels
      // stay at 31 or below.
      linha[x] = x < 2000 ? qRgb(224 + g, g, g) : qRgb(g, g, 224 + g);
    }
  }
  QByteArray jpeg;
  QBuffer b(&jpeg);
  b.open(QIODevice::WriteOnly);
  img.save(&b, "JPEG", 90);
  // APP1 "Exif", a little-endian TIFF block with one entry: Orientation (0x0112), SHORT, 6.
  const QByteArray exif("\xFF\xE1\x00\x22" "Exif\0\0" "II\x2A\x00\x08\x00\x00\x00"
                        "\x01\x00" "\x12\x01\x03\x00\x01\x00\x00\x00\x06\x00\x00\x00" "\x00\x00\x00\x00",
                        36);
  // The block goes right after the two bytes that open a JPEG. Its length field, 0x22 or 34,
  // counts itself (2), the "Exif" mark (6) and the TIFF part (26); the marker's two bytes make 36.
  // That size is given outright because the data holds zero bytes, which would otherwise end it
  // early.
  return jpeg.left(2) + exif + jpeg.mid(2);
}

TEST_F(LoginTest, a_camera_photo_is_kept_at_the_frame_size_upright_and_a_later_lookup_wins) {
  const QByteArray foto = velorin::image::encodePhoto(fotoDeCelular());
  ASSERT_GE(foto.size(), velorin::image::kBackgroundDecodeBytes) << "precondition: decoded in the background";
  const int ana = servidor(QStringLiteral("ANA"), QString(), foto);
  const int beto = servidor(QStringLiteral("BETO"), QString(), velorin::image::encodePhoto(pngVermelho(), QStringLiteral("png")));
  lembrar(QString::number(ana));
  executar([&](TfrmLogin* f) {
    // Name and focus are there at once: the window does not wait for the photo, which may still be
    // decoding.
    EXPECT_EQ(f->EditUsuario->text(), QStringLiteral("ANA"));
    EXPECT_EQ(f->focusWidget(), f->EditSenha);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f->decodificandoFoto(); }, 10000));
    // Kept no larger than twice the frame (125 x 121), upright: taller than wide.
    const QSize kept = f->foto().size();
    EXPECT_TRUE(kept.width() <= 250 && kept.height() <= 242) << kept.width() << "x" << kept.height();
    EXPECT_EQ(kept.height(), 242);
    // Upright the photo is 3000 x 4000, and the height reaches its limit first: 242 high gives
    // 181.5 wide. The tolerance of 1 allows for rounding either way.
    EXPECT_NEAR(kept.width(), 242 * 3 / 4, 1);
    // As the user sees it: red in the frame's upper part, blue in its lower part.
    const QImage quadro = f->DBImage1->pixmap().toImage();
    // Points in the upper and the lower part of the frame, away from the border between the
    // colours. The limits of 200 and 60 leave room around the 224 to 255 and 0 to 31 painted, as
    // JPEG and scaling shift the values.
    const QColor acima = quadro.pixelColor(62, 30), abaixo = quadro.pixelColor(62, 90);
    EXPECT_GT(acima.red(), 200) << acima.name().toStdString();
    EXPECT_LT(acima.blue(), 60) << acima.name().toStdString();
    EXPECT_GT(abaixo.blue(), 200) << abaixo.name().toStdString();
    EXPECT_LT(abaixo.red(), 60) << abaixo.name().toStdString();

    // Another user looked up while the photo is still being decoded: that user's photo stays.
    digitarCodigo(f, QString::number(beto));
    // Going to Beto and back makes the window decode Ana's photo afresh, the first decoding having
    // ended above. The ASSERT that follows makes sure it is still under way when the next code is
    // typed.
    digitarCodigo(f, QString::number(ana));
    ASSERT_TRUE(f->decodificandoFoto());
    digitarCodigo(f, QString::number(beto));
    // Beto's small photo is shown at once, and the lookup gives up waiting for Ana's.
    EXPECT_FALSE(f->decodificandoFoto());
    // Lets the abandoned decoding finish, and the two calls below deliver whatever it posted. Only
    // then has a late result had its chance to replace Beto's photo.
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(10000));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(f->EditUsuario->text(), QStringLiteral("BETO"));
    EXPECT_EQ(f->foto().size(), QSize(40, 40));
    EXPECT_EQ(centroDaFoto(*f), QColor(Qt::red));
  });
  EXPECT_TRUE(prompts.prompts().empty()) << ::testing::PrintToString(prompts.texts());
}

TEST(ConfereSenha, stored_forms) {
  // Set again here because this test does not use the fixture that does it for the others.
  acesso::setBcryptCost(4);
  const QString hash = acesso::hashPassword(QStringLiteral("ABC"));
  const QString legada = core::TDmdados::Embaralha(QStringLiteral("ABC"));
  using acesso::ConferenciaSenha;
  // The check takes the typed password, the stored text and that text in upper case. ConfereLegada
  // is kept apart from Confere so that a caller can tell a match with the old scrambled form from
  // one with a hash.
  EXPECT_EQ(acesso::ConfereSenha(QStringLiteral("ABC"), hash, hash.toUpper()), ConferenciaSenha::Confere);
  EXPECT_EQ(acesso::ConfereSenha(QStringLiteral("ABD"), hash, hash.toUpper()), ConferenciaSenha::Recusada);
  EXPECT_EQ(acesso::ConfereSenha(QStringLiteral("ABC"), legada, legada.toUpper()), ConferenciaSenha::ConfereLegada);
  EXPECT_EQ(acesso::ConfereSenha(QStringLiteral("ABD"), legada, legada.toUpper()), ConferenciaSenha::Recusada);
  // Nothing typed against nothing stored is refused, null or empty, although the two sides are
  // equal.
  EXPECT_EQ(acesso::ConfereSenha(QString(), QVariant(), QVariant()), ConferenciaSenha::Recusada);
  EXPECT_EQ(acesso::ConfereSenha(QString(), QStringLiteral(""), QStringLiteral("")), ConferenciaSenha::Recusada);
}

}  // namespace
