// The document's XLSX files: opening builds a new document around the
// workbook read from the bytes and keeps the file's context for the next
// save; saving hands the workbook and that context to the writer.
#include <utility>

#include "calc_core/document/document.h"
#include "fmt_xlsx/read.h"
#include "fmt_xlsx/write.h"

namespace calc_core {

namespace {

constexpr std::string_view kXlsx = ".xlsx";

bool ends_in_xlsx(std::string_view name) {
  if (name.size() < kXlsx.size()) return false;
  const std::string_view tail = name.substr(name.size() - kXlsx.size());
  for (std::size_t i = 0; i < kXlsx.size(); ++i) {
    char c = tail[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kXlsx[i]) return false;
  }
  return true;
}

}  // namespace

std::expected<OpenedXlsx, CalcError> CalcDocument::read_xlsx(std::string_view bytes,
                                                             std::string_view name) {
  auto loaded = fmt_xlsx::read::read_with_context(bytes);
  if (!loaded) return std::unexpected(CalcError::read_xlsx(loaded.error().text()));
  OpenedXlsx out{from_workbook(std::move(loaded->workbook)), std::move(loaded->texts),
                 std::move(loaded->warnings)};
  out.document.xlsx = std::move(loaded->context);
  out.document.name = std::string(name);
  // A cycle the file's formulas make is the document's to report, as one
  // an edit makes.
  out.document.last_cycle = std::move(loaded->cycle);
  return out;
}

std::expected<CodedOpen, CalcError> CalcDocument::open_xlsx_coded(std::string_view bytes,
                                                                  std::string_view name) {
  auto opened = read_xlsx(bytes, name);
  if (!opened) return std::unexpected(std::move(opened.error()));
  return CodedOpen{std::move(opened->document), std::move(opened->warnings)};
}

std::expected<std::string, CalcError> CalcDocument::save_xlsx() const {
  static const fmt_xlsx::XlsxContext kDefaults;
  auto bytes = fmt_xlsx::write::write_with_context(workbook, xlsx ? *xlsx : kDefaults);
  if (!bytes) return std::unexpected(CalcError::write_xlsx(bytes.error().text()));
  return std::move(*bytes);
}

std::string CalcDocument::suggested_name() const {
  if (!name || name->empty()) return "Untitled.xlsx";
  if (ends_in_xlsx(*name)) return *name;
  const std::size_t dot = name->rfind('.');
  return (dot == std::string::npos ? *name : name->substr(0, dot)) + std::string(kXlsx);
}

}  // namespace calc_core
