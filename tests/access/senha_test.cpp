/*
 * Drives the password dialog with simulated keys, clicks and pastes, and checks what it leaves
 * behind. Text is turned to upper case in the boxes, and confirming compares the two entries; a
 * mismatch or a refused password raises a prompt and keeps the dialog open. An accepted password
 * closes the dialog and travels to the caller as a hash in the global core::SenhaUsuario, which
 * stays empty when nothing is handed back. That global outlives a dialog, so the fixture clears it
 * before and after each test.
 */
#include "access/USenha.h"
#include "access/passwords.h"
#include "core/sessao.h"
#include "support/prompt_recorder.h"
#include "support/widget_input.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace acesso = velorin::access;
namespace core = velorin::core;
using velorin::access::TfrmSenhaAlterar;
using velorin::test::PromptRecorder;
using velorin::test::typeText;

namespace {

// GoogleTest builds a new fixture for each test, so no dialog is shared. prompts is declared
// before frm and is therefore destroyed after it, which keeps the recorder alive as long as the
// dialog.
class SenhaAlterarTest : public ::testing::Test {
 protected:
  // Focus and key handling depend on an active window, so setup waits for one and stops if it does
  // not come. The last check fixes the starting point the tests build on: the cursor is in
  // EditSenha.
  void SetUp() override {
    acesso::setBcryptCost(4);
    core::SenhaUsuario.clear();
    frm = std::make_unique<TfrmSenhaAlterar>();
    frm->show();
    frm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frm.get()));
    ASSERT_EQ(frm->focusWidget(), frm->EditSenha);
  }
  void TearDown() override { core::SenhaUsuario.clear(); }

  // Enters the text as typed input with the focus on the box, so that the box's own upper-casing
  // and length limit act on it.
  void digitar(QLineEdit* caixa, const QString& texto) {
    caixa->setFocus();
    typeText(caixa, texto);
  }
  void confirmar() { QTest::mouseClick(frm->btConfirmar, Qt::LeftButton); }

  PromptRecorder prompts;
  std::unique_ptr<TfrmSenhaAlterar> frm;
};

