/*
 * Turns text, single keys and drop-down picks into QTest events; an assertion that fails ends the
 * helper itself and marks the test as failed.
 */
#include "support/widget_input.h"

#include "support/modal_helper.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QTest>

namespace velorin::test {

void typeText(QWidget* widget, const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    // A pair of surrogates goes out as one key: for "a" plus an emoji, size() is 3 and the steps
    // are 1 and 2.
    const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    const QString c = text.mid(i, n);
    if (c.at(0).unicode() < 0x80 && c.at(0).isPrint()) QTest::keyClick(widget, c.at(0).toLatin1());
    else QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, c, Qt::NoModifier);
    i += n - 1;
  }
}

void pressKey(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers) {
  QWidget* target = window ? window : QApplication::activeModalWidget();
  if (target && QApplication::activeWindow() != target) {
    target->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(target));
  }
  QWidget* focused = QApplication::focusWidget();
  ASSERT_NE(focused, nullptr) << "no control has the focus";
  QTest::keyClick(focused, key, modifiers);
}

void pickInPopup(QComboBox* combo, int index) {
  combo->showPopup();
  QAbstractItemView* view = combo->view();
  // The rectangle is asked for once the list is visible, as a hidden view may not be laid out yet.
  ASSERT_TRUE(waitFor([&] { return view->isVisible(); })) << "the popup shows";
  const QRect r = view->visualRect(combo->model()->index(index, 0));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
}

}  // namespace velorin::test
