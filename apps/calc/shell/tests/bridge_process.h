// calc-bridge started by a test with pipes on its standard input and
// output, one line at a time each way, stopped by its process id; calls
// answered with their replies, told apart from what else the bridge writes
// (page scripts, dialogs shown).
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace calc_shell::testing {

struct BridgeOptions {
  // The per-user files' folder, kept; by default a folder of the test's own,
  // removed even when the bridge has to be killed.
  std::optional<std::filesystem::path> data_dir;
  std::vector<std::string> args;
  // A limit on the size of any file the bridge writes: a write past it
  // fails as on a full disk.
  std::optional<rlim_t> file_size_limit;
  // The bridge's working directory, which is also its home (so that files
  // meant for a relative data folder never reach the real one); by default
  // the test's own.
  std::optional<std::filesystem::path> working_dir;
};

class Bridge {
 public:
  explicit Bridge(const BridgeOptions& options = {}) {
    std::string dir;
    if (options.data_dir) {
      dir = options.data_dir->string();
    } else {
      dir = (std::filesystem::temp_directory_path() / "calc-bridge-test-XXXXXX").string();
      if (mkdtemp(dir.data()) == nullptr) return;
      own_data_dir_ = dir;
    }
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("calc-bridge"));
    argv.push_back(const_cast<char*>("--data-dir"));
    argv.push_back(dir.data());
    for (const std::string& a : options.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[0]), close(in[1]), close(out[0]), close(out[1]);
      if (options.working_dir) {
        if (chdir(options.working_dir->c_str()) != 0) _exit(127);
        setenv("HOME", options.working_dir->c_str(), 1);
      }
      if (options.file_size_limit) {
        // Ignored, the signal turns a write past the limit into an error.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{*options.file_size_limit, *options.file_size_limit};
        setrlimit(RLIMIT_FSIZE, &limit);
      }
      execv(CALC_BRIDGE_PROGRAM, argv.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    in_ = in[1];
    out_ = out[0];
  }
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;
  ~Bridge() {
    if (in_ >= 0) close(in_);
    if (out_ >= 0) close(out_);
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    std::error_code ec;
    if (!own_data_dir_.empty()) std::filesystem::remove_all(own_data_dir_, ec);
  }

  void send(const std::string& line) {
    const std::string text = line + "\n";
    ASSERT_EQ(write(in_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  void end_input() {
    close(in_);
    in_ = -1;
  }

  // The next line, or "<timeout>" after 20 seconds.
  std::string line() {
    for (;;) {
      const std::size_t nl = buffer_.find('\n');
      if (nl != std::string::npos) {
        std::string l = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return l;
      }
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, 20000) <= 0) return "<timeout>";
      char chunk[4096];
      const ssize_t n = read(out_, chunk, sizeof chunk);
      if (n <= 0) return "<eof>";
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  // Sends one call from window `label` and answers its reply value
  // ({"ok":…} or {"err":…}); lines written before the reply are kept in
  // `others`.
  std::string call(const std::string& cmd, const std::string& args = "{}", const std::string& label = "main") {
    const std::string id = std::to_string(++next_id_);
    send(R"({"id":)" + id + R"(,"label":")" + label + R"(","cmd":")" + cmd + R"(","args":)" + args + "}");
    return reply(id);
  }
  // Queues file-dialog answers (JSON texts: a quoted path or null).
  void answer_dialogs(const std::string& answers_array) {
    const std::string id = std::to_string(++next_id_);
    send(R"({"id":)" + id + R"(,"dialogAnswers":)" + answers_array + "}");
    (void)reply(id);
  }
  // The reply of call `id`, after any other lines.
  std::string reply(const std::string& id) {
    const std::string head = R"({"id":)" + id + R"(,"reply":)";
    for (;;) {
      std::string l = line();
      if (l.starts_with('<')) return l;
      if (l.starts_with(head) && l.ends_with('}')) return l.substr(head.size(), l.size() - head.size() - 1);
      others.push_back(std::move(l));
    }
  }

  int wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    reaped_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Lines other than replies, in arrival order.
  std::vector<std::string> others;

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  bool reaped_ = false;
  int next_id_ = 1000;
  std::string buffer_;
  std::string own_data_dir_;
};

}  // namespace calc_shell::testing
