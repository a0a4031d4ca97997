// Text files and the document: decoding for the wizard, a text opened as a
// new document, a sheet saved as CSV.
#include "calc_core/document/text_files.h"

#include "codec/utf8.h"

namespace calc_core {

namespace {

namespace textio = model_sheet::textio;

// The sheet name of a file: its stem without the characters sheet names
// may not hold (control characters among them: a file name may have them),
// at most 31 characters.
std::string sheet_name_of(std::string_view file) {
  const std::size_t dot = file.rfind('.');
  const std::string_view stem = dot == std::string_view::npos ? file : file.substr(0, dot);
  std::string out;
  std::size_t chars = 0;
  for (std::size_t i = 0; i < stem.size() && chars < 31;) {
    const std::size_t at = i;
    const char32_t c = codec::utf8::next(stem, i);
    if (c == U'[' || c == U']' || c == U'*' || c == U'?' || c == U'/' || c == U'\\' || c == U':' || c < U' ') continue;
    out.append(stem.substr(at, i - at));
    ++chars;
  }
  return out;
}

}  // namespace

DecodedText datatools::decode_text(std::string_view bytes, std::optional<textio::TextEncoding> encoding) {
  textio::Decoded decoded = textio::decode_text(bytes, encoding);
  DecodedText out;
  out.separator = textio::detect_separator(decoded.text);
  out.decimal = textio::detect_decimal(decoded.text, out.separator);
  out.text = std::move(decoded.text);
  out.encoding = decoded.encoding;
  return out;
}

std::expected<OpenedText, CalcError> CalcDocument::open_text(std::string_view text, std::string_view name,
                                                             const textio::TextImportOptions& options) {
  Workbook workbook;
  const SheetId sheet = workbook.sheets().front().first;
  if (const std::string sheet_name = sheet_name_of(name); !sheet_name.empty())
    (void)workbook.rename_sheet(sheet, sheet_name);  // a refused name keeps the default
  const textio::Records records = textio::split_records(text, options);
  workbook.begin_batch();
  auto report = workbook.import_records(sheet, 0, 0, records, options);
  workbook.end_batch();
  if (!report) return std::unexpected(CalcError(std::move(report.error())));
  OpenedText out{from_workbook(std::move(workbook)), *report};
  out.document.name = std::string(name);
  return out;
}

std::expected<std::string, CalcError> CalcDocument::save_csv(SheetId id, const textio::CsvOptions& options) const {
  if (auto s = sheet(id); !s) return std::unexpected(std::move(s.error()));
  auto csv = workbook.to_csv(id, options);
  if (!csv) return std::unexpected(CalcError(std::move(csv.error())));
  return std::move(*csv);
}

}  // namespace calc_core
