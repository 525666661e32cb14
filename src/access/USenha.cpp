/*
 * Builds the masked, upper-case password boxes and the two borderless dialogs that use them, one
 * asking for the current password and one for a new password typed twice. Typed text goes through
 * ValidadorMaiusculas, so the boxes already hold it in the case that gets hashed. The change
 * dialog hands its result over through core::SenhaUsuario and sets it only when a confirmed entry
 * passes the checks, so the opener has to clear that variable first and read it after the dialog
 * closes.
 */
#include "access/USenha.h"

#include "access/Ulogin.h"
#include "access/passwords.h"
#include "core/sessao.h"
#include "platform/ui/guard.h"
#include "platform/ui/prompts.h"
#include "platform/ui/window.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QValidator>

#include <algorithm>

namespace velorin::access {

// A password set here can be typed at login.
static_assert(TfrmLogin::MaximoSenha == kMaxPasswordChars);
// The change dialog may allow fewer characters than the login box but not more: a longer password
// would be stored and then could not be typed at login.
static_assert(TfrmSenhaAlterar::MaximoSenha <= kMaxPasswordChars);

namespace {

// Turns what is typed or pasted into upper case and keeps it within the box's length.
class ValidadorMaiusculas : public QValidator {
 public:
  ValidadorMaiusculas(int maximo, QObject* parent) : QValidator(parent), m_maximo(maximo) {}

  State validate(QString& input, int& pos) const override {
    input = input.toUpper();  // may grow ("ß" becomes "SS")
    if (input.size() > m_maximo) {
      qsizetype corte = m_maximo;
      // Cutting between the two halves of a surrogate pair would leave a broken character, so the
      // whole pair goes: with a maximum of 20 and a high surrogate at index 19, the cut moves to
      // 19.
      if (corte > 0 && input.at(corte - 1).isHighSurrogate()) --corte;
      input.truncate(corte);
    }
    pos = std::min(pos, static_cast<int>(input.size()));
    // QLineEdit emits returnPressed only for acceptable input, so Enter works in an empty box too.
    return Acceptable;
  }

 private:
  int m_maximo;
};

// The title band of the password dialogs, and its close button.
QLabel* FaixaTitulo(QWidget* dialogo) {
  QLabel* titulo = ui::colourBand(dialogo, QRect(0, 0, 288, 27));
  titulo->setObjectName(QStringLiteral("PTitulo"));
  titulo->setFont(ui::arialFont(15));
  titulo->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  titulo->setText(QStringLiteral("  Adicionar ou Alterar Senha"));
  return titulo;
}

// The button is a child of the title band, so its coordinates are the band's: 258 + 30 reaches the
// right edge at 288. As it takes no focus, a click on it leaves the cursor in the password box.
QToolButton* BotaoFechar(QLabel* titulo) {
  auto* b = new QToolButton(titulo);
  b->setObjectName(QStringLiteral("btFechar"));
  b->setGeometry(258, 0, 30, 27);
  b->setAutoRaise(true);
  b->setIcon(QIcon(ui::whiteCross(16)));
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}

}  // namespace

void ConfigurarCaixaSenha(QLineEdit* caixa, int maximo) {
  ui::setPasswordCharacter(caixa, QLatin1Char('#'));
  // This limit acts on the text before it is upper-cased; the validator applies the same limit
  // afterwards, when the text may have grown.
  caixa->setMaxLength(maximo);
  caixa->setValidator(new ValidadorMaiusculas(maximo, caixa));
}

QString SenhaParaGravar(const QString& digitada) {
  // The hash depends on letter case and the login checks upper-cased text, so the password has to
  // be upper-cased before it is hashed.
  const QString senha = digitada.toUpper();
  return senha.isEmpty() ? QString() : hashPassword(senha);
}

TfrmSenhaAtual::TfrmSenhaAtual(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("frmSenhaAtual"));
  setFixedSize(288, 176);

  PTitulo = FaixaTitulo(this);
  btFechar = BotaoFechar(PTitulo);

