// Worksheet elements kept as read, with the parts they reach.
#include "drawing/sheet_kept.h"

#include <algorithm>
#include <utility>

#include "codec/xml.h"
#include "drawing/kept.h"

namespace fmt_xlsx::drawing {

namespace {

using fmt_ooxml::PartName;
using fmt_ooxml::Relationship;

// The search is binary, so `parts` must stay sorted by name; take_parts keeps it so by inserting
// at the lower bound. The pointer leads into the vector and holds only until the next insertion.
const KeptPart* find_part(const std::vector<KeptPart>& parts, std::string_view name) {
  const auto it = std::lower_bound(parts.begin(), parts.end(), name,
                                   [](const KeptPart& p, std::string_view n) { return p.name < n; });
  return it != parts.end() && it->name == name ? &*it : nullptr;
}

// The note a kept element gives: what the program keeps but cannot edit.
std::string_view kept_code(std::string_view element) {
  if (element == "picture") return "xlsx.sheet.backgroundPicture";
  if (element == "oleObjects") return "xlsx.sheet.oleObjects";
  // Two kinds share this code, and take_sheet_elements gathers codes in a set, so a sheet with
  // both gives one note.
  if (element == "controls" || element == "legacyDrawing") return "xlsx.sheet.formControls";
  // The header and footer texts place the pictures; kept for them alone.
  if (element == "headerFooter") return "";
  // Any element name not tested above ends here, so a further kind needs its own line before this
  // one to get another code.
  return "xlsx.sheet.headerFooterPictures";
}

// The part `name` and every part it reaches into `parts` (sorted by name),
// each once; false when `name` is no part of the package that can be kept.
bool take_parts(const fmt_ooxml::Package& pkg, const PartName& name, std::vector<KeptPart>& parts,
                std::set<PartName>& consumed) {
  // A part already in the list is not walked again: the walk that added it also took what it
  // reaches.
  if (find_part(parts, name.str())) return true;
  // Only the first part decides the result. A part reached later that is absent or packed is
  // passed over, together with the relationship naming it.
  if (!pkg.part(name) || pkg.is_packed(name)) return false;
  std::vector<PartName> work{name};
  while (!work.empty()) {
    const PartName at = std::move(work.back());
    work.pop_back();
    // A name can be pushed twice before it is taken, and parts can point back at each other. With
    // A naming B and B naming A, the second A is popped, found in the list and skipped, which ends
    // the walk.
    if (find_part(parts, at.str())) continue;
    const auto* part = pkg.part(at);
    if (!part || pkg.is_packed(at)) continue;
    KeptPart kept{at.str(), part->content_type, part->data, {}};
    if (const auto* rels = pkg.relationships(at)) {
      for (const Relationship& r : *rels) {
        if (r.external) {
          kept.relationships.push_back(r);
          continue;
        }
        auto target = at.resolve(r.target);
        if (!target || !pkg.part(*target) || pkg.is_packed(*target)) continue;
        // The target is stored as a full part name, not as the relative text read: `written` looks
        // it up in the kept parts by that name, and the part naming it may move to another folder.
        kept.relationships.push_back(Relationship{r.id, r.rel_type, target->str(), false});
        work.push_back(std::move(*target));
      }
    }
    consumed.insert(at);
    const auto it = std::lower_bound(parts.begin(), parts.end(), kept.name,
                                     [](const KeptPart& p, std::string_view n) { return p.name < n; });
    parts.insert(it, std::move(kept));
  }
  return true;
}

// "/xl/media/kept3.jpeg" for the third part, read as "/xl/media/image1.jpeg":
// every kept part goes one folder below "/xl", so that a worksheet or
// another kept part names it as "../media/kept3.jpeg".
std::string kept_name(std::string_view original, std::uint32_t n) {
  const std::size_t slash = original.rfind('/');
  const std::string_view file = slash == std::string_view::npos ? original : original.substr(slash + 1);
  std::string_view folder = slash == std::string_view::npos || slash == 0 ? "" : original.substr(0, slash);
  // Only the last folder survives, so deeper nesting is flattened: "/xl/a/b/x.bin" as part 4
  // becomes "/xl/b/kept4.bin".
  if (const std::size_t up = folder.rfind('/'); up != std::string_view::npos) folder = folder.substr(up + 1);
  if (folder.empty() || folder == "xl") folder = "media";
  const std::size_t dot = file.rfind('.');
  const std::string_view ext = dot == std::string_view::npos ? "" : file.substr(dot);
  // The number alone keeps names apart, as two originals may share both folder and extension.
  return "/xl/" + std::string(folder) + "/kept" + std::to_string(n) + std::string(ext);
}

// Cuts the three characters "/xl", so the name must begin with them, as each result of kept_name
// does.
std::string relative(std::string_view name) { return ".." + std::string(name.substr(3)); }

}  // namespace

bool keep_part(const fmt_ooxml::Package& pkg, const PartName& name, std::vector<KeptPart>& parts,
               std::set<PartName>& consumed) {
  return take_parts(pkg, name, parts, consumed);
}

// Types and shapes are gathered apart in one pass and joined only after the end is reached, so a
// shape may use a type declared after it.
std::optional<std::string> vml_objects(std::string_view vml) {
  namespace cx = codec::xml;
  std::map<std::string, std::string, std::less<>> types;
  std::vector<std::pair<std::string, std::string>> shapes;  // type id, element
  cx::Tokenizer tok(vml);
  for (;;) {
    auto ev = tok.next();
    if (!ev) return std::nullopt;
    if (ev->kind == cx::EventKind::Eof) break;
    const bool start = ev->kind == cx::EventKind::Start;
    if (!start && ev->kind != cx::EventKind::Empty) continue;
    // A start tag already counts in the depth while an empty element does not. Taking off the
    // difference leaves the depth of the parent, and 1 means a direct child of the root.
    if (tok.depth() - (start ? 1 : 0) != 1) continue;
    const std::string_view local = cx::local_name(ev->name);
    std::string_view element = ev->raw;
    if (start) {
      // Skipping to the end tag keeps the loop from seeing the children and yields the text of the
      // whole element, which the searches below need.
      auto sub = tok.skip_element();
      if (!sub) return std::nullopt;
      element = sub->outer;
    }
    std::string id, type;
    auto attrs = ev->attributes();
    while (auto a = attrs.next()) {
      // Values are taken raw, ids and type references alike, so that both sides of the later
      // lookup compare in the same form.
      if (a->malformed) continue;
      if (a->name == "id") id = a->raw_value;
      if (a->name == "type") type = a->raw_value;
    }
    if (local == "shapetype") {
      // With two types of one id, emplace keeps the first.
      types.emplace(id, element);
      continue;
    }
    if (local != "shape") continue;
    const std::size_t kind = element.find("ObjectType=");
    // The 12 covers "ObjectType=" (11 characters) and the opening quote, so ObjectType="Note" is
    // compared from its N. A shape with no object type is passed by as well.
    if (kind == std::string_view::npos || element.substr(kind + 12).starts_with("Note")) continue;
    if (element.find("relid") != std::string_view::npos || element.find("r:id") != std::string_view::npos) continue;
    // A shape refers to its type as "#name" while the type's own id is "name"; the lookup needs
    // the bare form.
    if (type.starts_with('#')) type.erase(0, 1);
    shapes.emplace_back(std::move(type), std::string(element));
  }
  if (shapes.empty()) return std::nullopt;
  std::string out;
  // Being in the set from the start, this id fails the insert below and its type is not written.
  std::set<std::string, std::less<>> written{"_x0000_t202"};
  for (const auto& [type, _] : shapes) {
    const auto it = types.find(type);
    // Types come out in the order the shapes first use them, each once. A shape whose type is not
    // found is still written, without one.
    if (it != types.end() && written.insert(type).second) out += it->second;
  }
  for (const auto& [_, element] : shapes) out += element;
  return out;
}

void take_sheet_elements(const fmt_ooxml::Package& pkg, const PartName& part, engine_formula::SheetId sheet,
                         std::span<const RawSubtree> elements, std::string_view root_tag, XlsxContext& context,
                         std::set<PartName>& consumed, const std::function<void(warn::Note)>& warn) {
  std::set<std::string, std::less<>> kept_kinds, dropped_kinds;
  const fmt_ooxml::Relationships* rels = pkg.relationships(part);
  for (const RawSubtree& raw : elements) {
    KeptObject object = kept_element(root_tag, *raw.bytes);
    KeptSheetElement kept{sheet, raw.name, std::move(object.xml), {}};
    // When kept_element gives no list of ids, the loop below has nothing to run over and the
    // element is dropped. An empty list is different: the element names no relationship and is
    // kept.
    bool whole = object.relationship_ids.has_value();
    for (const std::string& id : object.relationship_ids.value_or(std::vector<std::string>{})) {
      // A sheet with no relationships at all takes the same path as one lacking this id.
      const Relationship* r = rels ? rels->get(id) : nullptr;
      if (!r) {
        whole = false;
        break;
      }
      if (r->external) {
        kept.relationships.push_back(*r);
        continue;
      }
      auto target = part.resolve(r->target);
      if (!target || !take_parts(pkg, *target, context.kept_parts, consumed)) {
        whole = false;
        break;
      }
      kept.relationships.push_back(Relationship{r->id, r->rel_type, target->str(), false});
    }
    if (!whole) {
      dropped_kinds.insert(raw.name);
      continue;
    }
    if (!kept_code(raw.name).empty()) kept_kinds.insert(std::string(kept_code(raw.name)));
    context.kept_sheet_elements.push_back(std::move(kept));
  }
  // Notes wait until all elements are seen, so each kind is told once, in the sorted order of the
  // sets.
  for (const std::string& code : kept_kinds) warn(warn::Note(code));
  for (const std::string& name : dropped_kinds) warn(warn::Note("xlsx.sheet.elementDropped").with("element", name));
}

std::uint32_t SheetKeptParts::first_free_vml_block() const {
  // The highest block seen so far. With no drawing it stays 0 and the answer is block 1.
  std::uint64_t last = 0;
  std::vector<std::string_view> drawings;
  for (const KeptPart& p : context_.kept_parts)
    if (p.content_type.find("vmlDrawing") != std::string::npos) drawings.push_back(p.data);
  for (const auto& [_, shapes] : context_.kept_vml_shapes) drawings.push_back(shapes);
  for (const std::string_view data : drawings) {
    // Shape ids ("_x0000_s1025") and the blocks the drawing claims
    // ("<o:idmap v:ext="edit" data="1"/>").
    for (std::size_t at = data.find("_x0000_s"); at != std::string_view::npos; at = data.find("_x0000_s", at + 1)) {
      std::uint64_t n = 0;
      // Starts after the 8 characters of "_x0000_s". The bound on n stops the reading long before
      // 64 bits could overflow. Shape 1025 gives 1025 / 1024 = block 1, shape 2048 gives block 2.
      for (std::size_t i = at + 8; i < data.size() && data[i] >= '0' && data[i] <= '9' && n < (1u << 30); ++i)
        n = n * 10 + static_cast<std::uint64_t>(data[i] - '0');
      last = std::max(last, n / 1024);
    }
    for (std::size_t at = data.find("idmap"); at != std::string_view::npos; at = data.find("idmap", at + 1)) {
      const std::size_t d = data.find("data=", at);
      // The attribute must begin within 64 characters of the "idmap" found; one further off is
      // taken to belong to another element.
      if (d == std::string_view::npos || d > at + 64) continue;
      std::uint64_t n = 0;
      // The 6 steps over "data=" and its quote. For data="1,3" the comma stores 1 and resets n,
      // then the closing quote stores 3 and ends the loop, so the next free block is 4.
      for (std::size_t i = d + 6; i < data.size() && n < (1u << 30); ++i) {
        if (data[i] >= '0' && data[i] <= '9') {
          n = n * 10 + static_cast<std::uint64_t>(data[i] - '0');
        } else {
          last = std::max(last, n);
          n = 0;
          if (data[i] != ',') break;
        }
      }
    }
  }
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(last + 1, 1u << 20));
}

