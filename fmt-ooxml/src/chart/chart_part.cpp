// The chart part as a whole: reading the chart space into the chart model,
// writing it back in the fixed element order, and keeping a chart whose plot
// type the model cannot represent as text with the parts it names.
#include "fmt_ooxml/chart.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "chart/kept.h"
#include "chart/plot.h"
#include "chart/reading.h"
#include "chart/shape.h"
#include "chart/text.h"
#include "codec/utf8.h"

namespace fmt_ooxml::chart {

namespace cm = core_model::chart;

// The returned resolver copies the chart's name but holds the package by reference, so the links
// must not outlive the package they came from.
ChartLinks links_in(const Package& package, const PartName& chart) {
  ChartLinks links;
  links.relationships = package.relationships(chart);
  links.target = [&package, chart](const Relationship& rel) -> std::optional<LinkedPart> {
    // An external target lies outside the package. It ends in the same empty result as a target
    // that does not resolve, a part that is absent or one that fails to unpack, so callers cannot
    // tell these cases apart.
    if (rel.external) return std::nullopt;
    auto name = chart.resolve(rel.target);
    if (!name) return std::nullopt;
    const package::Part* part = package.part(*name);
    if (!part) return std::nullopt;
    std::string bytes;
    // A packed part has to be unpacked first, since its stored data is not yet the content; the
    // other parts are copied as they stand.
    if (package.is_packed(*name)) {
      auto unpacked = package.unpack(*name);
      if (!unpacked) return std::nullopt;
      bytes = std::move(*unpacked);
    } else {
      bytes = part->data;
    }
    const Relationships* own = package.relationships(*name);
    // The second field is true when the part has at least one relationship of its own; a missing
    // list and an empty one count the same.
    LinkedPart out{core_model::Media(part->content_type, std::vector<std::uint8_t>(bytes.begin(), bytes.end())),
                   own != nullptr && !own->empty()};
    return out;
  };
  return links;
}

namespace {

using Kind = cm::ChartKind;

constexpr std::string_view kChartNs = "http://schemas.openxmlformats.org/drawingml/2006/chart";
constexpr std::string_view kMainNs = "http://schemas.openxmlformats.org/drawingml/2006/main";
constexpr std::string_view kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

constexpr std::string_view kUserShapesNote = "chart user shapes / external data dropped";

std::string unsupported_note(std::string_view kind) {
  return std::string(kind) + " chart is not supported; kept unchanged (read-only)";
}

// The result carries a chart only when the text can be kept. On the two early returns the chart
// stays unset and the notes hold the unsupported kind followed by the reason for dropping it.
ChartRead keep_unsupported(std::string_view bytes, std::string_view part_name, std::string_view kind,
                           const ChartLinks& links) {
  ChartRead out;
  out.notes.push_back(unsupported_note(kind));
  KeptText kept = keep_text(bytes, links);
  if (kept.root_lost) {
    out.notes.push_back("chart part " + std::string(part_name) +
                        " names a relationship that cannot be kept on its root; the chart is dropped");
    return out;
  }
  if (!codec::utf8::is_valid(kept.xml)) {
    // Text that is not UTF-8 cannot be written back as it was read: the
    // chart is not kept at all.
    out.notes.push_back("chart part " + std::string(part_name) + " is not UTF-8 text; the chart is dropped");
    return out;
  }
  for (std::string& n : kept.notes) out.notes.push_back(std::move(n));
  cm::Chart chart;
  // The kept text and its parts move into the chart kind itself. write_chart_full later returns
  // that text as it is, and kept_relationships hands out the parts.
  chart.kind = Kind{Kind::Unsupported{std::string(kind), std::move(kept.xml), std::move(kept.parts)}};
  out.chart = std::move(chart);
  return out;
}

// An unsigned 8-bit "val": digits with an optional "+".
std::optional<std::uint8_t> u8_val(const xml::El* e) {
  // A value above 255 counts as missing. A bare cast would wrap it instead, turning 256 into 0 and
  // 258 into a plausible style 2.
  auto n = u32_val(e);
  if (!n || *n > 255) return std::nullopt;
  return static_cast<std::uint8_t>(*n);
}

// The style in "Fallback" wins because it is already on the plain scale. "Choice" is consulted
// when "Fallback" is absent or its style cannot be read.
std::optional<std::uint8_t> alternate_style(const xml::El& alt) {
  if (const xml::El* fallback = alt.child("Fallback")) {
    if (auto s = u8_val(fallback->child("style"))) return s;
  }
  if (const xml::El* choice = alt.child("Choice")) {
    if (auto n = u32_val(choice->child("style")); n && *n <= 65535) {
      std::uint32_t v = *n;
      // Choice styles are numbered 100 higher than plain ones, so 102 becomes 2. A value up to 100
      // passes unshifted, and one still above 255 after the shift, such as 400, gives no style.
      if (v >= 101) v -= 100;
      if (v <= 255) return static_cast<std::uint8_t>(v);
    }
  }
  return std::nullopt;
}

// An empty optional equals none of the texts, so a missing position falls through to Right along
// with "r" and unknown values.
cm::LegendPosition legend_position(std::optional<std::string_view> v) {
  if (v == "t") return cm::LegendPosition::Top;
  if (v == "b") return cm::LegendPosition::Bottom;
  if (v == "l") return cm::LegendPosition::Left;
  if (v == "tr") return cm::LegendPosition::TopRight;
  return cm::LegendPosition::Right;
}

// Text format and layout are assigned even when absent, so a second legend element would replace
// the first one completely and leave no stale format behind.
void read_legend(const xml::El& legend, cm::Chart& chart, ReaderNotes& notes) {
  cm::Legend l;
  l.position = legend_position(child_val(legend, "legendPos"));
  l.overlay = flag(legend.child("overlay"));
  chart.legend = l;
  const xml::El* tx = legend.child("txPr");
  chart.legend_text_format = tx ? read_text_format(*tx) : std::nullopt;
  const xml::El* layout = legend.child("layout");
  chart.legend_layout = layout ? read_layout(*layout) : std::nullopt;
  for (const xml::El* c : legend.elements()) {
    const std::string& n = c->name;
    if (n != "txPr" && n != "layout" && n != "overlay" && n != "legendPos") notes.element(n);
  }
}

// Must run after the plot groups have been read, because the automatic title at the end depends on
// the number of series and on the first one's name.
void read_chart_children(const xml::El& chart_el, cm::Chart& chart, ReaderNotes& notes) {
  bool auto_title_deleted = false;
  bool has_title = false;
  for (const xml::El* c : chart_el.elements()) {
    const std::string& n = c->name;
    if (n == "title") {
      chart.title = read_title(*c, notes);
      // The title facts are only gathered in the loop and judged after it, so the order of the
      // children does not matter. An explicit title is kept even if "autoTitleDeleted" is set.
      has_title = true;
    } else if (n == "legend") {
      read_legend(*c, chart, notes);
    } else if (n == "plotVisOnly") {
      chart.plot_visible_only = flag(c, true);
    } else if (n == "dispBlanksAs") {
      auto v = c->val();
      chart.display_blanks_as = v == "zero"   ? cm::DisplayBlanks::Zero
                                : v == "span" ? cm::DisplayBlanks::Span
                                              : cm::DisplayBlanks::Gap;
    } else if (n == "autoTitleDeleted") {
      auto_title_deleted = flag(c);
    } else if (n == "plotArea" || n == "floor" || n == "sideWall" || n == "backWall") {
      // The plot area is read separately by read_chart_part; the floor and walls are passed over
      // without a note.
      continue;
    } else {
      notes.element(n);
    }
  }
  // A chart of one named series shows that name as title unless the file
  // says the title was deleted. A series without a name gives no automatic
  // title: writers leave both elements out for such a chart and mean none.
  if (!has_title && !auto_title_deleted && chart.series.size() == 1 && chart.series.front().name)
    chart.title = cm::ChartTitle{};
}

const char* bit(bool b) { return b ? "1" : "0"; }

// Inverse of legend_position: the default branch covers Right, which is also what the reader falls
// back to.
std::string_view legend_pos_text(cm::LegendPosition p) {
  switch (p) {
    case cm::LegendPosition::Top: return "t";
    case cm::LegendPosition::Bottom: return "b";
    case cm::LegendPosition::Left: return "l";
    case cm::LegendPosition::TopRight: return "tr";
    default: return "r";
  }
}

// A pair's flag is true for the plot area's picture and false for the chart area's. The first
// match wins, and the returned view points into the caller's pairs.
std::optional<std::string_view> first_picture(std::span<const PicturePair> pictures, bool plot_area) {
  for (const PicturePair& p : pictures) {
    if (p.first == plot_area) return std::string_view(p.second);
  }
  return std::nullopt;
}

// Resolves each distinct formula once: shared categories are written with
// every series, and a long column must not be read again for each. The
// bytes of a reference written more than once are kept and copied.
class OnceData final : public MemoData {
 public:
  // Counts references the way the series use them: each series' values, then its own categories or
  // else the chart's. Three series sharing one category formula give that formula a count of 3,
  // which makes memo offer a slot for it.
  OnceData(const ChartData& inner, const cm::Chart& chart) : inner_(inner) {
    const auto count = [&](const cm::DataRef& ref) {
      if (const cm::DataRef::Ref* r = ref.as_ref()) ++uses_[r->formula];
    };
    for (const cm::Series& s : chart.series) {
      count(s.values);
      if (s.categories) count(*s.categories);
      else if (chart.categories) count(*chart.categories);
    }
  }
  // Goes through the shared lookup and copies the result; callers that can hold a pointer avoid
  // the copy with resolve_shared. Both methods are overridden because the base resolve_shared
  // calls resolve, and with only this one the two would call each other without end.
  std::optional<RefData> resolve(std::string_view formula) const override {
    auto shared = resolve_shared(formula);
    if (!shared) return std::nullopt;
    return *shared;
  }
  std::shared_ptr<const RefData> resolve_shared(std::string_view formula) const override {
    auto it = seen_.find(formula);
    // A null result is stored too, so a formula that does not resolve is not asked for again.
    if (it == seen_.end()) it = seen_.emplace(std::string(formula), inner_.resolve_shared(formula)).first;
    return it->second;
  }
  // Gives null for a formula counted less than twice, as storing its bytes would gain nothing.
  // Otherwise the slot starts empty; write_data fills it after the first write and emits it
  // unchanged from then on.
  std::string* memo(std::string_view formula, bool numeric) const override {
    auto it = uses_.find(formula);
    if (it == uses_.end() || it->second < 2) return nullptr;
    // The numeric flag is part of the key because the same formula may be written as a number
    // reference or as a string reference, with different tags. Map nodes do not move, so the
    // pointer stays valid when other slots are added.
    return &written_[{std::string(formula), numeric}];
  }

