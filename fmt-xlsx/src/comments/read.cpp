// Reading the persons part, a sheet's threaded comments, its legacy comments
// and the VML drawing that places and shows each note.
#include <cmath>
#include <string>
#include <unordered_map>

#include "codec/utf8.h"
#include "fmt_xlsx/a1.h"
#include "fmt_xlsx/color.h"
#include "fmt_xlsx/comments.h"
#include "fmt_xlsx/xml.h"
#include "model_sheet/annotations/comment_ids.h"

namespace fmt_xlsx::comments {
namespace {

namespace ann = model_sheet::annotations;
using fmt_ooxml::Package;
using fmt_ooxml::PartName;
using fmt_ooxml::xml::El;

// This is a prefix, not a whole type: load() appends "vmlDrawing" or "comments" to it before it
// searches the relationships.
constexpr std::string_view kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
constexpr std::string_view kThreadedRel = "http://schemas.microsoft.com/office/2017/10/relationships/threadedComment";
constexpr std::string_view kPersonRel = "http://schemas.microsoft.com/office/2017/10/relationships/person";

std::string t_text(const El& el) { return xml::decode_x_escapes(el.text()); }

// An unsigned decimal with an optional leading "+", within 32 bits.
std::optional<std::uint32_t> parse_u32(std::string_view s) {
  // The sign goes before the length test, so "+4294967295" passes with its ten digits. A second
  // sign fails in the digit loop.
  if (s.starts_with('+')) s.remove_prefix(1);
  // At most ten digits go on, so v peaks at 9999999999 and the 64-bit sum cannot wrap. The length
  // counts leading zeros too: "00000000001" is refused.
  if (s.empty() || s.size() > 10) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  // Ten digits can still exceed 32 bits: "4294967296" gets through the loop and is refused here,
  // before the cast could turn it into 0.
  if (v > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<std::uint32_t>(v);
}

// The result is a view into the caller's text, so that text must outlive it. Input of nothing but
// whitespace gives an empty view.
std::string_view trim_ws(std::string_view s) {
  auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
  while (!s.empty() && ws(s.front())) s.remove_prefix(1);
  while (!s.empty() && ws(s.back())) s.remove_suffix(1);
  return s;
}

// The part a sheet relationship names: internal, resolved, present.
std::optional<PartName> related(const Package& pkg, const PartName& part, const fmt_ooxml::Relationship* rel) {
  // A null relationship is accepted so that the result of a lookup by type or id can be passed
  // straight in. A missing relationship, an external one and one whose part is absent all end as
  // nullopt.
  if (!rel || rel->external) return std::nullopt;
  auto name = part.resolve(rel->target);
  if (!name || !pkg.part(*name)) return std::nullopt;
  return std::move(*name);
}

// Xml and Malformed errors are rebuilt as this module's own kinds with their part name and text.
// Any other kind is wrapped whole, which works because e is still untouched when neither get_if
// matches.
Error xml_error(fmt_ooxml::error::Error e) {
  if (auto* x = std::get_if<fmt_ooxml::error::Xml>(&e)) return Error(Error::Xml{std::move(x->part), std::move(x->message)});
  if (auto* m = std::get_if<fmt_ooxml::error::Malformed>(&e))
    return Error(Error::Malformed{std::move(m->part), std::move(m->detail)});
  return Error(Error::Package{std::move(e)});
}

// The part must exist, as its lookup is dereferenced without a test. Callers get their name from
// related() or check pkg.part() first.
std::expected<El, Error> parse_part(const Package& pkg, const PartName& name) {
  auto root = fmt_ooxml::xml::parse(pkg.part(name)->data, name.str());
  if (!root) return std::unexpected(xml_error(std::move(root.error())));
  return std::move(*root);
}

// A missing value means on, and so does one that cannot be read as a boolean: <b/> gives true, <b
// val="0"/> gives false.
bool toggle_of(const El& el) {
  const auto v = el.val();
  if (!v) return true;
  return fmt_ooxml::xml::parse_bool(*v).value_or(true);
}

// A property whose element is absent stays unset, which write_rpr tells apart from an explicit
// false for bold and italic. When an element is repeated, the later one overwrites the earlier.
core_model::RunProperties run_properties(const El& rpr) {
  core_model::RunProperties p;
  for (const El* c : rpr.elements()) {
    const std::string& n = c->name;
    if (n == "b") {
      p.bold = toggle_of(*c);
    } else if (n == "i") {
      p.italic = toggle_of(*c);
    } else if (n == "strike") {
      p.strike = toggle_of(*c);
    } else if (n == "u") {
      // An underline is on by its mere presence: no value, or a value not matched here, gives
      // Single. "doubleAccounting" is folded into Double, so write_rpr gives it back as "double".
      const auto v = c->val();
      if (v && *v == "none")
        p.underline = core_model::Underline::None;
      else if (v && (*v == "double" || *v == "doubleAccounting"))
        p.underline = core_model::Underline::Double;
      else
        p.underline = core_model::Underline::Single;
    } else if (n == "sz") {
      if (const auto v = c->val()) {
        if (auto size = xml::parse_number<double>(*v)) {
          // Sizes are kept in hundredths of a point, so "9.5" becomes 950. The range is settled
          // before the cast, since converting an out-of-range double to an integer is undefined;
          // !(h > 0) also sends NaN to 0.
          const double h = std::round(*size * 100);
          p.size = core_model::FontSize{!(h > 0) ? 0u : h >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(h)};
        }
      }
    } else if (n == "color") {
      p.color = styles::color_of_dom(*c);
    } else if (n == "rFont") {
      if (const auto v = c->val()) p.font = core_model::FontFace::named(std::string(*v));
    } else if (n == "vertAlign") {
      const auto v = c->val();
      // Other values, such as "baseline", leave the property unset.
      if (v && *v == "superscript") p.vertical_align = core_model::VerticalAlign::Superscript;
      if (v && *v == "subscript") p.vertical_align = core_model::VerticalAlign::Subscript;
    }
  }
  return p;
}

// Text directly under the element becomes a run without font properties, and each "r" becomes one
// run even when it has no "t". Children with other names are skipped, so their text does not enter
// the note.
std::vector<ann::NoteRun> runs_of(const El& text) {
  std::vector<ann::NoteRun> out;
  for (const El* c : text.elements()) {
    if (c->name == "t") {
      out.push_back(ann::NoteRun{t_text(*c), {}});
    } else if (c->name == "r") {
      const El* t = c->child("t");
      const El* rpr = c->child("rPr");
      out.push_back(ann::NoteRun{t ? t_text(*t) : std::string(), rpr ? run_properties(*rpr) : core_model::RunProperties{}});
    }
  }
  return out;
}

// A VML length in points: "pt", "in", "px" or a bare number of pixels.
std::optional<double> length_pt(std::string_view v) {
  // Trimmed here so that trailing space does not hide the unit, and again after the unit is
  // removed, for text such as "10 pt". With the scales below, "96px" and "96" give 72 points and
  // "1.5in" gives 108.
  v = trim_ws(v);
  double scale = 0.75;
  if (v.ends_with("pt")) {
    scale = 1;
    v.remove_suffix(2);
  } else if (v.ends_with("in")) {
    scale = 72;
    v.remove_suffix(2);
  } else if (v.ends_with("px")) {
    v.remove_suffix(2);
  }
  auto n = xml::parse_number<double>(trim_ws(v));
  if (!n) return std::nullopt;
  return *n * scale;
}

// Tag names without their namespace prefix; attribute names keep theirs.
std::string strip_prefixes(std::string_view text) {
  // Written through a pointer into a buffer of the input's size (the output
  // is never longer), left unfilled until written.
  std::string out;
  // The lambda returns the number of characters written, which becomes the string's length.
  // Nothing is inserted, and only prefixes with their colon are dropped, so w cannot pass the end
  // of the buffer.
  out.resize_and_overwrite(text.size(), [&](char* const buf, std::size_t) {
    char* w = buf;
    std::size_t i = 0;
    while (i < text.size()) {
      // Everything up to and including the next '<' is kept as it is.
      const std::size_t lt = text.find('<', i);
      if (lt == std::string_view::npos) {
        w = std::copy(text.begin() + static_cast<std::ptrdiff_t>(i), text.end(), w);
        break;
      }
      w = std::copy(text.begin() + static_cast<std::ptrdiff_t>(i), text.begin() + static_cast<std::ptrdiff_t>(lt) + 1, w);
      i = lt + 1;
      // The slash of a closing tag is passed on before the name is cut, so "</v:shape>" becomes
      // "</shape>", the form scan_vml looks for.
      if (i < text.size() && text[i] == '/') {
        *w++ = '/';
        ++i;
      }
      std::size_t end = i;
      while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '\r' && text[end] != '\n' &&
             text[end] != '/' && text[end] != '>')
        ++end;
      // The name stops at whitespace, "/" or ">", so a colon inside an attribute is not seen here.
      // "<x:Row>" gives "<Row>", and a name without a colon is copied whole.
      const std::string_view name = text.substr(i, end - i);
      const auto colon = name.find(':');
      const std::string_view kept = colon == std::string_view::npos ? name : name.substr(colon + 1);
      w = std::copy(kept.begin(), kept.end(), w);
      // Scanning resumes right after the name. The attributes are then copied by the next round as
      // plain text, which is how they keep their prefixes.
      i = end;
    }
    return static_cast<std::size_t>(w - buf);
  });
  return out;
}

// The size from the shape's style, given in double or single quotes.
std::optional<std::pair<double, double>> size_of(std::string_view piece) {
  // The piece begins just after "<shape ", so everything before the first ">" is the shape's own
  // attributes. Styles of nested elements, such as the text box, stay out of the search.
  const std::string_view tag = piece.substr(0, piece.find('>'));
  std::string_view style;
  for (const char quote : {'"', '\''}) {
    const std::string key = std::string("style=") + quote;
    const auto at = tag.find(key);
    if (at == std::string_view::npos) continue;
    const auto from = at + key.size();
    const auto end = tag.find(quote, from);
    // A value whose closing quote is missing runs to the end of the tag.
    style = tag.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from);
    break;
  }
  std::optional<double> w, h;
  while (!style.empty()) {
    const auto semi = style.find(';');
    const std::string_view decl = style.substr(0, semi);
    // The rest is cut off before the colon test, so a declaration without a colon, such as the
    // empty one in "width:1pt;;height:2pt", is skipped without stalling the loop.
    style = semi == std::string_view::npos ? std::string_view() : style.substr(semi + 1);
    const auto colon = decl.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view name = trim_ws(decl.substr(0, colon));
    // Names are compared whole, so "mso-width-percent" does not count as a width. The first
    // readable value is kept; one that does not parse leaves the slot open for a later
    // declaration.
    if (name == "width" && !w) w = length_pt(decl.substr(colon + 1));
    if (name == "height" && !h) h = length_pt(decl.substr(colon + 1));
  }
  if (!w || !h) return std::nullopt;
  return std::pair{*w, *h};
}

}  // namespace

