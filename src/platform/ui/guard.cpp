#include "platform/ui/guard.h"

namespace velorin::ui {

void showError(const QString& text) {
  try {
    error(applicationTitle(), text);
  } catch (...) {
    // Nothing left to tell the user with.
  }
}

}  // namespace velorin::ui
