// Reading one drawing part: its anchors into the sheet's pictures and chart
// frames, slicer frames and pivot-chart sources noted for later steps of
// the load, the objects the program cannot edit kept as read in pictures
// without image, and what cannot be kept dropped with one warning per kind. Image and
// chart parts are read once per load and shared by every frame naming them.
#include "fmt_xlsx/drawing.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <utility>

#include "codec/xml.h"
#include "drawing/drawing.h"
#include "drawing/kept.h"
#include "engine_formula/value/text.h"
#include "fmt_ooxml/chart.h"
#include "fmt_ooxml/chart_color.h"
#include "fmt_xlsx/slicer.h"
#include "fmt_xlsx/xml.h"
#include "model_sheet/chart/resolve.h"
#include "model_sheet/picture/picture.h"

namespace fmt_xlsx::drawing {

namespace {

using fmt_ooxml::Package;
using fmt_ooxml::PartName;
using fmt_ooxml::xml::El;
using model_sheet::Workbook;
using model_sheet::chart::ChartObject;
using model_sheet::picture::Picture;
using model_sheet::picture::Placement;

constexpr std::string_view kChartStyleRel = "http://schemas.microsoft.com/office/2011/relationships/chartStyle";
constexpr std::string_view kChartColorStyleRel =
    "http://schemas.microsoft.com/office/2011/relationships/chartColorStyle";
constexpr std::string_view kHyperlinkRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink";

// A kind of dropped object: its description orders the kinds, its key is
// the note.
struct DropKind {
  std::string_view description;
  std::string_view key;
  friend auto operator<=>(const DropKind& a, const DropKind& b) { return a.description <=> b.description; }
  friend bool operator==(const DropKind& a, const DropKind& b) { return a.description == b.description; }
};
constexpr DropKind kObjects{"drawing objects", "xlsx.drawing.objects"};
constexpr DropKind kFrames{"graphic frames (SmartArt, tables, …)", "xlsx.drawing.graphicFrames"};
constexpr DropKind kImages{"pictures of unsupported image types", "xlsx.drawing.unsupportedImages"};
constexpr DropKind kGroups{"shape groups", "xlsx.drawing.groups"};
constexpr DropKind kShapes{"shapes", "xlsx.drawing.shapes"};
constexpr DropKind kPictureLinks{"links of pictures", "xlsx.drawing.pictureLinks"};

std::int64_t clamp64(std::int64_t v, std::int64_t lo, std::int64_t hi) { return std::min(std::max(v, lo), hi); }

// A corner of an anchor, held on the grid.
CellOffset corner_of(const El& e) {
  const auto line = [](std::int64_t v, std::int64_t last) -> std::uint32_t {
    if (v > std::int64_t{std::numeric_limits<std::uint32_t>::max()} || v < 0) return 0;
    return static_cast<std::uint32_t>(std::min(v, last));
  };
  CellOffset c;
  c.col = line(int_(e, "col"), 16'383);
  c.row = line(int_(e, "row"), 1'048'575);
  c.col_offset = std::max<std::int64_t>(int_(e, "colOff"), 0);
  c.row_offset = std::max<std::int64_t>(int_(e, "rowOff"), 0);
  return c;
}

// How the object of an anchor element follows its cells: its `editAs`.
Placement placement_of(const El& anchor) {
  const auto edit_as = anchor.attr("editAs");
  return edit_as == "absolute" ? Placement::Fixed : edit_as == "oneCell" ? Placement::Move : Placement::MoveAndSize;
}

// An attribute as an integer; none when absent or no integer.
std::optional<std::int64_t> attr_int(const El* e, std::string_view name) {
  if (!e) return std::nullopt;
  const auto v = e->attr(name);
  return v ? fmt_ooxml::xml::parse_i64(*v) : std::nullopt;
}

// A size attribute of `ext`: at least 0.
std::int64_t size_of(const El* ext, std::string_view name) {
  return std::max<std::int64_t>(attr_int(ext, name).value_or(0), 0);
}

Error xml_error(fmt_ooxml::error::Error e) {
  if (auto* x = std::get_if<fmt_ooxml::error::Xml>(&e)) return Error(Error::Xml{std::move(x->part), std::move(x->message)});
  if (auto* m = std::get_if<fmt_ooxml::error::Malformed>(&e))
    return Error(Error::Malformed{std::move(m->part), std::move(m->detail)});
  return Error(Error::Package{std::move(e)});
}

// The reader notes of a chart part as load warnings: the pivot elements a
// later step binds are no loss and leave the list of dropped elements.
std::vector<warn::Note> chart_notes(const std::vector<std::string>& notes, std::string_view part) {
  constexpr std::string_view kDropped = "chart elements dropped: ";
  std::vector<warn::Note> out;
  for (const std::string& note : notes) {
    if (!note.starts_with(kDropped)) {
      out.push_back(warn::chart_note(note, part));
      continue;
    }
    std::string kept;
    std::string_view rest = std::string_view(note).substr(kDropped.size());
    while (true) {
      const std::size_t comma = rest.find(", ");
      const std::string_view name = rest.substr(0, comma);
      if (name != "pivotSource" && name != "pivotFmts") {
        if (!kept.empty()) kept += ", ";
        kept += name;
      }
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 2);
    }
    if (!kept.empty()) out.push_back(warn::chart_note(std::string(kDropped) + kept, part));
  }
  return out;
}

class Reader {
 public:
  Reader(const Package& pkg, Workbook& wb, SheetId sheet, const PartName& part, std::set<PartName>& consumed,
         std::vector<SlicerFrame>& slicer_frames, std::vector<PivotSource>& pivot_sources, LoadState::Impl& state)
      : pkg_(pkg),
        wb_(wb),
        sheet_(sheet),
        part_(part),
        consumed_(consumed),
        slicer_frames_(slicer_frames),
        pivot_sources_(pivot_sources),
        state_(state),
        rels_(pkg.relationships(part)) {}

