/*
 * Checks that a termination request ends nested modal dialogs, refuses later ones, and lets a
 * notice opened after it finish before the main loop returns. Zero-delay timers drive the steps,
 * because execModal and runEventLoop block and the rest has to run from inside their event loops.
 * The request is state shared by the whole process, so the fixture clears it after each test.
 */
#include "platform/desktop/termination.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QEventLoop>
#include <QTimer>

namespace desktop = velorin::desktop;

namespace {

class TerminationTest : public ::testing::Test {
 protected:
  void TearDown() override { desktop::clearTerminationRequest(); }
};

TEST_F(TerminationTest, ends_the_open_modal_dialogs_and_refuses_later_ones) {
  QDialog outer;
  QDialog inner(&outer);
  int innerResult = -1;
  // The first timer fires once execModal(outer) runs its loop, and opens inner; the second then
  // fires in the nested loop, with both dialogs on screen.
  QTimer::singleShot(0, &outer, [&] {
    QTimer::singleShot(0, &inner, [&] {
      ASSERT_TRUE(inner.isVisible() && outer.isVisible());
      desktop::requestTermination();
    });
    innerResult = desktop::execModal(inner);
  });
  // Rejected is 0, the result a new dialog starts with, so beginning at Accepted keeps an
  // untouched dialog from passing for a rejected one.
  inner.setResult(QDialog::Accepted);
  EXPECT_EQ(desktop::execModal(outer), QDialog::Rejected);
  EXPECT_EQ(innerResult, QDialog::Rejected);
  EXPECT_FALSE(outer.isVisible());
  EXPECT_TRUE(desktop::terminationRequested());

  QDialog later;
  bool shown = false;
  QTimer::singleShot(0, &later, [&] {
    shown = later.isVisible();
    later.accept();
  });
  EXPECT_EQ(desktop::execModal(later), QDialog::Rejected);
  // The timer set on later may still be waiting, as its dialog was refused; one more turn of a
  // loop lets it fire and record whether the dialog is visible.
  QEventLoop settle;
  QTimer::singleShot(0, &settle, &QEventLoop::quit);
  settle.exec();
  EXPECT_FALSE(shown);
}

// A notice shown after the request waits for the user; the main loop ends only after it.
TEST_F(TerminationTest, main_loop_ends_after_a_notice_shown_after_the_request) {
  int noticeEvents = 0;
  bool handlerFinished = false;
  QTimer::singleShot(0, [&] {
    desktop::requestTermination();
    const desktop::ModalScope notice;
    QEventLoop box;
    // Each run posts the next until the fifth quits box, so the count reaches 5 only if the nested
    // loop outlives the request.
    std::function<void()> step = [&] {
      if (++noticeEvents == 5) box.quit();
      else QTimer::singleShot(0, &box, step);
    };
    QTimer::singleShot(0, &box, step);
    box.exec();
    handlerFinished = true;
  });
  EXPECT_EQ(desktop::runEventLoop(), 0);
  EXPECT_EQ(noticeEvents, 5);
  EXPECT_TRUE(handlerFinished);
  EXPECT_EQ(desktop::runEventLoop(), 0) << "after a request the loop does not run";
}

}  // namespace