// The drawing is searched as text, not parsed as XML, so markup that is not well-formed does not
// fail the load. Shapes come back in drawing order, and each has a row and a column.
std::vector<VmlShape> scan_vml(std::string_view bytes) {
  // Ill-formed bytes become U+FFFD; well-formed text (the usual case) is
  // taken as it is, without a copy.
  std::string valid;
  if (!codec::utf8::is_valid(bytes)) {
    codec::utf8::append_valid(valid, bytes);
    bytes = valid;
  }
  const std::string text = strip_prefixes(bytes);
  std::vector<VmlShape> out;
  // The trailing space matters: once prefixes are gone, "<shapetype" and "<shapelayout" also begin
  // with "<shape" and must not open a piece.
  constexpr std::string_view kOpen = "<shape ";
  constexpr std::size_t npos = std::string_view::npos;
  const std::string_view all = text;
  std::size_t at = all.find(kOpen);
  while (at != npos) {
    // A shape's piece runs from its tag to its "</shape>" or the next
    // "<shape ", whichever comes first. Every mark looked for starts with
    // the piece's only kind of '<', so one walk over the tags finds the end
    // and the first of each mark: no mark can reach past the end.
    const std::size_t from = at + kOpen.size();
    // If neither mark turns up, both stay npos: the piece then runs to the end of the text and the
    // outer loop stops after it.
    std::size_t cut = npos, next = npos;
    std::size_t row_at = npos, col_at = npos, anchor_at = npos;
    bool visible = false;
    for (std::size_t q = all.find('<', from); q != npos; q = all.find('<', q + 1)) {
      const std::string_view rest = all.substr(q);
      if (rest.starts_with(kOpen)) {
        cut = next = q;
        break;
      }
      if (rest.starts_with("</shape>")) {
        cut = q;
        next = all.find(kOpen, q);
        break;
      }
      // Offsets are taken relative to from, so they index directly into piece below. The npos test
      // keeps the first occurrence of each mark.
      if (row_at == npos && rest.starts_with("<Row>")) row_at = q - from;
      if (col_at == npos && rest.starts_with("<Column>")) col_at = q - from;
      if (anchor_at == npos && rest.starts_with("<Anchor>")) anchor_at = q - from;
      if (!visible) visible = rest.starts_with("<Visible/>") || rest.starts_with("<Visible>");
    }
    const std::string_view piece = all.substr(from, cut == npos ? npos : cut - from);
    // Moved on before the tests that can skip this piece; otherwise a continue would scan the same
    // shape again without end.
    at = next;
    if (piece.find("ObjectType=\"Note\"") == npos) continue;
    // The text after a mark up to the next "</", trimmed; none without one.
    auto value_at = [&](std::size_t mark, std::size_t length) -> std::optional<std::string_view> {
      // A mark that was not found must stop here, since adding the length to npos would wrap round
      // to a small, valid-looking offset.
      if (mark == npos) return std::nullopt;
      const std::size_t start = mark + length;
      const std::size_t end = piece.find("</", start);
      if (end == npos) return std::nullopt;
      return trim_ws(piece.substr(start, end - start));
    };
    // The numbers passed are the lengths of the marks themselves: 5 for "<Row>", 8 for "<Column>"
    // and also 8 for "<Anchor>".
    const auto row_text = value_at(row_at, 5);
    const auto col_text = value_at(col_at, 8);
    const auto row = row_text ? parse_u32(*row_text) : std::nullopt;
    const auto col = col_text ? parse_u32(*col_text) : std::nullopt;
    // load() matches shapes to notes by cell, so a shape without a readable row and column has
    // nothing to attach to.
    if (!row || !col) continue;
    VmlShape shape;
    shape.row = *row;
    shape.col = *col;
    if (const auto anchor = value_at(anchor_at, 8)) {
      std::vector<std::uint32_t> numbers;
      std::string_view rest = *anchor;
      while (true) {
        const auto comma = rest.find(',');
        // An item that is not an unsigned number is left out of the count, so eight items with one
        // "-5" among them give seven numbers and no anchor. Stopping after the ninth number bounds
        // the work on a long list.
        if (auto n = parse_u32(trim_ws(rest.substr(0, comma)))) numbers.push_back(*n);
        if (comma == std::string_view::npos || numbers.size() > 8) break;
        rest = rest.substr(comma + 1);
      }
      // With any other count the anchor stays unset, and load() falls back to the size from the
      // style.
      if (numbers.size() == 8) {
        Anchor a;
        std::ranges::copy(numbers, a.begin());
        shape.anchor = a;
      }
    }
    shape.size = size_of(piece);
    shape.visible = visible;
    out.push_back(shape);
  }
  return out;
}