  std::expected<std::vector<warn::Note>, Error> run() {
    const auto* bytes = pkg_.part(part_);
    if (!bytes) return std::vector<warn::Note>{warn::Note("xlsx.drawing.missing").with("part", part_.str())};
    consumed_.insert(part_);
    auto root = fmt_ooxml::xml::parse(bytes->data, part_.str());
    if (!root) return std::unexpected(xml_error(std::move(root.error())));

    bytes_ = bytes->data;
    std::size_t anchors = 0;
    const auto children = root->elements();
    for (std::size_t a = 0; a < children.size(); ++a) {
      const El* child = children[a];
      auto anchor = read_anchor(*child);
      if (!anchor) continue;
      if (++anchors > kMaxAnchors) {
        drops_.insert(kObjects);
        break;
      }
      const auto objects = child->elements();
      for (std::size_t o = 0; o < objects.size(); ++o) {
        const El* object = objects[o];
        const std::string& name = object->name;
        if (name == "from" || name == "to" || name == "ext" || name == "pos" || name == "clientData") continue;
        if (name == "pic") {
          read_picture(*child, *object, *anchor);
        } else if (name == "graphicFrame") {
          if (!object->find("chart")) {
            keep_object(*child, *object, *anchor, {a, o}, kFrames);
          } else if (auto r = read_chart_frame(*child, *object, *anchor); !r) {
            return std::unexpected(std::move(r.error()));
          }
        } else if (name == "AlternateContent") {
          if (!read_slicer_frame(*object, *anchor)) keep_object(*child, *object, *anchor, {a, o}, kObjects);
        } else if (name == "sp" || name == "cxnSp") {
          keep_object(*child, *object, *anchor, {a, o}, kShapes);
        } else if (name == "grpSp") {
          keep_object(*child, *object, *anchor, {a, o}, kGroups);
        } else {
          drops_.insert(kObjects);
        }
      }
    }
    for (const DropKind& kind : drops_) notes_.emplace_back(kind.key);
    install();
    return std::move(notes_);
  }

 private:
  // The part an internal relationship of the drawing names, when it exists.
  std::optional<PartName> target_of(std::string_view rid) const {
    const fmt_ooxml::Relationship* rel = rels_ ? rels_->get(rid) : nullptr;
    if (!rel || rel->external) return std::nullopt;
    auto name = part_.resolve(rel->target);
    if (!name || !pkg_.part(*name)) return std::nullopt;
    return std::move(*name);
  }