TEST_F(SenhaAlterarTest, the_window_is_borderless_with_its_bands_and_texts) {
  EXPECT_TRUE(frm->windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(frm->size(), QSize(288, 252));
  EXPECT_EQ(frm->PTitulo->text(), QStringLiteral("  Adicionar ou Alterar Senha"));
  EXPECT_EQ(frm->PTitulo->height(), 27);
  EXPECT_EQ(frm->PRodape->height(), 27);
  EXPECT_EQ(frm->lbSenha->text(), QStringLiteral("Informe uma Senha "));
  EXPECT_EQ(frm->lbConfSenha->text(), QStringLiteral("Confirmar Senha "));
  EXPECT_EQ(frm->btConfirmar->text(), QStringLiteral("Confirmar"));
  EXPECT_TRUE(frm->btConfirmar->isDefault());
  EXPECT_TRUE(frm->btFechar->text().isEmpty());
  EXPECT_FALSE(frm->btFechar->icon().isNull());
  EXPECT_EQ(frm->EditSenha->echoMode(), QLineEdit::Password);
  EXPECT_EQ(frm->EditSenha->width(), 150);
  // Tab order: new password, repeat, "Confirmar".
  QTest::keyClick(frm->EditSenha, Qt::Key_Tab);
  EXPECT_EQ(frm->focusWidget(), frm->EditConfSenha);
  QTest::keyClick(frm->EditConfSenha, Qt::Key_Tab);
  EXPECT_EQ(frm->focusWidget(), frm->btConfirmar);
}

TEST_F(SenhaAlterarTest, different_entries_are_refused_and_the_dialog_stays) {
  digitar(frm->EditSenha, QStringLiteral("abc"));
  digitar(frm->EditConfSenha, QStringLiteral("abd"));
  confirmar();
  EXPECT_EQ(prompts.texts(), QStringList{QStringLiteral("A Senha não Confere")});
  EXPECT_TRUE(frm->isVisible());
  // 0 is the value before a dialog is finished and also QDialog::Rejected, so it is the visibility
  // check above that shows the dialog was not closed.
  EXPECT_EQ(frm->result(), 0);
  EXPECT_TRUE(core::SenhaUsuario.isEmpty());
  EXPECT_EQ(frm->focusWidget(), frm->EditSenha);
  EXPECT_EQ(frm->EditSenha->text(), QStringLiteral("ABC"));
  EXPECT_EQ(frm->EditConfSenha->text(), QStringLiteral("ABD"));
}

TEST_F(SenhaAlterarTest, equal_entries_hand_back_the_hash_of_the_upper_case_password) {
  // The two entries differ in the case of every letter and still match, because both boxes hold
  // "NOVA Ç" by the time they are compared.
  digitar(frm->EditSenha, QStringLiteral("nova Ç"));
  digitar(frm->EditConfSenha, QStringLiteral("NOVA ç"));
  EXPECT_EQ(frm->EditSenha->text(), QStringLiteral("NOVA Ç"));
  confirmar();
  EXPECT_TRUE(prompts.prompts().empty());
  EXPECT_FALSE(frm->isVisible());
  EXPECT_EQ(frm->result(), QDialog::Accepted);
  ASSERT_TRUE(acesso::isPasswordHash(core::SenhaUsuario)) << core::SenhaUsuario.toStdString();
  EXPECT_TRUE(acesso::verifyPassword(QStringLiteral("NOVA Ç"), core::SenhaUsuario));
  // The hash covers the upper-case form, so a caller has to upper-case its input before verifying
  // against it.
  EXPECT_FALSE(acesso::verifyPassword(QStringLiteral("nova ç"), core::SenhaUsuario));
}

TEST_F(SenhaAlterarTest, enter_in_the_repeat_box_presses_confirmar) {
  digitar(frm->EditSenha, QStringLiteral("xyz"));
  digitar(frm->EditConfSenha, QStringLiteral("xyz"));
  // The key goes to the line edit, not to the button; QDialog turns Enter into a click on its
  // default button, which is btConfirmar.
  QTest::keyClick(frm->EditConfSenha, Qt::Key_Return);
  EXPECT_FALSE(frm->isVisible());
  EXPECT_TRUE(acesso::verifyPassword(QStringLiteral("XYZ"), core::SenhaUsuario));
}

TEST_F(SenhaAlterarTest, two_empty_entries_close_and_hand_back_nothing) {
  // Both boxes are untouched and so equal, which means no mismatch is reported. The global must
  // stay empty here rather than hold the hash of an empty password.
  confirmar();
  EXPECT_FALSE(frm->isVisible());
  EXPECT_TRUE(core::SenhaUsuario.isEmpty());
}

TEST_F(SenhaAlterarTest, the_close_button_hands_back_nothing) {
  // The entries match and would be accepted on confirming, so an empty global afterwards shows
  // that the close button does not take that path.
  digitar(frm->EditSenha, QStringLiteral("abc"));
  digitar(frm->EditConfSenha, QStringLiteral("abc"));
  QTest::mouseClick(frm->btFechar, Qt::LeftButton);
  EXPECT_FALSE(frm->isVisible());
  EXPECT_TRUE(core::SenhaUsuario.isEmpty());
}

// A plain QDialog is rejected by Esc and hidden by close(). This one ignores both, so code that
// wants to dismiss it cannot count on close().
TEST_F(SenhaAlterarTest, esc_and_the_window_systems_close_do_nothing) {
  QTest::keyClick(frm->EditSenha, Qt::Key_Escape);
  EXPECT_TRUE(frm->isVisible());
  frm->close();
  EXPECT_TRUE(frm->isVisible());
}

TEST_F(SenhaAlterarTest, at_most_twenty_characters_typed_or_pasted) {
  digitar(frm->EditSenha, QStringLiteral("abcdefghijklmnopqrstuvwxyz"));
  // Of the 26 letters typed, the first 20, A to T, are kept and the rest are dropped.
  EXPECT_EQ(frm->EditSenha->text(), QStringLiteral("ABCDEFGHIJKLMNOPQRST"));
  // Pasted lower case turns to upper case too, within the length; "ß" grows into "SS".
  QApplication::clipboard()->setText(QStringLiteral("ãéßxxxxxxxxxxxxxxxxxxxxx"));
  frm->EditConfSenha->setFocus();
  QTest::keyClick(frm->EditConfSenha, Qt::Key_V, Qt::ControlModifier);
  ASSERT_FALSE(frm->EditConfSenha->text().isEmpty()) << "paste did not reach the box";
  // The text grows before it is cut: Ã, É and SS take four places, which leaves 16 for X, 20 in
  // all. Cutting to 20 first and then upper-casing would give 21.
  EXPECT_EQ(frm->EditConfSenha->text(), QStringLiteral("ÃÉSSXXXXXXXXXXXXXXXX"));
}

// A pasted tab or line break reaches the boxes; such a password could never be typed at login.
TEST_F(SenhaAlterarTest, a_pasted_control_character_is_refused_with_the_entries_kept) {
  QApplication::clipboard()->setText(QStringLiteral("ab\tcd"));
  // Both boxes receive the same paste, so a mismatch cannot be the reason for the refusal.
  for (QLineEdit* caixa : {frm->EditSenha, frm->EditConfSenha}) {
    caixa->setFocus();
    QTest::keyClick(caixa, Qt::Key_V, Qt::ControlModifier);
  }
  // Guards the premise: had the box dropped the tab or turned it into a blank, the refusal below
  // would no longer be about a control character.
  ASSERT_EQ(frm->EditSenha->text(), QStringLiteral("AB\tCD")) << "the paste did not reach the box as pasted";
  ASSERT_EQ(frm->EditConfSenha->text(), frm->EditSenha->text());
  confirmar();
  EXPECT_EQ(prompts.texts(),
            QStringList{QStringLiteral("A senha não pode ter caracteres de controle, como tabulação ou quebra de linha.")});
  EXPECT_TRUE(frm->isVisible());
  EXPECT_TRUE(core::SenhaUsuario.isEmpty());
  EXPECT_EQ(frm->focusWidget(), frm->EditSenha);
}

}  // namespace
