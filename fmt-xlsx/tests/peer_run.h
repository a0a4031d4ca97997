// Running peer programs from the tests: a private temporary folder removed
// with everything in it, and a child process in its own process group that
// is killed by its id when it overruns.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace peer {

namespace fs = std::filesystem;

// A folder of its own for one test, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "molvane-xlsx-peer-XXXXXX").string();
    if (mkdtemp(tmpl.data())) path_ = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// One run of the program in its own process group with output to `log`;
// waits at most `seconds`, then kills that group by the child's id. Gives
// the exit status, or -1 when it could not start, was killed, or died by a
// signal (`crashed` then set).
inline int run_once(const std::vector<std::string>& args, const fs::path& log, int seconds, bool& crashed) {
  crashed = false;
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  pid_t pid = 0;
  const int started = posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (started != 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  while (true) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      // A peer that dies by a signal leaves no words of its own; say which
      // signal, so a failure under load tells a crash from a kill.
      std::ofstream(log, std::ios::app) << "peer ended by signal " << WTERMSIG(status) << "\n";
      crashed = true;
      return -1;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(-pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// Runs a program as run_once does. A peer that crashed (LibreOffice now and
// then does on a loaded machine, and its Python bridge dies by a signal with
// it) said nothing of the file it was given: it runs once more, and a crash
// then is the answer.
inline int run(const std::vector<std::string>& args, const fs::path& log, int seconds) {
  bool crashed = false;
  const int status = run_once(args, log, seconds, crashed);
  if (!crashed) return status;
  std::ofstream(log, std::ios::app) << "running the peer once more\n";
  return run_once(args, log, seconds, crashed);
}

// Whether `program` is on the PATH.
inline bool have_peer(const std::string& program) {
  return run({"/bin/sh", "-c", "command -v " + program}, "/dev/null", 10) == 0;
}

}  // namespace peer
