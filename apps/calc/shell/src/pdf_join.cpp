#include "calc_shell/pdf_join.h"

// Only the shared pointers of qpdf's current interface are used.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <fstream>
#include <map>
#include <memory>
#include <system_error>

namespace calc_shell::pdf {

namespace {

// Each part embeds the fonts it uses, and the web views embed a font whole,
// not its subset: the parts of one export carry the same font file each. The
// pages' fonts are pointed at one copy of each file, so the joined PDF is
// about the size of one printed at once.
void share_font_files(QPDFPageDocumentHelper& pages) {
  std::map<std::string, QPDFObjectHandle> seen;
  const auto share = [&](QPDFObjectHandle descriptor) {
    if (!descriptor.isDictionary()) return;
    for (const char* key : {"/FontFile", "/FontFile2", "/FontFile3"}) {
      QPDFObjectHandle file = descriptor.getKey(key);
      if (!file.isStream()) continue;
      const auto raw = file.getRawStreamData();
      std::string bytes = file.getDict().unparse();
      bytes.push_back('\0');
      bytes.append(reinterpret_cast<const char*>(raw->getBuffer()), raw->getSize());
      auto [it, fresh] = seen.try_emplace(std::move(bytes), file);
      if (!fresh && it->second.getObjGen() != file.getObjGen()) descriptor.replaceKey(key, it->second);
    }
  };
  for (auto& page : pages.getAllPages()) {
    QPDFObjectHandle fonts = page.getObjectHandle().getKey("/Resources").getKey("/Font");
    if (!fonts.isDictionary()) continue;
    for (auto& [name, font] : fonts.ditems()) {
      if (!font.isDictionary()) continue;
      share(font.getKey("/FontDescriptor"));
      QPDFObjectHandle descendants = font.getKey("/DescendantFonts");
      if (descendants.isArray())
        for (auto& descendant : descendants.aitems())
          if (descendant.isDictionary()) share(descendant.getKey("/FontDescriptor"));
    }
  }
}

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
  try {
    std::vector<std::unique_ptr<QPDF>> read;
    for (const Path& part : parts) {
      auto pdf = std::make_unique<QPDF>();
      // Warnings stay out of the program's output; damage is still an error.
      pdf->setSuppressWarnings(true);
      pdf->processFile(part.c_str());
      read.push_back(std::move(pdf));
    }
    QPDFPageDocumentHelper pages(*read.front());
    for (std::size_t i = 1; i < read.size(); ++i)
      for (auto& page : QPDFPageDocumentHelper(*read[i]).getAllPages()) pages.addPage(page, false);
    share_font_files(pages);
    QPDFWriter writer(*read.front(), partial.c_str());
    // The web views' streams are compressed already: copied as they are, the
    // join costs what reading and writing the bytes costs.
    writer.setStreamDataMode(qpdf_s_preserve);
    writer.setDecodeLevel(qpdf_dl_none);
    writer.write();
  } catch (const std::exception& e) {
    std::error_code ec;
    std::filesystem::remove(partial, ec);
    return std::unexpected(std::string("the PDF could not be joined: ") + e.what());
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
