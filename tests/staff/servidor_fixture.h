#pragma once

#include "core/UdmControle.h"
#include "staff/Uservidor.h"
#include "staff/cadastro/UservidorCadastro.h"
#include "support/fake_clock.h"
#include "support/mensagem_recorder.h"
#include "support/modules.h"
#include "support/prompt_recorder.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>

class QAbstractButton;

namespace velorin::test {

// The server's date the session read at start, and the workstation's clock, on another day.
inline const QDate kDataServidor(2026, 3, 10);
inline const QDateTime kAgora(QDate(2026, 3, 11), QTime(14, 35, 7));

inline const QString kSemAcesso = QStringLiteral("Sem Acesso.");
inline const QString kSalvo = QStringLiteral("Dados Salvos Com Sucesso.");
inline const QString kErroSalvar = QStringLiteral("Houve um erro ao tentar salvar, \r");
inline const QString kNaoExclui = QStringLiteral("Não é Possível Excluir, Registro Já em uso por outra tabela");

// A staff record screen on the test database, used as a clerk uses it: the logged-in clerk, the
// server's date and the workstation's clock set, every box and message recorded.
class ServidorTest : public ModulesTest {
 protected:
  void SetUp() override;
  void TearDown() override;

 public:  // for the steps of tables of cases

  static const QStringList& todas();  // every action of the staff screen
  using ModulesTest::conceder;
  void conceder(const QStringList& acoes = todas());

  // A shown, active screen (`frm`, or another one).
  void abrir();
  std::unique_ptr<staff::TfrmServidor> novaTela();
  staff::TPaginaCadastro* cad() const { return frm->TabCadastro; }

  // A bound control of the register page or of "Dados Login", by column.
  QWidget* controle(const QString& coluna) const;
  template <class W>
  W* controle(const QString& coluna) const {
    return qobject_cast<W*>(controle(coluna));
  }
  QLineEdit* caixa(const QString& coluna) const;

  // A key pressed where the focus is, as on the keyboard (the screen active again after a box).
  void tecla(int key, Qt::KeyboardModifiers mods = Qt::NoModifier);
  void clicar(QAbstractButton* b);
  // Shows the lower tab that holds the control, as the user clicks it.
  void mostrarAba(QWidget* control);
  // Clicks into the column's box (its tab shown first) and types the text over what it holds.
  void digitar(const QString& coluna, const QString& texto);
  // Clicks into a box and types the text over what it holds, a key a character.
  static void sobrescrever(QWidget* caixa, const QString& texto);
  // The stored value of a column as text, as the server writes it.
  QString gravado(int codigo, const QString& coluna);
  int servidores();
  // A servant stored directly; its code.
  int servidor(const QString& nome);
  int inserir(const QString& tabela, const QString& nome);
  // Loads a stored servant as the user does: "Novo", its code typed into "Código", Tab.
  void carregar(int codigo);

  QStringList avisos() const { return prompts.texts(); }
  QStringList textosMensagens() const;

  FakeClock relogio{kAgora};
  PromptRecorder prompts;
  MensagemRecorder mensagens;
  std::unique_ptr<staff::TfrmServidor> frm;
  int usuario = 0;
};

}  // namespace velorin::test
