// Reading the error rich values behind a cell's "vm" and writing the two
// rich-value parts for "#CALC!" cells.
#include "fmt_xlsx/rich_values.h"

#include <optional>
#include <vector>

#include "fmt_ooxml/xml.h"
#include "fmt_xlsx/xml.h"

namespace fmt_xlsx::rich {

namespace {

namespace ox = fmt_ooxml::xml;
using engine_formula::ErrorKind;

constexpr std::string_view kRichDataNs = "http://schemas.microsoft.com/office/spreadsheetml/2017/richdata";

template <class T>
std::optional<T> number_attr(const ox::El& el, std::string_view name) {
  const auto a = el.attr(name);
  if (!a) return std::nullopt;
  return xml::parse_number<T>(*a);
}

// The error a rich error type stands for; only the types the stored
// workbooks show are known.
std::optional<ErrorKind> error_of_type(std::int32_t type) {
  if (type == kCalcErrorType) return ErrorKind::Calc;
  return std::nullopt;
}

// Each rich value's error, none for a value that is no error of a known
// type; nothing when a part does not parse.
std::optional<std::vector<std::optional<ErrorKind>>> errors_of_values(std::string_view rich_values,
                                                                      std::string_view structures) {
  auto values = ox::parse(rich_values, "rich values");
  auto shapes = ox::parse(structures, "rich value structures");
  if (!values || !shapes) return std::nullopt;

  // The position of "errorType" among the keys of each "_error" structure.
  std::vector<std::optional<std::size_t>> error_key;
  for (const ox::El* s : shapes->elements()) {
    if (s->name != "s") continue;
    std::optional<std::size_t> key;
    if (s->attr("t") == std::optional<std::string_view>("_error")) {
      std::size_t i = 0;
      for (const ox::El* k : s->elements()) {
        if (k->name != "k") continue;
        if (k->attr("n") == std::optional<std::string_view>("errorType")) {
          key = i;
          break;
        }
        ++i;
      }
    }
    error_key.push_back(key);
  }
  // Each rich value's error, when it is an error of a known type.
  std::vector<std::optional<ErrorKind>> value_error;
  for (const ox::El* rv : values->elements()) {
    if (rv->name != "rv") continue;
    std::optional<ErrorKind> kind;
    const auto s = number_attr<std::uint32_t>(*rv, "s");
    if (s && *s < error_key.size() && error_key[*s]) {
      std::size_t i = 0;
      for (const ox::El* v : rv->elements()) {
        if (v->name != "v") continue;
        if (i++ == *error_key[*s]) {
          if (const auto t = xml::parse_number<std::int32_t>(v->text())) kind = error_of_type(*t);
          break;
        }
      }
    }
    value_error.push_back(kind);
  }
  return value_error;
}

}  // namespace

bool only_errors(std::string_view rich_values, std::string_view structures) {
  const auto errors = errors_of_values(rich_values, structures);
  if (!errors) return false;
  for (const auto& e : *errors) {
    if (!e) return false;
  }
  return true;
}

std::unordered_map<std::uint32_t, ErrorKind> value_errors(std::string_view metadata, std::string_view rich_values,
                                                          std::string_view structures) {
  std::unordered_map<std::uint32_t, ErrorKind> out;
  auto meta = ox::parse(metadata, "metadata");
  const auto errors = errors_of_values(rich_values, structures);
  if (!meta || !errors) return out;
  const std::vector<std::optional<ErrorKind>>& value_error = *errors;

  // Metadata types by index (from 1), the rich-value blocks of the future
  // metadata named XLRICHVALUE, then the value metadata blocks.
  std::vector<std::string> types;
  if (const ox::El* list = meta->child("metadataTypes")) {
    for (const ox::El* t : list->elements()) {
      if (t->name == "metadataType") types.emplace_back(t->attr("name").value_or(""));
    }
  }
  std::vector<std::optional<std::uint32_t>> rich_blocks;
  for (const ox::El* fm : meta->elements()) {
    if (fm->name != "futureMetadata" || fm->attr("name") != std::optional<std::string_view>("XLRICHVALUE")) continue;
    for (const ox::El* bk : fm->elements()) {
      if (bk->name != "bk") continue;
      const ox::El* rvb = bk->find("rvb");
      rich_blocks.push_back(rvb ? number_attr<std::uint32_t>(*rvb, "i") : std::nullopt);
    }
  }
  const ox::El* vm = meta->child("valueMetadata");
  if (!vm) return out;
  std::uint32_t index = 0;
  for (const ox::El* bk : vm->elements()) {
    if (bk->name != "bk") continue;
    ++index;
    const ox::El* rc = bk->child("rc");
    if (!rc) continue;
    const auto t = number_attr<std::uint32_t>(*rc, "t");
    const auto v = number_attr<std::uint32_t>(*rc, "v");
    if (!t || !v || *t == 0 || *t > types.size() || types[*t - 1] != "XLRICHVALUE") continue;
    if (*v >= rich_blocks.size() || !rich_blocks[*v] || *rich_blocks[*v] >= value_error.size()) continue;
    if (const auto kind = value_error[*rich_blocks[*v]]) out.emplace(index, *kind);
  }
  return out;
}

std::string rich_values_xml() {
  ox::XmlOut out;
  out.start("rvData", {{"xmlns", kRichDataNs}, {"count", "1"}});
  out.start("rv", {{"s", "0"}});
  out.text_el("v", {}, std::to_string(kCalcErrorType));
  out.end("rv");
  out.end("rvData");
  return std::move(out).finish();
}

std::string structures_xml() {
  ox::XmlOut out;
  out.start("rvStructures", {{"xmlns", kRichDataNs}, {"count", "1"}});
  out.start("s", {{"t", "_error"}});
  out.empty("k", {{"n", "errorType"}, {"t", "i"}});
  out.end("s");
  out.end("rvStructures");
  return std::move(out).finish();
}

}  // namespace fmt_xlsx::rich
