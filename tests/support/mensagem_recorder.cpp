/*
 * Filters the application's events from construction to destruction, so the QApplication must
 * exist first. A dialog's show event queues a call to answer(), which records the dialog, calls
 * aoMostrar, takes the next scripted answer and sends the matching click or key. Answers left over
 * at destruction fail the test.
 */
#include "support/mensagem_recorder.h"

#include "core/Umensagem.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace velorin::test {

void PrintTo(const MensagemVista& m, std::ostream* os) {
  QString texto = m.texto;
  // Makes carriage returns visible, as a raw one could garble the failure message on a terminal.
  texto.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
  *os << "Mensagem(\"" << m.titulo.toStdString() << "\", \"" << texto.toStdString() << "\", \""
      << m.botao.toStdString() << "\")" << (m.encerrarVisivel ? " +Encerrar" : "");
}

MensagemRecorder::MensagemRecorder() { qApp->installEventFilter(this); }

MensagemRecorder::~MensagemRecorder() {
  qApp->removeEventFilter(this);
  EXPECT_TRUE(m_script.empty()) << m_script.size() << " scripted answer(s) to message dialogs unused";
}

bool MensagemRecorder::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Show) {
    if (auto* dialog = qobject_cast<core::TfrmMensagem*>(watched)) {
      // Answer once the dialog's own modal loop runs.
      QPointer<core::TfrmMensagem> d(dialog);
      // With the dialog as context, the call is dropped if the dialog is destroyed first.
      QTimer::singleShot(0, dialog, [this, d] {
        if (d) answer(d);
      });
    }
  }
  // False lets the event through, so the dialog still shows normally.
  return false;
}

void MensagemRecorder::answer(core::TfrmMensagem* d) {
  m_vistas.push_back(MensagemVista{d->Psuperior->text(), d->texto(), d->btOk->text(), d->btEncerrar->isVisible()});
  // Runs before the script is read, so the callback can still queue the answer for this very
  // dialog.
  if (aoMostrar) aoMostrar(m_vistas.back());
  Resposta r = Resposta::Esc;
  if (!m_script.empty()) {
    r = m_script.front();
    m_script.pop_front();
  }
  switch (r) {
    case Resposta::BotaoPrincipal: QTest::mouseClick(d->btOk, Qt::LeftButton); break;
    case Resposta::Encerrar:
      EXPECT_TRUE(d->btEncerrar->isVisible()) << "btEncerrar is hidden";
      QTest::mouseClick(d->btEncerrar, Qt::LeftButton);
      break;
    case Resposta::Esc: QTest::keyClick(d->focusWidget() ? d->focusWidget() : d, Qt::Key_Escape); break;
    case Resposta::Enter: QTest::keyClick(d->focusWidget() ? d->focusWidget() : d, Qt::Key_Return); break;
  }
}

}  // namespace velorin::test
