#include "qpdf_join.h"

// Only the shared pointers of qpdf's current interface are used.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>
#include <map>
#include <memory>

namespace calc_shell::pdf::detail {

namespace {

// Each part embeds the fonts it uses, and the web views embed a font whole,
// not its subset: the parts of one export carry the same font file each. The
// pages' fonts are pointed at one copy of each file, so the joined PDF is
// about the size of one printed at once.
void share_font_files(QPDFPageDocumentHelper& pages) {
  std::map<std::string, QPDFObjectHandle> seen;
  // Every page of a part names the same few font objects: each file's bytes
  // are compared once, its shared copy kept by the file.
  std::map<QPDFObjGen, QPDFObjectHandle> shared;
  const auto share = [&](QPDFObjectHandle descriptor) {
    if (!descriptor.isDictionary()) return;
    for (const char* key : {"/FontFile", "/FontFile2", "/FontFile3"}) {
      QPDFObjectHandle file = descriptor.getKey(key);
      if (!file.isStream()) continue;
      auto known = shared.find(file.getObjGen());
      if (known == shared.end()) {
        const auto raw = file.getRawStreamData();
        std::string bytes = file.getDict().unparse();
        bytes.push_back('\0');
        bytes.append(reinterpret_cast<const char*>(raw->getBuffer()), raw->getSize());
        const auto copy = seen.try_emplace(std::move(bytes), file).first;
        known = shared.emplace(file.getObjGen(), copy->second).first;
      }
      if (known->second.getObjGen() != file.getObjGen()) descriptor.replaceKey(key, known->second);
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
}  // namespace

std::string join_with_qpdf(const std::vector<std::string>& parts, const std::string& out) {
  try {
    std::vector<std::unique_ptr<QPDF>> read;
    for (const std::string& part : parts) {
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
    QPDFWriter writer(*read.front(), out.c_str());
    // The web views' streams are compressed already: copied as they are, the
    // join costs what reading and writing the bytes costs.
    writer.setStreamDataMode(qpdf_s_preserve);
    writer.setDecodeLevel(qpdf_dl_none);
    writer.write();
    return {};
  } catch (const std::exception& e) {
    std::string error = e.what();
    return error.empty() ? std::string("qpdf failed") : error;
  }
}

}  // namespace calc_shell::pdf::detail