  void read_picture(const El& anchor_el, const El& pic, const ChartAnchor& anchor) {
    const El* blip = pic.find("blip");
    const auto embed = blip ? blip->attr("embed") : std::nullopt;
    const auto image = embed ? target_of(*embed) : std::nullopt;
    if (!image) {
      notes_.push_back(warn::Note("xlsx.picture.noImage").with("part", part_.str()));
      return;
    }
    const fmt_ooxml::package::Part* bytes = pkg_.part(*image);
    if (!model_sheet::picture::is_picture_type(bytes->content_type)) {
      drops_.insert(kImages);
      return;
    }
    Picture p;
    p.id = static_cast<std::uint32_t>(pictures_.size() + 1);
    if (const El* nv = pic.find("cNvPr")) {
      p.name = std::string(nv->attr("name").value_or(""));
      p.descr = std::string(nv->attr("descr").value_or(""));
      p.links = picture_links(*nv);
    }
    p.anchor = anchor;
    p.media = state_.media(*image, *bytes);
    consumed_.insert(*image);
    p.edit_as = placement_of(anchor_el);
    const El* fill = pic.child("blipFill");
    if (const El* rect = fill ? fill->child("srcRect") : nullptr) {
      const auto side = [&](std::string_view n) {
        return static_cast<std::int32_t>(clamp64(attr_int(rect, n).value_or(0), -1'000'000, 1'000'000));
      };
      p.crop = {side("l"), side("t"), side("r"), side("b")};
      if (p.crop.left + p.crop.right > 99'999 || p.crop.top + p.crop.bottom > 99'999) p.crop = {};
    }
    const El* fill_blip = fill ? fill->child("blip") : nullptr;
    if (const auto amt = attr_int(fill_blip ? fill_blip->child("alphaModFix") : nullptr, "amt")) {
      const double opacity = std::round(static_cast<double>(clamp64(*amt, 0, 100'000)) / 1000.0);
      p.transparency = static_cast<std::uint8_t>(clamp64(100 - static_cast<std::int64_t>(opacity), 0, 100));
    }
    const El* sp = pic.child("spPr");
    if (const El* ln = sp ? sp->child("ln") : nullptr; ln && !ln->child("noFill")) {
      const El* solid = ln->child("solidFill");
      if (auto color = solid ? fmt_ooxml::chart::read_color(*solid) : std::nullopt) {
        const auto w = attr_int(ln, "w");
        p.line = model_sheet::picture::PictureLine{*color, w ? clamp64(*w, 0, model_sheet::picture::kMaxLineWidth) : 9'525};
      }
    }
    p.z_index = next_z_++;
    pictures_.push_back(std::move(p));
  }

  std::expected<void, Error> read_chart_frame(const El& anchor_el, const El& frame, const ChartAnchor& anchor) {
    const El* chart = frame.find("chart");
    const auto rid = chart ? chart->attr("id") : std::nullopt;
    if (!rid) {
      drops_.insert(kFrames);
      return {};
    }
    const auto name = target_of(*rid);
    if (!name) {
      notes_.push_back(warn::Note("xlsx.chart.missing").with("rid", *rid).with("part", part_.str()));
      return {};
    }
    auto read = state_.chart(pkg_, *name, consumed_);
    if (!read) return std::unexpected(std::move(read.error()));
    const LoadState::Impl::ChartPart& cached = **read;
    if (cached.first_use) {
      for (warn::Note& n : cached.notes) notes_.push_back(std::move(n));
      cached.notes.clear();
      cached.first_use = false;
    }
    if (!cached.chart) return {};
    ChartObject object;
    object.id = static_cast<std::uint32_t>(charts_.size() + 1);
    if (const El* nv = frame.find("cNvPr")) object.name = std::string(nv->attr("name").value_or(""));
    object.anchor = anchor;
    object.edit_as = placement_of(anchor_el);
    object.chart = *cached.chart;
    drop_live_caches(object.chart);
    if (cached.pivot_source) pivot_sources_.push_back(PivotSource{object.id, *cached.pivot_source});
    object.z_index = next_z_++;
    charts_.push_back(std::move(object));
    return {};
  }

  // A cache the cells can give again is dropped, so the chart shows what
  // the cells hold now; a reference that does not resolve keeps the file's.
  // Each formula is resolved once per drawing: frames sharing one chart
  // part ask about the same references.
  void drop_live_caches(core_model::chart::Chart& chart) {
    const auto live = [&](const std::string& formula) {
      auto [at, added] = resolves_.try_emplace(formula, false);
      if (added) at->second = wb_.resolve_ref(formula, sheet_, false).has_value();
      return at->second;
    };
    core_model::chart::visit_refs(
        chart,
        [&](core_model::chart::DataRef& d) {
          auto& ref = std::get<core_model::chart::DataRef::Ref>(d.value);
          if (ref.cache && live(ref.formula)) {
            ref.cache.reset();
            if (ref.outer_levels) ref.outer_levels->clear();
          }
        },
        [&](core_model::chart::TextSource& t) {
          auto& ref = std::get<core_model::chart::TextSource::Ref>(t.value);
          if (ref.cache && live(ref.formula)) ref.cache.reset();
        });
  }

  // Whether the element is a slicer's frame (then noted for the slicers).
  bool read_slicer_frame(const El& alternate, const ChartAnchor& anchor) {
    auto name = slicer::drawing_slicer_name(alternate);
    if (!name) return false;
    slicer_frames_.push_back(SlicerFrame{std::move(*name), anchor, next_z_++});
    return true;
  }

  // A picture's own links, on a click and on hovering, each under the name
  // of the element naming it, with its target as read: a web address (or a
  // file, a mail) external, a place in the workbook as its "#Sheet!A1". A
  // link whose relationship is missing or is no hyperlink is dropped, and
  // said so.
  std::vector<core_model::chart::KeptRelationship> picture_links(const El& nv) {
    std::vector<core_model::chart::KeptRelationship> out;
    for (std::string_view name : {"hlinkClick", "hlinkHover"}) {
      const El* h = nv.child(name);
      if (!h) continue;
      const auto id = h->attr("id");
      const fmt_ooxml::Relationship* rel = id && rels_ ? rels_->get(*id) : nullptr;
      if (!rel || rel->rel_type != kHyperlinkRel) {
        drops_.insert(kPictureLinks);
        continue;
      }
      out.push_back({std::string(name), rel->rel_type, rel->target, rel->external, std::nullopt});
    }
    return out;
  }

  // The relationships a kept object names, with the parts they reach;
  // none when one is missing, reaches a missing part or one that has
  // relationships of its own, which the object could not carry.
  std::optional<std::vector<core_model::chart::KeptRelationship>> kept_links(const std::vector<std::string>& ids) {
    std::vector<core_model::chart::KeptRelationship> links;
    for (const std::string& id : ids) {
      const fmt_ooxml::Relationship* rel = rels_ ? rels_->get(id) : nullptr;
      if (!rel) return std::nullopt;
      core_model::chart::KeptRelationship link{id, rel->rel_type, rel->target, rel->external, std::nullopt};
      // A link to a place in the workbook names no part: its text is all.
      if (!rel->external && rel->rel_type != kHyperlinkRel) {
        const auto name = target_of(id);
        if (!name) return std::nullopt;
        if (const fmt_ooxml::Relationships* own = pkg_.relationships(*name); own && !own->empty()) return std::nullopt;
        link.part = state_.media(*name, *pkg_.part(*name));
      }
      links.push_back(std::move(link));
    }
    for (const auto& link : links) {
      if (link.part) consumed_.insert(*target_of(link.id));
    }
    return links;
  }

  // An object the program cannot edit, kept as read in a picture without
  // image, with the relationships it names; one whose relationships cannot
  // be carried is dropped as `kind`.
  void keep_object(const El& anchor_el, const El& object, const ChartAnchor& anchor,
                   std::pair<std::size_t, std::size_t> at, DropKind kind) {
    if (!kept_) kept_ = kept_objects(bytes_);
    const auto it = kept_->find(at);
    auto links = it != kept_->end() && it->second.relationship_ids ? kept_links(*it->second.relationship_ids)
                                                                    : std::nullopt;
    if (!links) {
      drops_.insert(kind);
      return;
    }
    Picture p;
    p.id = static_cast<std::uint32_t>(pictures_.size() + 1);
    if (const El* nv = object.find("cNvPr")) {
      p.name = std::string(nv->attr("name").value_or(""));
      p.descr = std::string(nv->attr("descr").value_or(""));
    }
    p.anchor = anchor;
    p.edit_as = placement_of(anchor_el);
    // The object names its relationships "rId1", "rId2"… in the order it
    // names them, whatever ids the drawing gave them, so that the record
    // read back from a save is the one saved.
    std::map<std::string, std::string, std::less<>> own_ids;
    for (core_model::chart::KeptRelationship& link : *links) {
      std::string id = "rId" + std::to_string(own_ids.size() + 1);
      own_ids.emplace(std::exchange(link.id, id), id);
    }
    const std::string xml = with_relationship_ids(it->second.xml, own_ids);
    p.media = core_model::Media(std::string(model_sheet::picture::kKeptObjectType),
                                std::vector<std::uint8_t>(xml.begin(), xml.end()));
    p.text = plain_text(object);
    p.links = std::move(*links);
    p.z_index = next_z_++;
    pictures_.push_back(std::move(p));
  }

  // Both lists replace the sheet's, each object holding its place in the
  // drawing's stacking order. Should the model refuse a list, each
  // object is checked on its own and only the refused ones are lost, each
  // with its reason.
  void install() {
    if (auto r = wb_.set_charts(sheet_, charts_); !r) {
      std::vector<ChartObject> kept;
      for (ChartObject& c : charts_) {
        auto ok = c.anchor.check();
        if (ok) ok = model_sheet::chart::check_chart(c.chart);
        if (ok) {
          kept.push_back(std::move(c));
        } else {
          notes_.push_back(warn::Note("xlsx.chart.dropped").with("error", ok.error().to_string()));
        }
      }
      if (auto again = wb_.set_charts(sheet_, std::move(kept)); !again) {
        notes_.push_back(warn::Note("xlsx.chart.dropped").with("error", again.error().to_string()));
      }
    }
    if (auto r = wb_.set_pictures(sheet_, pictures_); !r) {
      std::vector<Picture> kept;
      for (Picture& p : pictures_) {
        if (auto ok = model_sheet::picture::check(p); ok) {
          kept.push_back(std::move(p));
        } else {
          notes_.push_back(warn::Note("xlsx.picture.dropped").with("error", ok.error().to_string()));
        }
      }
      if (auto again = wb_.set_pictures(sheet_, std::move(kept)); !again) {
        notes_.push_back(warn::Note("xlsx.picture.dropped").with("error", again.error().to_string()));
      }
    }
  }

  const Package& pkg_;
  Workbook& wb_;
  SheetId sheet_;
  const PartName& part_;
  std::set<PartName>& consumed_;
  std::vector<SlicerFrame>& slicer_frames_;
  std::vector<PivotSource>& pivot_sources_;
  LoadState::Impl& state_;
  const fmt_ooxml::Relationships* rels_;
  std::vector<warn::Note> notes_;
  std::set<DropKind> drops_;
  std::vector<ChartObject> charts_;
  std::vector<Picture> pictures_;
  // The stacking position of the next object read, bottom first.
  std::uint32_t next_z_ = 0;
  std::string_view bytes_;
  std::optional<std::map<std::pair<std::size_t, std::size_t>, KeptObject>> kept_;
  std::map<std::string, bool, std::less<>> resolves_;
};

}  // namespace

// ---- the state of one load --------------------------------------------------------------

LoadState::LoadState() : impl_(std::make_unique<Impl>()) {}
LoadState::~LoadState() = default;

core_model::Media LoadState::Impl::media(const PartName& name, const fmt_ooxml::package::Part& part) {
  auto [at, added] = media_.try_emplace(name);
  if (added) {
    at->second.content_type = part.content_type;
    at->second.data = std::make_shared<const std::vector<std::uint8_t>>(part.data.begin(), part.data.end());
  }
  return at->second;
}

std::expected<LoadState::Impl::ChartPart*, Error> LoadState::Impl::chart(const Package& pkg, const PartName& name,
                                                                      std::set<PartName>& consumed) {
  if (auto it = charts_.find(name); it != charts_.end()) return &it->second;
  const auto* bytes = pkg.part(name);
  const auto links = fmt_ooxml::chart::links_in(pkg, name);
  auto read = fmt_ooxml::chart::read_chart_part(bytes->data, name.str(), links, budget_);
  if (!read) return std::unexpected(xml_error(std::move(read.error())));
  ChartPart out;
  out.notes = chart_notes(read->notes, name.str());
  if (read->chart) {
    const fmt_ooxml::Relationships* rels = pkg.relationships(name);
    const auto lookup = [&](std::string_view rid) -> std::optional<core_model::Media> {
      const fmt_ooxml::Relationship* rel = rels ? rels->get(rid) : nullptr;
      if (!rel || rel->external) return std::nullopt;
      auto target = name.resolve(rel->target);
      if (!target) return std::nullopt;
      const auto* part = pkg.part(*target);
      if (!part) return std::nullopt;
      consumed.insert(*target);
      return media(*target, *part);
    };
    fmt_ooxml::chart::resolve_picture_fills(read->chart->chart_area, read->chart->plot_area, read->pictures, lookup);
    out.chart = std::move(read->chart);
  }
  consumed.insert(name);
  // A chart kept as text carries the parts its relationships name.
  const bool kept = out.chart && !fmt_ooxml::chart::kept_relationships(*out.chart).empty();
  if (const fmt_ooxml::Relationships* rels = pkg.relationships(name)) {
    for (const fmt_ooxml::Relationship& rel : *rels) {
      if (rel.external) continue;
      if (rel.rel_type != kChartStyleRel && rel.rel_type != kChartColorStyleRel && !kept) continue;
      if (auto target = name.resolve(rel.target); target && pkg.part(*target)) consumed.insert(*target);
    }
  }
  out.pivot_source = pivot_source_of(bytes->data);
  return &charts_.emplace(name, std::move(out)).first->second;
}

// ---- the drawing ------------------------------------------------------------------------

std::int64_t int_(const El& e, std::string_view child) {
  const El* c = e.child(child);
  if (!c) return 0;
  return fmt_ooxml::xml::parse_i64(c->text()).value_or(0);
}

std::optional<ChartAnchor> read_anchor(const El& e) {
  if (e.name == "twoCellAnchor") {
    const El* from = e.child("from");
    const El* to = e.child("to");
    if (!from || !to) return std::nullopt;
    return ChartAnchor{ChartAnchor::TwoCell{corner_of(*from), corner_of(*to)}};
  }
  if (e.name == "oneCellAnchor") {
    const El* from = e.child("from");
    if (!from) return std::nullopt;
    const El* ext = e.child("ext");
    return ChartAnchor{ChartAnchor::OneCell{corner_of(*from), size_of(ext, "cx"), size_of(ext, "cy")}};
  }
  if (e.name == "absoluteAnchor") {
    const El* pos = e.child("pos");
    const El* ext = e.child("ext");
    return ChartAnchor{ChartAnchor::Absolute{attr_int(pos, "x").value_or(0), attr_int(pos, "y").value_or(0),
                                             size_of(ext, "cx"), size_of(ext, "cy")}};
  }
  return std::nullopt;
}

std::optional<std::string> pivot_source_of(std::string_view chart_part) {
  // Streamed, not built as a tree: the name stands before the chart itself,
  // so the scan ends at the root's "chart" child.
  codec::xml::Tokenizer tok(chart_part);
  constexpr std::size_t root_depth = 1;
  bool in_source = false, in_name = false;
  std::string text;
  while (true) {
    auto ev = tok.next();
    if (!ev || ev->kind == codec::xml::EventKind::Eof) return std::nullopt;
    const std::string_view local = fmt_xlsx::xml::name_of(*ev);
    if (ev->kind == codec::xml::EventKind::Start || ev->kind == codec::xml::EventKind::Empty) {
      const std::size_t depth = tok.depth() - (ev->kind == codec::xml::EventKind::Start ? 1 : 0);
      if (depth == 0) {
        if (ev->kind == codec::xml::EventKind::Empty) return std::nullopt;
        continue;
      }
      if (depth == root_depth && local == "chart") return std::nullopt;
      if (depth == root_depth && local == "pivotSource" && ev->kind == codec::xml::EventKind::Start) {
        in_source = true;
      } else if (in_source && depth == root_depth + 1 && local == "name" && ev->kind == codec::xml::EventKind::Start) {
        in_name = true;
      }
    } else if (ev->kind == codec::xml::EventKind::End) {
      if (in_name && local == "name" && tok.depth() == root_depth + 1) break;
      if (in_source && local == "pivotSource" && tok.depth() == root_depth) return std::nullopt;
    } else if (in_name && (ev->kind == codec::xml::EventKind::Text || ev->kind == codec::xml::EventKind::CData)) {
      fmt_xlsx::xml::push_text(text, *ev);
    } else if (in_name && (ev->kind == codec::xml::EventKind::CharRef || ev->kind == codec::xml::EventKind::EntityRef)) {
      fmt_xlsx::xml::push_ref(text, *ev);
    }
  }
  std::string_view name = engine_formula::value::trim_unicode(text);
  if (name.starts_with('[')) {
    const std::size_t close = name.find(']');
    name.remove_prefix(close == std::string_view::npos ? 1 : close + 1);
  }
  if (name.empty()) return std::nullopt;
  return std::string(name);
}

std::expected<std::vector<warn::Note>, Error> load(const Package& pkg, Workbook& wb, SheetId sheet,
                                                   const PartName& part, std::set<PartName>& consumed,
                                                   std::vector<SlicerFrame>& slicer_frames,
                                                   std::vector<PivotSource>& pivot_sources, LoadState& state) {
  return Reader(pkg, wb, sheet, part, consumed, slicer_frames, pivot_sources, state.impl()).run();
}

}  // namespace fmt_xlsx::drawing
