// Real peers for the connector tests, started here on loopback and stopped
// by their process id: lighttpd with WebDAV and Basic authentication over
// a temporary document root, and the canned Python server.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../support/temp_dir.h"

namespace app_common::testing {

// Proxies from the environment must not carry loopback traffic elsewhere.
inline void clear_proxies() {
  for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
    ::unsetenv(name);
}

inline int free_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t length = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length);
  ::close(fd);
  return ntohs(addr.sin_port);
}

inline bool accepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

// One child process, killed and reaped with the value.
class Process {
 public:
  Process() = default;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process() { stop(); }

  // Starts argv; with `read_port`, the child's first output line is its port.
  bool start(const std::vector<std::string>& argv, bool read_port) {
    int out[2];
    if (::pipe(out) != 0) return false;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::close(out[0]);
      ::close(out[1]);
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      ::execv(args[0], args.data());
      ::_exit(127);
    }
    ::close(out[1]);
    if (read_port) {
      std::string line;
      char c = 0;
      while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
      port_ = std::atoi(line.c_str());
    }
    ::close(out[0]);
    return pid_ > 0;
  }
  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  [[nodiscard]] int port() const { return port_; }
  [[nodiscard]] pid_t pid() const { return pid_; }
  void set_port(int port) { port_ = port; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

inline bool wait_until_accepting(int port) {
  for (int i = 0; i < 200; ++i) {
    if (accepts(port)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return false;
}

// lighttpd serving `root()` with WebDAV, user "alice" password "s3cret".
class Lighttpd {
 public:
  Lighttpd() {
    std::filesystem::create_directory(dir_ / "root");
    write_file(dir_ / "users", "alice:s3cret\n");
    const int port = free_port();
    write_file(dir_ / "lighttpd.conf",
               "server.document-root = \"" + (dir_ / "root").string() + "\"\n" +
                   "server.port = " + std::to_string(port) + "\nserver.bind = \"127.0.0.1\"\n" +
                   "server.modules = (\"mod_auth\", \"mod_authn_file\", \"mod_webdav\")\n" +
                   "server.errorlog = \"" + (dir_ / "error.log").string() + "\"\n" +
                   "auth.backend = \"plain\"\nauth.backend.plain.userfile = \"" + (dir_ / "users").string() + "\"\n" +
                   "auth.require = (\"\" => (\"method\" => \"basic\", \"realm\" => \"dav\", \"require\" => \"valid-user\"))\n" +
                   "webdav.activate = \"enable\"\nwebdav.is-readonly = \"disable\"\n");
    process_.set_port(port);
    ok_ = process_.start({"/usr/sbin/lighttpd", "-D", "-f", (dir_ / "lighttpd.conf").string()}, false) &&
          wait_until_accepting(port);
  }
  [[nodiscard]] bool ok() const { return ok_; }
  [[nodiscard]] int port() const { return process_.port(); }
  [[nodiscard]] pid_t pid() const { return process_.pid(); }
  [[nodiscard]] std::filesystem::path root() const { return dir_ / "root"; }
  [[nodiscard]] std::string url() const { return "http://127.0.0.1:" + std::to_string(port()); }

 private:
  TempDir dir_;
  Process process_;
  bool ok_ = false;
};

// The canned server of canned_server.py; given a certificate and its key,
// it answers over TLS.
class CannedServer {
 public:
  explicit CannedServer(std::vector<std::string> tls = {}) {
    const char* source = std::getenv("MOLVANE_SOURCE_DIR");
    std::vector<std::string> argv = {"/usr/bin/python3",
                                     std::string(source ? source : ".") + "/app-common/tests/connector/canned_server.py"};
    argv.insert(argv.end(), tls.begin(), tls.end());
    ok_ = process_.start(argv, true) && process_.port() > 0 && wait_until_accepting(process_.port());
  }
  [[nodiscard]] bool ok() const { return ok_; }
  [[nodiscard]] int port() const { return process_.port(); }
  [[nodiscard]] std::string url() const { return "http://127.0.0.1:" + std::to_string(port()); }

 private:
  Process process_;
  bool ok_ = false;
};

}  // namespace app_common::testing
