// calc_shell::commands: the program's named commands of the invoke channel,
// in slot order, each with where it runs: on the main thread inside the call,
// or as a task on the pool with its reply sent when it ends.
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "calc_shell/app.h"
#include "calc_shell/invoke.h"
#include "calc_shell/runtime.h"

namespace calc_shell {

enum class Placement { Main, Task };

// The JSON type of one argument, as the channel checks it before the body
// runs: each names the record or JSON type the argument is read as.
enum class ArgType { Text, Boolean, Count, Dialog, Paper, RecoveryEntry, MenuTexts, Target, SmokeReport, AiOrigins };

struct ArgSpec {
  std::string_view key;
  ArgType type;
  bool optional = false;
};

// One command: its name, where it runs, its JSON arguments in fill order and
// its body, which runs only once every argument has been filled.
struct CommandEntry {
  std::string_view name;
  Placement placement;
  std::span<const ArgSpec> args;
  Reply (*body)(Call& call);
};

// Fills the arguments of `entry` from `args` in order: the first that is
// missing or mistyped gives the channel's argument text.
[[nodiscard]] std::expected<void, std::string> fill_args(const CommandEntry& entry, const codec::json::Value& args);

// The 39 commands in slot order.
[[nodiscard]] std::span<const CommandEntry> command_table();

// The entry named exactly `name` (case-sensitive, whole name), or null.
[[nodiscard]] const CommandEntry* find_command(std::string_view name);

// The invoke handler over the table: an unknown name is rejected with
// "Command {} not found"; then the arguments are filled; a main-thread
// command answers inside the call, a task command runs on the runtime's
// task pool.
[[nodiscard]] InvokeHandler command_handler();

// "Molvane Calc 3.14159.0".
[[nodiscard]] std::string ping_text();

}  // namespace calc_shell
