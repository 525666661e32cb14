#pragma once

#include "support/qt_printers.h"

#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <ostream>
#include <vector>

namespace velorin::core {
class TfrmMensagem;
}

namespace velorin::test {

// One message dialog as it was shown.
struct MensagemVista {
  QString titulo;
  QString texto;            // as given, line breaks as single carriage returns
  QString botao;            // the main button's caption
  bool encerrarVisivel = false;
};
void PrintTo(const MensagemVista& m, std::ostream* os);

// Watches every message dialog (TfrmMensagem) shown while it lives, records it and answers it
// as a user would, from a script; unscripted dialogs are dismissed with Esc.
class MensagemRecorder : public QObject {
 public:
  enum class Resposta { BotaoPrincipal, Encerrar, Esc, Enter };

  MensagemRecorder();
  ~MensagemRecorder() override;

  MensagemRecorder& responder(Resposta r) {
    m_script.push_back(r);
    return *this;
  }

  // Runs while the dialog is open, before it is answered: to look at the program at that moment
  // or to change the world (start a server) before the answer.
  std::function<void(const MensagemVista&)> aoMostrar;

  const std::vector<MensagemVista>& mensagens() const { return m_vistas; }
  void clear() { m_vistas.clear(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void answer(core::TfrmMensagem* dialog);
  std::vector<MensagemVista> m_vistas;
  std::deque<Resposta> m_script;
};

}  // namespace velorin::test