// Works in two passes: the first builds threads and hangs replies on them by the ids in the file,
// the second makes the ids unique. A reply is attached only if its thread came earlier in the
// part, because by_id is filled as threads are accepted.
std::vector<model_sheet::Thread> read_threads(const El& root, const std::vector<model_sheet::Person>& persons,
                                              const model_sheet::Workbook& wb, engine_formula::SheetId sheet,
                                              std::vector<warn::Note>& warnings) {
  std::vector<model_sheet::Thread> out;
  std::unordered_map<std::string, std::size_t> by_id;         // first thread of each id
  std::unordered_map<std::uint64_t, std::size_t> by_cell;     // thread of each cell
  std::unordered_map<std::string, std::size_t> person_by_id;  // first person of each id
  for (std::size_t i = 0; i < persons.size(); ++i) person_by_id.emplace(persons[i].id, i);
  for (const El* el : root.elements()) {
    if (el->name != "threadedComment") continue;
    const auto ref = el->attr("ref");
    const auto cell = ref ? a1::parse_cell(*ref) : std::nullopt;
    if (!cell) continue;
    const std::string id(el->attr("id").value_or(""));
    // Person ids as the persons part's reader gives them.
    const std::string person_id = xml::xml_chars(el->attr("personId").value_or(""));
    ann::Person author;
    // An author missing from the persons list keeps just the id, so the link is not lost; the name
    // stays empty.
    if (auto p = person_by_id.find(person_id); p != person_by_id.end())
      author = persons[p->second];
    else
      author.id = person_id;
    const std::string date(el->attr("dT").value_or(""));
    const El* text_el = el->child("text");
    std::string text = text_el ? t_text(*text_el) : std::string();
    std::vector<ann::Mention> mentions;
    if (const El* list = el->child("mentions")) {
      for (const El* m : list->elements()) {
        if (m->name != "mention") continue;
        const auto pid = m->attr("mentionpersonId");
        const auto start = m->attr("startIndex");
        const auto length = m->attr("length");
        const auto s = start ? parse_u32(*start) : std::nullopt;
        const auto l = length ? parse_u32(*length) : std::nullopt;
        // A mention needs a person and a readable start and length. One that lacks any of them is
        // dropped while the comment itself stays.
        if (!pid || !s || !l) continue;
        mentions.push_back(ann::Mention{xml::xml_chars(*pid), std::string(m->attr("mentionId").value_or("")), *s, *l});
      }
    }
    if (const auto parent = el->attr("parentId")) {
      auto thread = by_id.find(std::string(*parent));
      // by_id holds accepted threads, not replies, so a reply that names another reply as its
      // parent ends up here, as does one whose thread was refused for its cell.
      if (thread == by_id.end()) {
        warnings.push_back(warn::Note("xlsx.comment.orphanReply").with("id", id));
        continue;
      }
      // Threads are reached by index because out grows during the loop, and a pointer into it
      // could be left dangling. The reply's own cell is not stored; it shares its thread's.
      out[thread->second].replies.push_back(
          ann::Reply{id, std::move(author), date, std::move(text), std::move(mentions)});
      continue;
    }
    // Row in the high half, column in the low half: row 2, column 3 gives 8589934595. No two cells
    // share a key.
    const std::uint64_t key = (std::uint64_t{cell->first} << 32) | cell->second;
    if (by_cell.contains(key)) {
      warnings.push_back(warn::Note("xlsx.comment.secondThread").with("cell", a1::cell_name(cell->first, cell->second)));
      continue;
    }
    model_sheet::Thread t;
    t.id = id;
    t.row = cell->first;
    t.col = cell->second;
    t.author = std::move(author);
    t.date = date;
    t.text = std::move(text);
    const auto done = el->attr("done");
    t.resolved = done ? fmt_ooxml::xml::parse_bool(*done).value_or(false) : false;
    t.mentions = std::move(mentions);
    // Both maps take out.size() before the push, which is the index the thread is about to get.
    // t.id must also be read before t is moved away.
    by_cell.emplace(key, out.size());
    by_id.emplace(t.id, out.size());
    out.push_back(std::move(t));
  }
  // Ids: kept when present and unused so far, else renewed, with one
  // working set for the whole sheet.
  ann::CommentIds used(wb);
  for (model_sheet::Thread& t : out) {
    // Replies already sit inside their threads by now, so renewing a thread's id cannot detach
    // them.
    if (t.id.empty() || used.contains(t.id)) t.id = used.fresh(fmt::format("{}:{}:{}", sheet.id, t.row, t.col));
    used.insert(t.id);
    for (ann::Reply& r : t.replies) {
      // The seed joins the thread's final id with the running size of the set, which sets the
      // replies of one thread apart.
      if (r.id.empty() || used.contains(r.id)) r.id = ann::guid(fmt::format("reply:{}:{}", t.id, used.size()));
      used.insert(r.id);
    }
  }
  return out;
}

