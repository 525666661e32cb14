/*
 * Checks the message boxes, the guards around handlers, the key preview and the password box by
 * driving real widgets. In the box tests a callback is handed to a ModalHelper before the call
 * that opens the box, since that call returns only once the box has been answered. The callback
 * reads the box and answers it with a key or a click, and the test then checks the answer and the
 * texts read. The guard test reads its errors from a PromptRecorder instead.
 */
#include "platform/db/dberror.h"
#include "platform/ui/guard.h"
#include "platform/ui/keypreview.h"
#include "platform/ui/prompts.h"
#include "platform/ui/window.h"
#include "support/modal_helper.h"
#include "support/prompt_recorder.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTranslator>
#include <QVBoxLayout>

using velorin::test::ModalHelper;
using velorin::test::PromptRecorder;
using velorin::test::RecordedPrompt;
namespace ui = velorin::ui;

namespace {

// Holds copies of the box's texts, so that they can be checked after the box has closed.
struct ShownBox {
  QString title, text;
  QStringList buttons;
};

// A widget that is no QMessageBox gives an empty ShownBox, so the text checks fail instead of a
// null pointer being used.
ShownBox read(QWidget* w) {
  auto* box = qobject_cast<QMessageBox*>(w);
  ShownBox s;
  if (!box) return s;
  s.title = box->windowTitle();
  s.text = box->text();
  const auto buttons = box->buttons();
  // An ampersand marks the shortcut letter of a caption: "&Sim" is compared as "Sim".
  for (QAbstractButton* b : buttons) s.buttons.append(b->text().remove(QLatin1Char('&')));
  // Qt orders the buttons by platform style, so they are sorted here and the tests list them
  // alphabetically: Cancelar, Não, Sim.
  s.buttons.sort();
  return s;
}

class PlatformBoxTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Static because the application keeps a pointer to the translator, not a copy, and needs it
    // for as long as boxes are shown.
    static QTranslator qt;
    if (qt.load(QStringLiteral("qtbase_pt_BR"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
      QCoreApplication::installTranslator(&qt);
    // The notice test expects this name as the caption of its box.
    QCoreApplication::setApplicationName(QStringLiteral("Velorin"));
  }
};

TEST_F(PlatformBoxTest, confirmation_shows_portuguese_buttons_and_only_yes_goes_on) {
  ShownBox shown;
  ModalHelper modal;
  modal.thenAny([&](QWidget* w) {
    shown = read(w);
    QTest::keyClick(w, Qt::Key_Escape);
  });
  // Escape counts as No, and the carriage return in the text must reach the box as a line feed.
  EXPECT_FALSE(ui::confirm(QStringLiteral("Atenção"), QStringLiteral("Linha um\rLinha dois")));
  EXPECT_EQ(shown.title, QStringLiteral("Atenção"));
  EXPECT_EQ(shown.text, QStringLiteral("Linha um\nLinha dois"));
  EXPECT_EQ(shown.buttons, (QStringList{QStringLiteral("Não"), QStringLiteral("Sim")}));

  QString padrao;
  modal.thenAny([&](QWidget* w) {
    // Without a default button padrao stays empty and the check after the call fails.
    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->defaultButton())
      padrao = box->defaultButton()->text().remove(QLatin1Char('&'));
    QTest::keyClick(w, Qt::Key_Return);
  });
  EXPECT_FALSE(ui::confirm(QStringLiteral("Atenção"), QStringLiteral("Deseja Excluir Este Registro?")))
      << "Enter answers No";
  EXPECT_EQ(padrao, QStringLiteral("Não"));

  modal.thenAny([](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    // A failed ASSERT returns from this lambda only; the test body goes on after it.
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
  });
  EXPECT_TRUE(ui::confirm(QStringLiteral("Atenção"), QStringLiteral("Continuar?"))) << "Yes, clicked, goes on";
}

TEST_F(PlatformBoxTest, notice_is_captioned_with_the_application_title) {
  ShownBox shown;
  ModalHelper modal;
  modal.thenAny([&](QWidget* w) {
    shown = read(w);
    QTest::keyClick(w, Qt::Key_Return);
  });
  ui::notice(QStringLiteral("Dados Salvos com Sucesso."));
  EXPECT_EQ(shown.title, QStringLiteral("Velorin"));
  EXPECT_EQ(shown.text, QStringLiteral("Dados Salvos com Sucesso."));
  EXPECT_EQ(shown.buttons, QStringList{QStringLiteral("OK")});
}

TEST_F(PlatformBoxTest, three_way_question_answers_each_button_and_escape_cancels) {
  ShownBox shown;
  ModalHelper modal;
  modal.thenAny([&](QWidget* w) {
    shown = read(w);
    QTest::keyClick(w, Qt::Key_Escape);
  });
  EXPECT_EQ(ui::askYesNoCancel(QStringLiteral("Designer"), QStringLiteral("Salvar?")), ui::Answer::Cancel);
  EXPECT_EQ(shown.title, QStringLiteral("Designer"));
  EXPECT_EQ(shown.buttons, (QStringList{QStringLiteral("Cancelar"), QStringLiteral("Não"), QStringLiteral("Sim")}));

  // Return takes the default button, which is Yes here but No in the plain confirmation.
  modal.thenAny([](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); });
  EXPECT_EQ(ui::askYesNoCancel(QStringLiteral("Designer"), QStringLiteral("Salvar?")), ui::Answer::Yes)
      << "Yes is the default button";
  modal.thenAny([](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(box, nullptr);
    box->button(QMessageBox::No)->click();
  });
  EXPECT_EQ(ui::askYesNoCancel(QStringLiteral("Designer"), QStringLiteral("Salvar?")), ui::Answer::No);
}

