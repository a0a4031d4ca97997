// The defined-name tools: the dialog's definition in the model's form, the
// Name Manager's preview of a value and the names made from label texts.
#include "calc_core/names/names.h"

#include <utility>

#include "engine_formula/ast/expr.h"
#include "engine_formula/ast/lexer.h"
#include "engine_formula/value/text.h"
#include "engine_formula/value/utf8.h"
#include "model_sheet/numfmt/numfmt.h"
#include "tools/array_text.h"

namespace calc_core::names {
namespace {

namespace ef = engine_formula;

void append_preview_scalar(std::string& out, const ef::Value& v) {
  switch (v.kind()) {
    case ef::ValueKind::Empty:
      return;
    case ef::ValueKind::Text:
      out += '"';
      out += *v.if_text();
      out += '"';
      return;
    case ef::ValueKind::Number:
    case ef::ValueKind::Bool:
    case ef::ValueKind::Error:
      out += model_sheet::numfmt::display_value(v, std::nullopt);
      return;
    case ef::ValueKind::Array:
      // Arrays hold no arrays; should one appear, its first element stands for it.
      append_preview_scalar(out, v.scalar());
      return;
  }
}

// The characters a name keeps; every other one becomes "_".
bool kept_in_name(char32_t c) noexcept {
  return ef::lexer::is_alphanumeric(c) || c == '.' || c == '?' || c == '\\' || c == '_';
}

}  // namespace

model_sheet::DefinedName NameDef::to_model() const {
  model_sheet::DefinedName out;
  out.name = std::string(ef::value::trim_unicode(name));
  out.scope = sheet ? model_sheet::NameScope::sheet_scope(ef::SheetId{*sheet}) : model_sheet::NameScope::workbook();
  std::string_view def = ef::value::trim_unicode(refers_to);
  if (def.starts_with('=')) def.remove_prefix(1);
  out.refers_to = std::string(def);
  if (comment && !comment->empty()) out.comment = comment;
  out.hidden = hidden;
  out.builtin = builtin;
  return out;
}

NameDef NameDef::from_model(const model_sheet::DefinedName& n) {
  const std::optional<ef::SheetId> scope = n.scope.sheet();
  return NameDef{n.name, scope ? std::optional<std::uint32_t>(scope->id) : std::nullopt, n.refers_to, n.comment,
                 n.hidden, n.builtin};
}

std::string preview_value(const ef::Value& value) {
  const ef::Array* a = value.if_array();
  std::string out;
  if (!a) {
    append_preview_scalar(out, value);
    return out;
  }
  // A position past the stored elements counts as empty.
  tools::append_array_text(out, *a, kPreviewElements, [](std::string& o, const ef::Value* v) {
    if (v) append_preview_scalar(o, *v);
  });
  return out;
}

std::optional<std::string> name_from_text(std::string_view text) {
  const std::string_view trimmed = ef::value::trim_unicode(text);
  if (trimmed.empty()) return std::nullopt;

  std::string out;
  out.reserve(trimmed.size() + 2);
  for (std::size_t p = 0; p < trimmed.size();) {
    const unsigned char byte = static_cast<unsigned char>(trimmed[p]);
    if (byte < 0x80) {
      // ASCII: the same classes without decoding.
      const bool letter = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
      const bool digit = byte >= '0' && byte <= '9';
      if (letter || digit || byte == '.' || byte == '?' || byte == '\\' || byte == '_') {
        if (p == 0 && !letter && byte != '_' && byte != '\\') out += '_';
        out += static_cast<char>(byte);
      } else {
        out += '_';
      }
      ++p;
      continue;
    }
    const ef::lexer::Decoded d = ef::lexer::decode_utf8(trimmed, p);
    // An ill-formed byte decodes as U+FFFD, which a name cannot hold either.
    if (kept_in_name(d.cp)) {
      // A number character other than a letter may not open a name.
      if (p == 0 && !ef::lexer::is_ident_start(d.cp)) out += '_';
      out.append(trimmed.substr(p, d.len));
    } else {
      out += '_';
    }
    p += d.len;
  }
  // TRUE, FALSE, cell references and the R1C1 shapes become names with a
  // trailing "_".
  if (ef::ast::is_valid_name(out)) {
    if (out.size() <= 255) return out;
  } else {
    out += '_';
  }
  if (out.size() > 255) {
    std::size_t cut = 255;
    // Back to the start of the character the cut falls in: continuation
    // bytes are 10xxxxxx.
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    out.resize(cut);
  }
  if (!ef::ast::is_valid_name(out)) return std::nullopt;
  return out;
}

}  // namespace calc_core::names
