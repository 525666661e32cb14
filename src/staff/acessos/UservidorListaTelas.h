#pragma once

#include <QListWidget>

#include <functional>
#include <span>

class QKeyEvent;

namespace velorin::staff {

// One screen of the rights page's list: its entry, the name the rights know it by, the caption
// of its right to start a record, and whether it has the right to edit rights.
struct TTelaAcesso {
  const char* entrada;
  const char* idform;
  const char* cadastrar;
  bool permissoes = false;
};

// The screens of the list, in the order of their numbers.
std::span<const TTelaAcesso> TelasAcesso();
// How many entries the list shows: the screens, then empty entries up to this.
inline constexpr int EntradasDaLista = 11;

// The list of screens of the rights page: a click on an entry chooses it, and so does moving to
// another entry with the keys; the focus coming to the list chooses nothing.
class TListaTelas : public QListWidget {
 public:
  explicit TListaTelas(QWidget* parent = nullptr);

  // The entry chosen with the keys (a click comes as the list's itemClicked).
  std::function<void(int)> escolhida;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace velorin::staff