 private:
  const ChartData& inner_;
  // Mutable because the const lookups fill it. It also keeps the resolved data alive for the whole
  // write.
  mutable std::map<std::string, std::shared_ptr<const RefData>, std::less<>> seen_;
  std::map<std::string, int, std::less<>> uses_;
  mutable std::map<std::pair<std::string, bool>, std::string> written_;
};

}  // namespace

// Default for sources without a cache of their own: each call resolves afresh and allocates a new
// object. Null means the formula did not resolve.
std::shared_ptr<const RefData> ChartData::resolve_shared(std::string_view formula) const {
  auto r = resolve(formula);
  if (!r) return nullptr;
  return std::make_shared<const RefData>(std::move(*r));
}

namespace {

// About the bytes a chart's caches take, so that a part of a million points
// per series grows its buffer once instead of copying it at every doubling.
std::size_t estimated_size(const cm::Chart& chart, const ChartData& data) {
  // <c:pt idx=""><c:v></c:v></c:pt> around the index and the text.
  constexpr std::size_t kPointTags = 24;
  // A flat allowance for everything besides the cached points. Literals and unresolved references
  // add nothing to it, so for them the buffer simply grows as needed.
  std::size_t total = 16384;
  const auto add = [&](const cm::DataRef& ref) {
    const cm::DataRef::Ref* r = ref.as_ref();
    if (!r) return;
    // With OnceData as the source this lookup is not wasted work, since the writer later gets the
    // same resolved object.
    auto d = data.resolve_shared(r->formula);
    if (!d) return;
    const std::size_t n = d->values.size();
    // The width of the largest index, so 1000 points count 4 digits. Small counts are handled
    // apart, which also keeps zero away from the logarithm.
    const std::size_t digits = n < 10 ? 1 : static_cast<std::size_t>(std::log10(static_cast<double>(n))) + 1;
    // The texts of the first entries stand for the rest, with room to
    // spare: a short guess costs one copy of the whole part at the end.
    std::size_t sample = 0;
    const std::size_t k = std::min<std::size_t>(n, 1024);
    for (std::size_t i = 0; i < k; ++i) sample = std::max(sample, d->values[i].second.size());
    // With 1000 points whose longest sampled text has 5 characters, the text share is max(13, 24)
    // = 24, giving 1000 * (24 + 4 + 24) = 52000 bytes plus the formula.
    total += n * (kPointTags + digits + std::max<std::size_t>(sample + 8, 24)) + r->formula.size();
  };
  for (const cm::Series& s : chart.series) {
    add(s.values);
    if (s.categories) add(*s.categories);
    else if (chart.categories) add(*chart.categories);
  }
  return total;
}

}  // namespace

// Fails for text that does not parse and for a chart space without a chart element. A missing plot
// area is no error: the chart is returned with a note.
std::expected<ChartRead, error::Error> read_chart_part(std::string_view bytes, std::string_view part_name,
                                                       const ChartLinks& links, CacheBudget& budget) {
  auto root = xml::parse(bytes, part_name);
  if (!root) return std::unexpected(std::move(root.error()));
  const xml::El* chart_el = root->child("chart");
  if (!chart_el) return std::unexpected(error::Error{error::Malformed{std::string(part_name), "chartSpace without chart"}});
  const xml::El* plot = chart_el->child("plotArea");
  std::vector<const xml::El*> groups;
  if (plot) {
    for (const xml::El* c : plot->elements()) {
      if (is_plot_group(c->name)) groups.push_back(c);
    }
  }
  for (const xml::El* g : groups) {
    // One unsupported group is enough to keep the whole chart as text, even beside supported ones.
    // The check comes before any model is built, so no half-read chart results.
    if (!is_supported_group(g->name)) return keep_unsupported(bytes, part_name, g->name, links);
  }

  ChartRead out;
  cm::Chart chart;
  ReaderNotes notes(budget);
  // Looked up before the loop so that a direct style wins over "AlternateContent" whichever comes
  // first. Its presence decides, even if its value cannot be read.
  const bool direct_style = root->child("style") != nullptr;
  for (const xml::El* c : root->elements()) {
    const std::string& n = c->name;
    if (n == "spPr") {
      cm::ShapeFormat s = read_shape(*c, PictureSlot::ChartArea, out.pictures);
      // An empty shape leaves the chart area unset, so the writer emits no shape element for it.
      if (!s.is_empty()) chart.chart_area = std::move(s);
    } else if (n == "txPr") {
      chart.text_format = read_text_format(*c);
    } else if (n == "style") {
      if (auto s = u8_val(c)) chart.style = *s;
    } else if (n == "AlternateContent") {
      if (!direct_style) {
        if (auto s = alternate_style(*c)) chart.style = *s;
      }
    } else if (n == "userShapes" || n == "externalData") {
      out.notes.emplace_back(kUserShapesNote);
    } else if (n == "roundedCorners") {
      auto v = c->val();
      chart.rounded_corners = v && xml::parse_bool(*v) == true;
    } else if (n == "chart") {
      continue;
    } else {
      notes.element(n);
    }
  }
  // After this the style lies in 1 to 48. Out-of-range values that u8_val or alternate_style let
  // through, such as 0 or 200, become 2.
  if (chart.style == 0 || chart.style > 48) chart.style = 2;

  if (groups.empty()) {
    out.notes.emplace_back("chart without a plot area or chart group");
  } else {
    GroupState state;
    // One state collects across all groups, so finishing and sharing categories wait until the
    // last group is read, and the plot area's other children are read with the completed state.
    for (const xml::El* g : groups) read_group(*g, state, chart, notes);
    finish_groups(state, chart);
    share_categories(chart);
    read_plot_children(*plot, state, chart, notes, out.pictures);
  }
  // A plot area without groups still has its children read, against an empty state.
  if (plot && groups.empty()) read_plot_children(*plot, GroupState{}, chart, notes, out.pictures);
  read_chart_children(*chart_el, chart, notes);
  // The report is taken last, once all the readers above have had the chance to add to it.
  for (std::string& n : notes.report()) out.notes.push_back(std::move(n));
  out.chart = std::move(chart);
  return out;
}

// Each call starts a fresh cache budget, so charts read this way do not share one limit, and no
// relationships are available to the reader.
std::expected<ChartRead, error::Error> read_chart_part(std::string_view bytes, std::string_view part_name) {
  CacheBudget budget;
  return read_chart_part(bytes, part_name, ChartLinks{}, budget);
}

std::string write_chart_full(const cm::Chart& chart, const ChartData* data, std::span<const PicturePair> pictures) {
  // A kept chart is returned exactly as stored; the data source and the pictures play no part.
  if (const auto* kept = std::get_if<Kind::Unsupported>(&chart.kind.value)) return kept->xml;
  std::optional<OnceData> once;
  if (data) once.emplace(*data, chart);
  // Stays null without data, in which case references are written from their stored caches.
  const ChartData* source = once ? &*once : nullptr;

  xml::XmlOut out;
  if (once) out.reserve(estimated_size(chart, *once));
  out.start("c:chartSpace", {{"xmlns:c", kChartNs}, {"xmlns:a", kMainNs}, {"xmlns:r", kRelNs}});
  out.empty("c:date1904", {{"val", "0"}});
  out.empty("c:roundedCorners", {{"val", bit(chart.rounded_corners)}});
  // Brings a model value into 1 to 48 by clamping: 0 is written as 1 and 60 as 48, unlike the
  // reader, which turns both into 2.
  const unsigned style = chart.style == 0 ? 1u : std::min<unsigned>(chart.style, 48);
  out.empty("c:style", {{"val", std::to_string(style)}});
  out.start("c:chart");
  // The automatic title of a chart of one named series is the absence of
  // both elements, as read: an empty "c:title" would be drawn by other readers
  // as a placeholder text. An unnamed series has no automatic title when read,
  // so its empty title is written as an element.
  const bool automatic = chart.title && *chart.title == cm::ChartTitle{} && chart.series.size() == 1 &&
                         chart.series.front().name;
  if (!chart.title) {
    // Without this element a chart of one named series would get its automatic title back on the
    // next read.
    out.empty("c:autoTitleDeleted", {{"val", "1"}});
  } else if (!automatic) {
    write_title(out, *chart.title, false, source);
    out.empty("c:autoTitleDeleted", {{"val", "0"}});
  }
  write_plot_area(out, chart, source, first_picture(pictures, true));
  if (chart.legend) {
    out.start("c:legend");
    out.empty("c:legendPos", {{"val", legend_pos_text(chart.legend->position)}});
    if (chart.legend_layout) write_layout(out, chart.legend_layout, false);
    out.empty("c:overlay", {{"val", bit(chart.legend->overlay)}});
    if (chart.legend_text_format) write_text_format(out, *chart.legend_text_format, false);
    out.end("c:legend");
  }
  out.empty("c:plotVisOnly", {{"val", bit(chart.plot_visible_only)}});
  const std::string_view blanks = chart.display_blanks_as == cm::DisplayBlanks::Zero   ? "zero"
                                  : chart.display_blanks_as == cm::DisplayBlanks::Span ? "span"
                                                                                       : "gap";
  out.empty("c:dispBlanksAs", {{"val", blanks}});
  out.end("c:chart");
  if (chart.chart_area) write_shape(out, *chart.chart_area, first_picture(pictures, false));
  if (chart.text_format) write_text_format(out, *chart.text_format, false);
  out.end("c:chartSpace");
  return std::move(out).finish();
}

// The span points into the chart's own storage, so the chart must outlive it. Charts of other
// kinds give an empty span.
std::span<const cm::KeptRelationship> kept_relationships(const cm::Chart& chart) {
  if (const auto* kept = std::get_if<cm::ChartKind::Unsupported>(&chart.kind.value)) return kept->parts;
  return {};
}

}  // namespace fmt_ooxml::chart
