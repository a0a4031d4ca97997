// The runs of formula text that every text-level rewrite copies whole: a
// text in double quotes, a sheet or workbook name in single quotes, and a
// bracketed part (structured references, external workbook indexes, R1C1
// offsets). The R1C1 reader and the file-dialect conversions of the XLSX
// layer walk formula text with it, so they agree on where names can stand.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace engine_formula::scan {

// When text[pos] opens such a run, the position just past it; none when it
// opens none (or pos is past the end).
// - '"' or '\'': up to and including the matching quote; a doubled quote is
//   a quote inside the run.
// - '[': up to and including the bracket that closes it, nested brackets
//   counted; quotes inside are characters of the name (a single quote there
//   escapes the next character and is not a quote).
// A run that is never closed ends with the text.
std::optional<std::size_t> opaque_run_end(std::string_view text, std::size_t pos) noexcept;

}  // namespace engine_formula::scan