TEST(GuardTest, an_unhandled_error_is_shown_with_its_text_and_ends_only_the_handler) {
  PromptRecorder prompts;
  bool after = false;
  ui::guarded([&] {
    throw velorin::db::DbError(QStringLiteral("relation \"cargo\" does not exist"), QStringLiteral("42P01"));
    // Not reached: the throw ends the handler, and the flag staying false shows that it was not
    // resumed.
    after = true;
  });
  // guard wraps a handler for later calls, while guarded runs one at once. The argument true is
  // accepted although the wrapped lambda takes none, as when a signal passes a checked state.
  ui::guard([] { throw std::runtime_error("Não foi possível gravar o arquivo"); })(true);
  ASSERT_EQ(prompts.prompts().size(), 2u);
  EXPECT_EQ(prompts.prompts()[0].kind, RecordedPrompt::Kind::Error);
  EXPECT_EQ(prompts.prompts()[0].title, ui::applicationTitle());
  EXPECT_EQ(prompts.texts(), (QStringList{QStringLiteral("relation \"cargo\" does not exist"),
                                          QStringLiteral("Não foi possível gravar o arquivo")}));
  EXPECT_FALSE(after);
}

TEST(KeyPreviewTest, the_window_sees_each_key_once_before_its_controls) {
  QWidget window;
  auto* edit = new QLineEdit(&window);
  auto* other = new QLineEdit(&window);
  QStringList seen;
  // The callback's result decides whether the key goes on: true stops it, false lets the focused
  // control have it.
  ui::installKeyPreview(&window, [&](QKeyEvent* e) {
    // Names the key, not the text it types, so a typed "a" is recorded as "A".
    seen.append(QKeySequence(e->key()).toString());
    return e->key() == Qt::Key_F2;  // F2 goes no further
  });
  window.show();
  edit->setFocus();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QTest::keyClicks(edit, QStringLiteral("ab"));
  QTest::keyClick(edit, Qt::Key_F2);
  QTest::keyClick(edit, Qt::Key_F5);  // the edit ignores it and it travels to the window
  EXPECT_EQ(edit->text(), QStringLiteral("ab"));
  // F5 is listed once even though it passes the window a second time, after the edit has ignored
  // it.
  EXPECT_EQ(seen, (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("F2"), QStringLiteral("F5")}));
  EXPECT_TRUE(other->text().isEmpty());
}

TEST(PasswordBoxTest, shows_every_character_as_the_chosen_one) {
  QLineEdit edit;
  // Only the display is masked: five characters show as five marks, and text() still gives what
  // was entered.
  ui::setPasswordCharacter(&edit, QLatin1Char('#'));
  edit.setText(QStringLiteral("SENHA"));
  EXPECT_EQ(edit.displayText(), QStringLiteral("#####"));
  EXPECT_EQ(edit.text(), QStringLiteral("SENHA"));
}

}  // namespace
