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

// Each rich value's text for the key `key` of the structures of type
// `type`, none for a value of another structure or without that key;
// nothing when a part does not parse.
std::optional<std::vector<std::optional<std::string>>> key_texts(std::string_view rich_values,
                                                                std::string_view structures, std::string_view type,
                                                                std::string_view key) {
  auto values = ox::parse(rich_values, "rich values");
  auto shapes = ox::parse(structures, "rich value structures");
  if (!values || !shapes) return std::nullopt;
  // The position of the key among the keys of each structure of the type.
  std::vector<std::optional<std::size_t>> key_at;
  for (const ox::El* s : shapes->elements()) {
    if (s->name != "s") continue;
    std::optional<std::size_t> at;
    if (s->attr("t") == std::optional<std::string_view>(type)) {
      std::size_t i = 0;
      for (const ox::El* k : s->elements()) {
        if (k->name != "k") continue;
        if (k->attr("n") == std::optional<std::string_view>(key)) {
          at = i;
          break;
        }
        ++i;
      }
    }
    key_at.push_back(at);
  }
  std::vector<std::optional<std::string>> out;
  for (const ox::El* rv : values->elements()) {
    if (rv->name != "rv") continue;
    std::optional<std::string> text;
    const auto s = number_attr<std::uint32_t>(*rv, "s");
    if (s && *s < key_at.size() && key_at[*s]) {
      std::size_t i = 0;
      for (const ox::El* v : rv->elements()) {
        if (v->name != "v") continue;
        if (i++ == *key_at[*s]) {
          text = v->text();
          break;
        }
      }
    }
    out.push_back(std::move(text));
  }
  return out;
}

// Each rich value's error, none for a value that is no error of a known
// type; nothing when a part does not parse.
std::optional<std::vector<std::optional<ErrorKind>>> errors_of_values(std::string_view rich_values,
                                                                      std::string_view structures) {
  const auto texts = key_texts(rich_values, structures, "_error", "errorType");
  if (!texts) return std::nullopt;
  std::vector<std::optional<ErrorKind>> out;
  for (const auto& text : *texts) {
    std::optional<ErrorKind> kind;
    if (text) {
      if (const auto t = xml::parse_number<std::int32_t>(*text)) kind = error_of_type(*t);
    }
    out.push_back(kind);
  }
  return out;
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
  const auto errors = errors_of_values(rich_values, structures);
  if (!errors) return out;
  const auto blocks = value_blocks(metadata);
  for (std::size_t k = 0; k < blocks.size(); ++k) {
    if (!blocks[k] || *blocks[k] >= errors->size()) continue;
    if (const auto kind = (*errors)[*blocks[k]]) out.emplace(static_cast<std::uint32_t>(k + 1), *kind);
  }
  return out;
}

std::vector<std::optional<std::uint32_t>> value_blocks(std::string_view metadata) {
  std::vector<std::optional<std::uint32_t>> out;
  auto meta = ox::parse(metadata, "metadata");
  if (!meta) return out;
  std::vector<std::string> types;
  if (const ox::El* list = meta->child("metadataTypes")) {
    for (const ox::El* t : list->elements())
      if (t->name == "metadataType") types.emplace_back(t->attr("name").value_or(""));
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
  for (const ox::El* bk : vm->elements()) {
    if (bk->name != "bk") continue;
    std::optional<std::uint32_t> rich;
    if (const ox::El* rc = bk->child("rc")) {
      const auto t = number_attr<std::uint32_t>(*rc, "t");
      const auto v = number_attr<std::uint32_t>(*rc, "v");
      if (t && v && *t != 0 && *t <= types.size() && types[*t - 1] == "XLRICHVALUE" && *v < rich_blocks.size())
        rich = rich_blocks[*v];
    }
    out.push_back(rich);
  }
  return out;
}

std::vector<std::optional<std::uint32_t>> local_images(std::string_view rich_values, std::string_view structures) {
  std::vector<std::optional<std::uint32_t>> out;
  const auto texts = key_texts(rich_values, structures, "_localImage", "_rvRel:LocalImageIdentifier");
  if (!texts) return out;
  for (const auto& text : *texts) out.push_back(text ? xml::parse_number<std::uint32_t>(*text) : std::nullopt);
  return out;
}

std::vector<std::string> rich_value_rels(std::string_view rich_value_rel) {
  std::vector<std::string> out;
  auto root = ox::parse(rich_value_rel, "rich value relationships");
  if (!root) return out;
  for (const ox::El* rel : root->elements())
    if (rel->name == "rel") out.emplace_back(rel->attr("id").value_or(""));
  return out;
}

std::optional<std::uint32_t> element_count(std::string_view part, std::string_view root, std::string_view element) {
  auto tree = ox::parse(part, "rich values");
  if (!tree || tree->name != root || !tree->prefix.empty()) return std::nullopt;
  std::uint32_t n = 0;
  for (const ox::El* e : tree->elements()) n += e->name == element ? 1 : 0;
  return n;
}

std::string appended(std::string_view part, std::string_view root, std::string_view element, std::uint32_t count) {
  std::string out(part);
  const std::string close = "</" + std::string(root) + ">";
  if (const std::size_t end = out.rfind(close); end != std::string::npos) {
    out.insert(end, element);
  } else if (const std::size_t open = out.find("<" + std::string(root)); open != std::string::npos) {
    // An empty root: "<rvData .../>" opened and closed around the element.
    const std::size_t slash = out.find("/>", open);
    if (slash == std::string::npos) return out;
    out.replace(slash, 2, ">" + std::string(element) + close);
  }
  const std::size_t open = out.find("<" + std::string(root));
  const std::size_t tag_end = out.find('>', open);
  const std::size_t at = out.find(" count=\"", open);
  if (at != std::string::npos && at < tag_end) {
    const std::size_t value = at + 8;
    const std::size_t quote = out.find('"', value);
    if (quote != std::string::npos) out.replace(value, quote - value, std::to_string(count));
  }
  return out;
}

std::string calc_value_xml(std::uint32_t structure) {
  return "<rv s=\"" + std::to_string(structure) + "\"><v>" + std::to_string(kCalcErrorType) + "</v></rv>";
}

std::string calc_structure_xml() { return "<s t=\"_error\"><k n=\"errorType\" t=\"i\"/></s>"; }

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