std::expected<std::vector<model_sheet::Person>, Error> load_persons(const Package& pkg, const PartName& book,
                                                                  std::set<PartName>& consumed) {
  const auto name = pkg.related_part(book, kPersonRel);
  // A workbook without a persons part is normal and gives an empty list; a part that is there but
  // cannot be parsed is an error.
  if (!name || !pkg.part(*name)) return std::vector<model_sheet::Person>{};
  consumed.insert(*name);
  auto root = parse_part(pkg, *name);
  if (!root) return std::unexpected(std::move(root.error()));
  std::vector<model_sheet::Person> out;
  for (const El* el : root->elements()) {
    if (el->name != "person") continue;
    // Each text as the writer can give it back (see xml::xml_chars).
    const auto text = [&](std::string_view name) { return xml::xml_chars(el->attr(name).value_or("")); };
    model_sheet::Person p;
    p.name = text("displayName");
    p.user_id = text("userId");
    // write_persons fills an empty user id with the name and an empty provider with "None".
    // Clearing those two values here makes a read followed by a write give the same attributes.
    if (p.user_id == p.name) p.user_id.clear();
    p.provider_id = text("providerId");
    if (p.provider_id == "None") p.provider_id.clear();
    p.id = text("id");
    out.push_back(std::move(p));
  }
  return out;
}