std::expected<std::string, Error> SheetKeptParts::written(fmt_ooxml::Package& pkg, const std::string& original) {
  if (const auto it = names_.find(original); it != names_.end()) return it->second;
  // Names first, for the whole set the part reaches: parts may name each
  // other in a ring.
  std::vector<const KeptPart*> fresh;
  std::vector<std::string> work{original};
  while (!work.empty()) {
    const std::string at = std::move(work.back());
    work.pop_back();
    if (names_.contains(at)) continue;
    const KeptPart* part = find_part(context_.kept_parts, at);
    if (!part) return std::unexpected(Error(Error::Missing{at}));
    // The name is recorded before the targets are queued, which is what ends a ring. The count
    // runs over the whole save, so no two parts get the same number.
    names_.emplace(at, kept_name(at, ++count_));
    fresh.push_back(part);
    for (const Relationship& r : part->relationships)
      if (!r.external) work.push_back(r.target);
  }
  for (const KeptPart* part : fresh) {
    auto name = PartName::make(names_.at(part->name));
    if (!name) return std::unexpected(Error(Error::Package{std::move(name.error())}));
    pkg.insert_part(*name, part->content_type, part->data);
    if (part->relationships.empty()) continue;
    fmt_ooxml::Relationships rels;
    // The lookup of an internal target cannot miss: the first pass queued each one and returned an
    // error if its part was absent.
    for (const Relationship& r : part->relationships) {
      // The part's bytes name its relationships by the ids they were read with.
      rels.add(r.external ? r : Relationship{r.id, r.rel_type, relative(names_.at(r.target)), false});
    }
    pkg.set_relationships(*name, std::move(rels));
  }
  return names_.at(original);
}

std::expected<std::vector<std::pair<std::string, std::string>>, Error> SheetKeptParts::write(
    fmt_ooxml::Package& pkg, fmt_ooxml::Relationships& sheet_rels, engine_formula::SheetId sheet) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const KeptSheetElement& e : context_.kept_sheet_elements) {
    if (e.sheet != sheet) continue;
    // Old id to new id. The sheet's relationships hand out their own ids, so the element's text
    // must be changed to match before it is returned.
    std::map<std::string, std::string, std::less<>> ids;
    for (const Relationship& r : e.relationships) {
      if (r.external) {
        ids.emplace(r.id, sheet_rels.add_with_mode(r.rel_type, r.target, fmt_ooxml::relationships::TargetMode::External).id);
        continue;
      }
      auto name = written(pkg, r.target);
      if (!name) return std::unexpected(std::move(name.error()));
      ids.emplace(r.id,
                  sheet_rels.add_with_mode(r.rel_type, relative(*name), fmt_ooxml::relationships::TargetMode::Internal).id);
    }
    out.emplace_back(e.name, ids.empty() ? e.xml : with_relationship_ids(e.xml, ids));
  }
  return out;
}

}  // namespace fmt_xlsx::drawing
