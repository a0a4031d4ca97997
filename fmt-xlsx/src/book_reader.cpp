// The workbook part read as one stream of events, and its defined names
// given to the model.
#include <cstdint>
#include <utility>

#include <fmt/format.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "codec/xml.h"
#include "engine_formula/value/text.h"
#include "fmt_ooxml/xml.h"
#include "fmt_xlsx/formula.h"
#include "fmt_xlsx/protection.h"
#include "fmt_xlsx/read.h"
#include "fmt_xlsx/xml.h"
#include "model_sheet/names/names.h"

namespace fmt_xlsx::read {

namespace cx = codec::xml;
namespace ox = fmt_ooxml::xml;

namespace {

// Why a <sheet> tag gives no name or relationship: one missing, or one
// whose value holds a reference XML does not allow (a character reference
// to U+0000, an unknown entity).
std::string sheet_tag_fault(const cx::Event& e) {
  for (const std::string_view local : {std::string_view("name"), std::string_view("id")}) {
    auto attrs = e.attributes();
    while (auto a = attrs.next()) {
      const std::string_view n = a->name.substr(a->name.rfind(':') + 1);
      if (a->malformed || n != local) continue;
      std::string scratch;
      if (!cx::normalize_attribute(a->raw_value, scratch))
        return fmt::format("<sheet> {} holds an unknown or invalid reference", local == "id" ? "r:id" : "name");
      break;
    }
  }
  return "<sheet> without name or r:id";
}

}  // namespace

std::expected<BookInfo, Error> read_book_info(std::string_view bytes, std::string_view part) {
  BookInfo info;
  std::optional<RawName> open;
  cx::Tokenizer tokens(bytes);
  while (true) {
    auto ev = tokens.next();
    if (!ev) return std::unexpected(xml::xml_err(part)(ev.error()));
    const cx::Event& e = *ev;
    if (e.kind == cx::EventKind::Eof) return info;
    if (e.kind == cx::EventKind::Start || e.kind == cx::EventKind::Empty) {
      const std::string_view name = xml::name_of(e);
      if (name == "sheet") {
        auto n = ox::attr_local(e, "name");
        auto rid = ox::attr_local(e, "id");
        if (!n || !rid) return std::unexpected(Error(Error::Malformed{std::string(part), sheet_tag_fault(e)}));
        const auto state = ox::attr_local(e, "state");
        SheetEntry s{std::move(*n), std::move(*rid)};
        if (state && *state == "veryHidden") {
          s.hidden = s.very_hidden = true;
        } else if (state && *state != "visible") {
          s.hidden = true;
        }
        info.sheets.push_back(std::move(s));
      } else if (name == "definedName" && e.kind == cx::EventKind::Start) {
        RawName r;
        r.name = ox::attr_local(e, "name").value_or("");
        r.local_sheet = xml::attr_parse<std::uint32_t>(e, "localSheetId");
        r.hidden = xml::attr_bool(e, "hidden").value_or(false);
        if (auto c = ox::attr_local(e, "comment")) r.comment = xml::decode_x_escapes(*c);
        open = std::move(r);
      } else if (name == "workbookPr") {
        info.date1904 = xml::attr_bool(e, "date1904").value_or(false);
      } else if (name == "workbookView") {
        if (info.active_tab == 0) info.active_tab = xml::attr_parse<std::uint32_t>(e, "activeTab").value_or(0);
      } else if (name == "calcPr") {
        info.calc.mode = model_sheet::calc::mode_from_file_name(ox::attr_local(e, "calcMode").value_or(""));
        info.calc.full_calc_on_load = xml::attr_bool(e, "fullCalcOnLoad").value_or(false);
        info.calc.r1c1 = ox::attr_local(e, "refMode") == std::optional<std::string>("R1C1");
      } else if (name == "pivotCache") {
        auto id = xml::attr_parse<std::uint32_t>(e, "cacheId");
        auto rid = ox::attr_local(e, "id");
        if (id && rid) info.pivot_caches.emplace_back(*id, std::move(*rid));
      } else if (name == "externalReference") {
        if (auto rid = ox::attr_local(e, "id")) info.external_links.push_back(std::move(*rid));
      } else if (name == "slicerCache") {
        if (auto rid = ox::attr_local(e, "id")) info.slicer_caches.push_back(std::move(*rid));
      } else if (name == "workbookProtection") {
        info.protection = protection::workbook_protection_of(e);
      }
    } else if (e.kind == cx::EventKind::End) {
      if (open && xml::name_of(e) == "definedName") {
        info.names.push_back(std::move(*open));
        open.reset();
      }
    } else if (open && (e.kind == cx::EventKind::Text || e.kind == cx::EventKind::CharRef ||
                        e.kind == cx::EventKind::EntityRef)) {
      cx::append_content(open->text, e);
    }
  }
}

std::string replace_ref_errors(std::string_view text) {
  static constexpr std::string_view kRef = "!#REF!";
  std::string out;
  std::size_t from = 0;  // where the scan of this occurrence began
  while (true) {
    const std::size_t at = text.find(kRef, from);
    if (at == std::string_view::npos) break;
    std::size_t q = at;  // the qualifier starts here
    if (at > from && text[at - 1] == '\'') {
      // Back over the quoted name: doubled quotes stand for one.
      std::size_t i = at - 1;
      bool found = false;
      while (i > from) {
        --i;
        if (text[i] != '\'') continue;
        if (i > from && text[i - 1] == '\'') {
          --i;
          continue;
        }
        found = true;
        break;
      }
      q = found ? i : from;
    } else {
      // Back over letters, digits (Unicode), "_" and ".".
      while (q > from) {
        std::int32_t i = static_cast<std::int32_t>(q);
        UChar32 c = 0;
        U8_PREV(reinterpret_cast<const std::uint8_t*>(text.data()), static_cast<std::int32_t>(from), i, c);
        const auto t = u_charType(c);
        const bool ok = c == '_' || c == '.' || (c >= 0 && u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) ||
                        t == U_DECIMAL_DIGIT_NUMBER || t == U_LETTER_NUMBER || t == U_OTHER_NUMBER;
        if (!ok) break;
        q = static_cast<std::size_t>(i);
      }
    }
    out.append(text.substr(from, q - from));
    out += "#REF!";
    from = at + kRef.size();
  }
  out.append(text.substr(from));
  return out;
}

void load_names(Workbook& workbook, std::vector<RawName> names,
                const std::unordered_map<std::uint32_t, SheetId>& sheet_index, warn::Warnings& warnings,
                std::vector<KeptName>* kept) {
  for (RawName& raw : names) {
    std::string lower = raw.name;
    for (char& c : lower) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (lower == "_xlnm._filterdatabase" || lower.starts_with("_xlfn.")) continue;
    model_sheet::NameScope scope = model_sheet::NameScope::workbook();
    if (raw.local_sheet) {
      const auto it = sheet_index.find(*raw.local_sheet);
      if (it == sheet_index.end()) {
        warnings.push(warn::Note("xlsx.name.sheetMissing").with("name", raw.name));
        continue;
      }
      scope = model_sheet::NameScope::sheet_scope(it->second);
    }
    model_sheet::DefinedName d;
    d.builtin = model_sheet::names::from_file_name(raw.name);
    d.name = d.builtin ? std::string(model_sheet::names::builtin_text(*d.builtin)) : raw.name;
    d.scope = scope;
    const auto refers_to = [](std::string_view text) {
      return xlfn::strip_xlfn_prefixes(replace_ref_errors(engine_formula::value::trim_unicode(text)));
    };
    d.refers_to = refers_to(raw.text);
    d.comment = raw.comment;
    d.hidden = raw.hidden;
    // One into another workbook reads with that workbook's sheets quoted,
    // as cell formulas do, the form the program shows them in.
    std::optional<std::string> quoted;
    if (raw.text.find('[') != std::string::npos) quoted = xlfn::quote_other_workbook_sheets(raw.text);
    if (quoted) d.refers_to = refers_to(*quoted);
    auto r = workbook.define_name(d);
    if (!r && quoted) {
      d.refers_to = refers_to(raw.text);
      r = workbook.define_name(d);
    }
    if (!r) {
      if (kept && xlfn::refers_to_other_workbook(raw.text)) {
        kept->push_back(KeptName{scope.sheet(), raw.name, raw.text, raw.comment, raw.hidden});
        continue;
      }
      warnings.push(warn::Note("xlsx.name.dropped")
                        .with("name", raw.name)
                        .with("formula", raw.text)
                        .with("error", r.error().to_string()));
    }
  }
}

}  // namespace fmt_xlsx::read
