#include "calc_shell/pdf_join.h"

#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <system_error>

#include "qpdf_join.h"

namespace calc_shell::pdf {

namespace {

// The process's file-creation mask, read without changing it (umask() would
// change it for every thread for a moment).
mode_t process_umask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  return 022;
}

}  // namespace

std::expected<void, std::string> join_pdfs(const std::vector<Path>& parts, const Path& target) {
  if (parts.empty()) return std::unexpected(std::string("no pages to join"));
  // Written beside the target under a name of its own and renamed over it,
  // so a failure half-way leaves the target untouched.
  std::string name = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return std::unexpected("the PDF could not be written: " + std::generic_category().message(errno));
  // The modes of a file the program creates, not the private ones of mkstemp.
  (void)::fchmod(fd, 0666 & ~process_umask());
  ::close(fd);
  const Path partial = name;
  std::vector<std::string> files;
  files.reserve(parts.size());
  for (const Path& part : parts) files.push_back(part.string());
  if (std::string error = detail::join_with_qpdf(files, partial.string()); !error.empty()) {
    std::error_code ec;
    std::filesystem::remove(partial, ec);
    return std::unexpected("the PDF could not be joined: " + error);
  }
  std::error_code ec;
  std::filesystem::rename(partial, target, ec);
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove(partial, ignored);
    return std::unexpected("the PDF could not be written: " + ec.message());
  }
  return {};
}

}  // namespace calc_shell::pdf
