#pragma once

#include <QListWidget>

#include <functional>

class QKeyEvent;

namespace velorin::staff {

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
