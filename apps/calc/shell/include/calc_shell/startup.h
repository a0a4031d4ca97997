// calc_shell::startup: the program's entry sequence on the platform layer:
// the pieces registered in order, the configuration built on a thread with a
// large stack, the application built, the command-line files held, and the
// loop run; plus the state start-up leaves registered.
#pragma once

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "calc_shell/platform.h"
#include "calc_shell/smoke.h"

namespace calc_shell {

// Where the per-user stores keep their files: decided once by the set-up
// hook (the per-user data directory named after the identifier, else a
// folder private to this user), kept here until the stores that take it are
// registered. Empty when neither could be had: the stores' writes then fail.
struct StoreDirectory {
  std::filesystem::path path;
};

// Runs the program: answers the process's exit status (0, or 101 when
// start-up fails). `args` is the whole argument list, the program's name first.
int run(Platform& platform, const std::vector<std::string>& args, const std::string& cwd);

}  // namespace calc_shell
