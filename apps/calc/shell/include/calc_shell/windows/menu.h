// calc_shell::windows::desktop menu captions and menu events: the captions
// the page sends for an application menu (kept, though this build shows no
// menu), and the two menu items the shell handles.
#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "calc_shell/invoke.h"
#include "codec/json/record.h"

namespace calc_shell {
class App;
}

namespace calc_shell::windows::desktop {

// The 22 captions; a member left out takes its default. "{app}" stands for
// the application's name and is not replaced (no menu is shown).
struct MenuTexts {
  std::string about = "About {app}";
  std::string services = "Services";
  std::string hide = "Hide {app}";
  std::string hideOthers = "Hide Others";
  std::string showAll = "Show All";
  std::string quit = "Quit {app}";
  std::string file = "File";
  std::string newWindow = "New";
  std::string closeWindow = "Close Window";
  std::string edit = "Edit";
  std::string undo = "Undo";
  std::string redo = "Redo";
  std::string cut = "Cut";
  std::string copy = "Copy";
  std::string paste = "Paste";
  std::string selectAll = "Select All";
  std::string view = "View";
  std::string fullscreen = "Enter Full Screen";
  std::string window = "Window";
  std::string minimize = "Minimize";
  std::string zoom = "Zoom";
  std::string bringAllToFront = "Bring All to Front";

  friend bool operator==(const MenuTexts&, const MenuTexts&) = default;
};

namespace detail {
template <auto Member>
constexpr auto caption(std::string_view key) {
  return codec::json::defaulted(key, Member, [] { return MenuTexts{}.*Member; });
}
}  // namespace detail

constexpr auto json_description(codec::json::type_t<MenuTexts>) {
  using detail::caption;
  return codec::json::members(
      "MenuTexts", caption<&MenuTexts::about>("about"), caption<&MenuTexts::services>("services"),
      caption<&MenuTexts::hide>("hide"), caption<&MenuTexts::hideOthers>("hideOthers"),
      caption<&MenuTexts::showAll>("showAll"), caption<&MenuTexts::quit>("quit"), caption<&MenuTexts::file>("file"),
      caption<&MenuTexts::newWindow>("newWindow"), caption<&MenuTexts::closeWindow>("closeWindow"),
      caption<&MenuTexts::edit>("edit"), caption<&MenuTexts::undo>("undo"), caption<&MenuTexts::redo>("redo"),
      caption<&MenuTexts::cut>("cut"), caption<&MenuTexts::copy>("copy"), caption<&MenuTexts::paste>("paste"),
      caption<&MenuTexts::selectAll>("selectAll"), caption<&MenuTexts::view>("view"),
      caption<&MenuTexts::fullscreen>("fullscreen"), caption<&MenuTexts::window>("window"),
      caption<&MenuTexts::minimize>("minimize"), caption<&MenuTexts::zoom>("zoom"),
      caption<&MenuTexts::bringAllToFront>("bringAllToFront"));
}

// The stored captions: empty until the first successful menu_texts.
class MenuState {
 public:
  // Stores `texts` unless equal captions are stored already; answers whether
  // anything changed.
  bool store(const MenuTexts& texts);
  [[nodiscard]] std::optional<MenuTexts> texts() const;

 private:
  mutable std::mutex mutex_;
  std::optional<MenuTexts> texts_;
};

inline constexpr std::string_view kQuitItem = "molvane-quit";
inline constexpr std::string_view kNewWindowItem = "molvane-new-window";

// The body of `menu_texts`: fills `texts` (an object whose members are
// matched by key, others ignored, or an array of up to 22 texts in the order
// above) and stores them; answers null.
[[nodiscard]] Reply menu_texts(Call& call);

// What the shell does for the activated menu item `id`: "molvane-quit"
// starts the quit sequence, "molvane-new-window" opens an empty document
// window unless a quit runs; other items do nothing.
void with_menu(App& app, const std::string& id);

}  // namespace calc_shell::windows::desktop
