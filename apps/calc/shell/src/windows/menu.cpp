// Menu captions and menu events.
#include "calc_shell/windows/menu.h"

#include "calc_shell/app.h"
#include "calc_shell/windows/desktop.h"
#include "calc_shell/windows/docs.h"
#include "codec/json.h"

namespace calc_shell::windows::desktop {

namespace json = codec::json;

bool MenuState::store(const MenuTexts& texts) {
  std::lock_guard lock(mutex_);
  if (texts_ && *texts_ == texts) return false;
  texts_ = texts;
  return true;
}

std::optional<MenuTexts> MenuState::texts() const {
  std::lock_guard lock(mutex_);
  return texts_;
}

Reply menu_texts(Call& call) {
  auto texts = Args(call.command, call.args).required<MenuTexts>("texts");
  if (!texts) return reject(texts.error());
  if (auto state = call.app->get<MenuState>()) state->store(*texts);
  return json::Value(nullptr);
}

void with_menu(App& app, const std::string& id) {
  if (id == kQuitItem) {
    quit(app);
    return;
  }
  if (id == kNewWindowItem) {
    auto docs = app.get<Docs>();
    if (docs && !docs->quitting()) spawn_create(app, {{}});
    return;
  }
}

}  // namespace calc_shell::windows::desktop