  lbSenha = new QLabel(QStringLiteral("Informe a Senha Atual "), this);
  lbSenha->setFont(ui::arialFont(13, false));
  ui::setColour(lbSenha, QPalette::WindowText, QColor(0, 0, 128));
  lbSenha->setGeometry(69, 44, 150, 17);
  EditSenha = new QLineEdit(this);
  EditSenha->setObjectName(QStringLiteral("EditSenha"));
  EditSenha->setGeometry(69, 62, 150, 23);
  ConfigurarCaixaSenha(EditSenha, kMaxPasswordChars);
  lbSenha->setBuddy(EditSenha);

  btConfirmar = new QPushButton(QStringLiteral("Confirmar"), this);
  btConfirmar->setObjectName(QStringLiteral("btConfirmar"));
  btConfirmar->setGeometry(99, 100, 90, 33);
  btConfirmar->setDefault(true);

  PRodape = ui::colourBand(this, QRect(0, 149, 288, 27));
  PRodape->setObjectName(QStringLiteral("PRodape"));

  // Both buttons call done() directly, because reject() is overridden to do nothing and would
  // leave the dialog open.
  connect(btConfirmar, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
  connect(btFechar, &QToolButton::clicked, this, [this] { done(QDialog::Rejected); });
  EditSenha->setFocus();
  ui::centerOnScreen(this);
}

QString TfrmSenhaAtual::senha() const { return EditSenha->text().toUpper(); }

TfrmSenhaAlterar::TfrmSenhaAlterar(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("frmSenhaAlterar"));
  setFixedSize(288, 252);

  PTitulo = FaixaTitulo(this);
  btFechar = BotaoFechar(PTitulo);

  const auto rotulo = [this](const QString& texto, int y) {
    auto* l = new QLabel(texto, this);
    l->setFont(ui::arialFont(13, false));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, QColor(0, 0, 128));
    l->setPalette(p);
    l->setGeometry(69, y, 150, 17);
    return l;
  };
  const auto caixa = [this](const QString& nome, int y) {
    auto* e = new QLineEdit(this);
    e->setObjectName(nome);
    e->setGeometry(69, y, 150, 23);
    ConfigurarCaixaSenha(e, MaximoSenha);
    return e;
  };
  lbSenha = rotulo(QStringLiteral("Informe uma Senha "), 44);
  EditSenha = caixa(QStringLiteral("EditSenha"), 62);
  lbConfSenha = rotulo(QStringLiteral("Confirmar Senha "), 96);
  EditConfSenha = caixa(QStringLiteral("EditConfSenha"), 114);
  lbSenha->setBuddy(EditSenha);
  lbConfSenha->setBuddy(EditConfSenha);

  btConfirmar = new QPushButton(QStringLiteral("Confirmar"), this);
  btConfirmar->setObjectName(QStringLiteral("btConfirmar"));
  btConfirmar->setGeometry(99, 162, 90, 33);
  btConfirmar->setDefault(true);

  PRodape = ui::colourBand(this, QRect(0, 225, 288, 27));
  PRodape->setObjectName(QStringLiteral("PRodape"));

  setTabOrder(EditSenha, EditConfSenha);
  setTabOrder(EditConfSenha, btConfirmar);

  connect(btConfirmar, &QPushButton::clicked, this, ui::guard([this] { btConfirmarClick(); }));
  connect(btFechar, &QToolButton::clicked, this, [this] { btFecharClick(); });
  EditSenha->setFocus();
  ui::centerOnScreen(this);
}

void TfrmSenhaAlterar::btConfirmarClick() {
  btConfirmar->setFocus();
  if (EditConfSenha->text() != EditSenha->text()) {
    ui::notice(QStringLiteral("A Senha não Confere"));
    EditSenha->setFocus();
    return;
  }
  // A pasted tab or line break, or what does not fit the hash, is refused with the entries kept.
  if (const QString problema = passwordProblem(EditSenha->text().toUpper()); !problema.isEmpty()) {
    ui::notice(problema);
    EditSenha->setFocus();
    return;
  }
  // Reached only with equal entries that passwordProblem accepts. What is shared is the hash, not
  // the typed text; an empty password, if accepted, gives an empty value, which TfrmLogin reads as
  // no change.
  core::SenhaUsuario = SenhaParaGravar(EditSenha->text());
  done(QDialog::Accepted);
}

void TfrmSenhaAlterar::btFecharClick() { done(QDialog::Rejected); }

}  // namespace velorin::access
