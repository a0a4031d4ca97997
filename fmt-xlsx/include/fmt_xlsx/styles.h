// The styles reader: one streaming pass over the styles part collects its
// number formats, fonts, fills, borders, cell formats and palette as raw
// records; afterwards they become complete cell styles, with fonts reduced
// to what differs from the workbook's default font, and differential
// formats ("dxfs") whose colours resolve against the same palette. The
// "tableStyles" element is kept as a tree for the table-style reader.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include <span>
#include <unordered_map>

#include "codec/xml.h"
#include "core_model/run.h"
#include "fmt_ooxml/xml.h"
#include "fmt_xlsx/error.h"
#include "fmt_xlsx/warn.h"
#include "model_sheet/condfmt/dxf_style.h"
#include "model_sheet/style/cell_style.h"
#include "model_sheet/table_styles/table_styles.h"

namespace fmt_xlsx::styles {

struct ParsedStyles {
  std::vector<model_sheet::CellStyle> styles;  // one per "xf" of "cellXfs"
  core_model::RunProperties default_font;
  // One per "dxf" of the last "dxfs" element, in file order, so that a
  // "dxfId" indexes it.
  std::vector<model_sheet::DxfStyle> dxfs;
  std::map<std::uint32_t, std::string> num_fmts;  // custom number formats by id
  std::optional<fmt_ooxml::xml::El> table_styles_tree;
  std::optional<std::string> default_table_style;  // "defaultTableStyle" as written
};

using WarningSink = std::function<void(warn::Note)>;

// The workbook default font when a file names none: Calibri 11 pt, theme
// colour dark 1, bold, italic and strike-through off, no underline, baseline.
core_model::RunProperties builtin_default_font();

// Reads the part; Xml for what the tokenizer rejects (also inside skipped
// or kept elements). Warnings: "xlsx.styles.gradient" once, then
// "xlsx.styles.numFmtUndefined" per undefined id.
[[nodiscard]] std::expected<ParsedStyles, Error> parse_styles(std::string_view bytes, std::string_view part,
                                                              const WarningSink& warn);

// Only the members in which `font` differs from `default_font`.
core_model::RunProperties font_diff(const core_model::RunProperties& font, const core_model::RunProperties& default_font);
model_sheet::Alignment alignment_of(const codec::xml::Event& tag);
// Locked false and hidden true only: the file format's defaults stay unset.
model_sheet::Protection protection_of(const codec::xml::Event& tag);
std::optional<model_sheet::BorderStyle> border_style_of(std::string_view name);

}  // namespace fmt_xlsx::styles

#include "model_sheet/style/style_table.h"

namespace fmt_xlsx::styles {

// A de-duplicating list of XML snippets: equal bytes are stored once.
class Pool {
 public:
  explicit Pool(std::vector<std::string> initial = {});
  // The position of the equal snippet held, or of the new one appended.
  std::size_t add(std::string snippet);
  // The element with "count" and the snippets in order.
  void write(fmt_ooxml::xml::XmlOut& out, std::string_view element) const;
  std::size_t size() const { return snippets_.size(); }

 private:
  std::vector<std::string> snippets_;
  std::unordered_map<std::string, std::size_t> index_;
};

std::string font_xml(const core_model::RunProperties& font, bool accounting);
std::string fill_xml(const std::optional<core_model::Color>& color);
std::string pattern_xml(const model_sheet::PatternFill& pattern);
std::string border_xml(const model_sheet::Borders& borders);

// The "dxfs" element: one "dxf" per entry in order (a position is the
// entry's "dxfId"), each holding only what is set. A number format that is
// not a built-in one gets the id 1000 + its entry's position; diagonal
// borders are not written.
void write_dxfs(fmt_ooxml::xml::XmlOut& out, std::span<const model_sheet::DxfStyle> dxfs);

// The styles part: one "xf" per style in id order, fonts, fills and borders
// pooled, custom number formats from id 164 (the cells' codes, then those of
// `extra_codes` no cell uses, for parts that name formats by id), then the
// differential formats and the custom table styles (their formats found in
// `dxfs`).
std::string write_styles_with_dxfs(const model_sheet::StyleTable& table, const core_model::RunProperties& default_font,
                                   std::span<const model_sheet::DxfStyle> dxfs,
                                   const model_sheet::TableStyles& table_styles = {},
                                   std::span<const std::string> extra_codes = {});

// The custom table styles of the saved "tableStyles" tree, each element's
// format a copy of the differential format it names, and the default style
// when it is known and not TableStyleMedium2; pivot-only, built-in and
// repeated names go to `sink` as warnings.
model_sheet::TableStyles read_table_styles(const ParsedStyles& parsed, const std::function<void(warn::Note)>& sink);
// The list with each custom table style element's format appended unless
// an equal one is in it already.
std::vector<model_sheet::DxfStyle> with_table_style_dxfs(std::vector<model_sheet::DxfStyle> dxfs,
                                                         const model_sheet::TableStyles& styles);
// "tableStyles": empty without custom styles; each element's "dxfId" the
// first equal entry of `dxfs` (0 when none).
void table_styles_xml(fmt_ooxml::xml::XmlOut& out, const model_sheet::TableStyles& styles,
                      std::span<const model_sheet::DxfStyle> dxfs);

}  // namespace fmt_xlsx::styles
