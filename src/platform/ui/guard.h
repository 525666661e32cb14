#pragma once

#include "platform/db/dberror.h"
#include "platform/ui/prompts.h"

#include <exception>
#include <utility>

namespace velorin::ui {

// The general error report: an error box captioned with the application's title showing the
// error's text. Used for every failure that no handler deals with itself.
void showError(const QString& text);

// Runs a handler; an error it does not deal with ends it and is shown by the general error
// report, so a screen never dies of it and stays as it was.
template <class F>
void guarded(F&& handler) noexcept {
  try {
    std::forward<F>(handler)();
  } catch (const db::DbError& e) {
    showError(e.serverText());
  } catch (const std::exception& e) {
    showError(QString::fromUtf8(e.what()));
  } catch (...) {
    showError(QStringLiteral("Erro inesperado."));
  }
}

// Wraps a handler for a signal connection: connect(bt, &QPushButton::clicked, this, guard([this] {...})).
template <class F>
auto guard(F handler) {
  return [h = std::move(handler)](auto&&...) { guarded(h); };
}

}  // namespace velorin::ui