// Threads are read first, since whether a threaded part exists decides what happens to placeholder
// notes; notes come before the drawing, whose shapes are matched to them by cell. A part that
// cannot be parsed fails the load, while data that does not fit together adds a warning.
std::expected<std::vector<warn::Note>, Error> load(const Package& pkg, model_sheet::Workbook& wb,
                                                   engine_formula::SheetId sheet, const PartName& part,
                                                   const std::vector<model_sheet::Person>& persons,
                                                   const std::optional<std::string>& legacy_rid,
                                                   std::set<PartName>& consumed) {
  std::vector<warn::Note> warnings;
  const fmt_ooxml::Relationships* rels = pkg.relationships(part);
  if (!rels) return warnings;

  std::vector<model_sheet::Thread> threads;
  const auto threaded = related(pkg, part, rels->first_by_type(kThreadedRel));
  if (threaded) {
    consumed.insert(*threaded);
    auto root = parse_part(pkg, *threaded);
    if (!root) return std::unexpected(std::move(root.error()));
    threads = read_threads(*root, persons, wb, sheet, warnings);
  }

  // The sheet's own reference names its VML drawing: a header picture's
  // VML may come first among the relationships.
  const std::string vml_type = std::string(kRel) + "vmlDrawing";
  const fmt_ooxml::Relationship* vml_rel = legacy_rid ? rels->get(*legacy_rid) : nullptr;
  // When the sheet gives an id, that relationship is the sole candidate: if it is missing or of
  // another type there is no drawing. The search by type is for sheets that give no id.
  if (!vml_rel || vml_rel->rel_type != vml_type) vml_rel = legacy_rid ? nullptr : rels->first_by_type(vml_type);
  const auto vml = related(pkg, part, vml_rel);

  std::vector<ann::Note> notes;
  const auto legacy = related(pkg, part, rels->first_by_type(std::string(kRel) + "comments"));
  if (!legacy) {
    if (vml) {
      consumed.insert(*vml);
      warnings.push_back(warn::Note("xlsx.note.orphanVml"));
    }
  } else {
    consumed.insert(*legacy);
    auto root = parse_part(pkg, *legacy);
    if (!root) return std::unexpected(std::move(root.error()));
    std::vector<std::string> authors;
    if (const El* list = root->child("authors"))
      for (const El* a : list->elements())
        if (a->name == "author") authors.push_back(t_text(*a));
    std::unordered_map<std::uint64_t, std::size_t> by_cell;
    if (const El* list = root->child("commentList")) {
      for (const El* c : list->elements()) {
        if (c->name != "comment") continue;
        const auto ref = c->attr("ref");
        const auto cell = ref ? a1::parse_cell(*ref) : std::nullopt;
        if (!cell) continue;
        ann::Note note;
        note.row = cell->first;
        note.col = cell->second;
        const auto id_text = c->attr("authorId");
        const auto author = id_text ? parse_u32(*id_text) : std::nullopt;
        // authorId is a position in the list, counted over "author" elements from 0. A missing or
        // too large index leaves the author empty and keeps the note.
        if (author && *author < authors.size()) note.author = authors[*author];
        if (const El* text = c->child("text")) note.text = runs_of(*text);
        const bool placeholder = note.author.starts_with("tc=") || note.plain_text().starts_with("[Threaded comment]");
        // The placeholder repeats a thread's text, so it is dropped when the threaded part is
        // present. Without that part it is the one copy of the text and stays as an ordinary note.
        if (placeholder && threaded) continue;
        const std::uint64_t key = (std::uint64_t{note.row} << 32) | note.col;
        // The map stores the index the note will get from the push below. When a cell is repeated
        // the first note stays.
        if (!by_cell.emplace(key, notes.size()).second) continue;
        notes.push_back(std::move(note));
      }
    }
    if (!vml) {
      if (!notes.empty()) warnings.push_back(warn::Note("xlsx.note.noVml"));
    } else {
      consumed.insert(*vml);
      // The grid sums the workbook's column widths and row heights once for all shapes, so those
      // must be in wb before this runs.
      const Grid grid(wb, sheet);
      for (const VmlShape& shape : scan_vml(pkg.part(*vml)->data)) {
        auto at = by_cell.find((std::uint64_t{shape.row} << 32) | shape.col);
        if (at == by_cell.end()) continue;
        ann::Note& note = notes[at->second];
        note.visible = shape.visible;
        const Anchor standard = anchor_of(grid, note.row, note.col, kDefaultBox);
        std::optional<Anchor> anchor = shape.anchor;
        if (!anchor && shape.size && std::isfinite(shape.size->first))
          anchor = anchor_of(grid, note.row, note.col,
                             ann::NoteBounds{kDefaultBox.x, kDefaultBox.y, shape.size->first, shape.size->second});
        // A box equal to the default for its cell leaves bounds unset, and the writer places such
        // a note with kDefaultBox again. The comparison is made on whole-pixel anchors, so
        // rounding in the box does not matter.
        if (!anchor || *anchor == standard) continue;
        note.bounds = box_of(grid, note.row, note.col, *anchor);
      }
    }
  }
  // A refusal by the workbook turns into a warning, and the threads are still tried after the
  // notes have been refused.
  if (auto stored = wb.set_notes(sheet, std::move(notes)); !stored)
    warnings.push_back(warn::Note("xlsx.note.dropped").with("error", stored.error().to_string()));
  if (auto stored = wb.set_threads(sheet, std::move(threads)); !stored)
    warnings.push_back(warn::Note("xlsx.comment.dropped").with("error", stored.error().to_string()));
  return warnings;
}

}  // namespace fmt_xlsx::comments
