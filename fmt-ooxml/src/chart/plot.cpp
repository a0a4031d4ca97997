// Plot areas and plot groups of chart parts.
#include "chart/plot.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "chart/axis.h"
#include "chart/labels.h"
#include "chart/series.h"
#include "chart/text.h"

namespace fmt_ooxml::chart {

namespace {

using Kind = cm::ChartKind;

// The element names known as plot groups. is_supported_group accepts only six of them; the rest
// are listed so that read_plot_children does not report them as unknown children.
constexpr std::array<std::string_view, 16> kGroupNames = {
    "areaChart",  "area3DChart",  "lineChart",  "line3DChart",   "pieChart",   "pie3DChart",
    "doughnutChart", "ofPieChart", "barChart", "bar3DChart", "scatterChart", "bubbleChart",
    "radarChart", "stockChart", "surfaceChart", "surface3DChart"};

// Axis ids are made up anew on writing; those of a part that was read are not kept. The groups and
// the axis elements must use the same four values, since an axis is found only through its id.
constexpr std::string_view kPrimaryCat = "500000001";
constexpr std::string_view kPrimaryVal = "500000002";
constexpr std::string_view kSecondaryCat = "500000003";
constexpr std::string_view kSecondaryVal = "500000004";

bool is_pie_like(const Kind& k) {
  return std::holds_alternative<Kind::Pie>(k.value) || std::holds_alternative<Kind::Doughnut>(k.value);
}

// A line or area grouping: stacked and percentStacked as named, any other
// text standard.
cm::Grouping line_grouping(const xml::El& group) {
  // A missing grouping compares unequal to both names and so ends as standard too.
  auto g = child_val(group, "grouping");
  if (g == "stacked") return cm::Grouping::Stacked;
  if (g == "percentStacked") return cm::Grouping::PercentStacked;
  return cm::Grouping::Standard;
}

// A group child's number, clamped and truncated; none when it does not read.
std::optional<std::int64_t> clamped(const xml::El& group, std::string_view child, double lo, double hi) {
  auto n = number_val(group.child(child));
  if (!n) return std::nullopt;
  return clamp_trunc(*n, lo, hi);
}

// Gives the kind of a group and, for the first group only, stores the chart-wide gap width,
// overlap and hole size. Names not matched before the end are taken as scatter, so the caller must
// pass only groups that is_supported_group accepts.
Kind group_kind(const xml::El& group, bool first, cm::Chart& chart) {
  const std::string& n = group.name;
  if (n == "barChart") {
    const auto dir = child_val(group, "barDir") == "bar" ? cm::BarDirection::Bar : cm::BarDirection::Column;
    auto g = child_val(group, "grouping");
    // Bars fall back to clustered, unlike lines and areas, which fall back to standard.
    const auto grouping = g == "stacked"          ? cm::Grouping::Stacked
                          : g == "percentStacked" ? cm::Grouping::PercentStacked
                                                  : cm::Grouping::Clustered;
    if (first) {
      // Clamping makes the narrowing casts lossless: a gap width of 650 is stored as 500, an
      // overlap of -130 as -100.
      if (auto gap = clamped(group, "gapWidth", 0, 500)) chart.gap_width = static_cast<std::uint16_t>(*gap);
      if (auto ov = clamped(group, "overlap", -100, 100)) chart.overlap = static_cast<std::int8_t>(*ov);
    }
    return Kind{Kind::Bar{dir, grouping}};
  }
  if (n == "lineChart") {
    return Kind{Kind::Line{line_grouping(group), flag(group.child("marker"), true)}};
  }
  if (n == "areaChart") return Kind{Kind::Area{line_grouping(group)}};
  if (n == "pieChart") return Kind{Kind::Pie{}};
  if (n == "doughnutChart") {
    if (first) {
      // The default of 50 is left unset, and write_group writes 50 for an unset size, so it
      // survives a round trip. A size of 95 is stored as 90.
      if (auto hole = clamped(group, "holeSize", 10, 90); hole && *hole != 50) {
        chart.hole_size = static_cast<std::uint8_t>(*hole);
      }
    }
    return Kind{Kind::Doughnut{}};
  }
  // scatterChart
  using St = cm::ScatterStyle;
  auto style = child_val(group, "scatterStyle");
  // A missing or unknown style, as well as "lineMarker" itself, stays at this value.
  St st = St::LineMarker;
  if (style == "marker") st = St::Marker;
  else if (style == "line") st = St::Line;
  else if (style == "smoothMarker") st = St::SmoothMarker;
  else if (style == "smooth") st = St::Smooth;
  return Kind{Kind::Scatter{st}};
}

// True only when a line is given and switched off; without shape properties the line counts as
// visible.
bool invisible_line_of(const xml::El& e) {
  const xml::El* sp = e.child("spPr");
  if (!sp) return false;
  auto line = read_sp(*sp).line;
  return line && line->none;
}

// Takes the high-low lines and up-down bars of a first line group into the chart and reports
// children that have no place in the model. The names in kPassed are handled by other functions,
// so they are skipped without a note.
void read_group_children(const xml::El& group, bool first, cm::Chart& chart, ReaderNotes& notes) {
  static constexpr std::array<std::string_view, 12> kPassed = {
      "ser",      "dLbls",    "barDir",     "marker",       "smooth",       "overlap",
      "grouping", "gapWidth", "holeSize",   "varyColors",   "scatterStyle", "firstSliceAng"};
  const bool line_group = group.name == "lineChart";
  for (const xml::El* c : group.elements()) {
    const std::string& n = c->name;
    if (std::find(kPassed.begin(), kPassed.end(), n) != kPassed.end()) continue;
    // Lines that are switched off draw nothing, so leaving them out loses nothing worth a note.
    // This test must stay ahead of the next one, or invisible high-low lines would enter the chart
    // as present.
    if ((n == "serLines" || n == "dropLines" || n == "hiLowLines") && invisible_line_of(*c)) continue;
    if (n == "hiLowLines" && first && line_group) {
      cm::LineFormat line;
      if (const xml::El* sp = c->child("spPr")) {
        if (auto l = read_sp(*sp).line) line = std::move(*l);
      }
      // Stored even when no format was found: that the value is set is what tells write_group to
      // write the element.
      chart.high_low_lines = std::move(line);
      continue;
    }
    if (n == "upDownBars" && first && line_group) {
      cm::UpDownBars bars;
      if (auto gap = clamped(*c, "gapWidth", 0, 500)) bars.gap_width = static_cast<std::uint16_t>(*gap);
      // Picture fills of the bars have no slot of their own: their images are
      // not looked up, so they do not take the plot area's.
      std::vector<PendingPicture> unused;
      // A missing bar element, one without shape properties and one with an empty shape all give
      // none; write_group turns that into an empty element.
      const auto shape_of = [&](std::string_view child) -> std::optional<cm::ShapeFormat> {
        const xml::El* holder = c->child(child);
        const xml::El* sp = holder ? holder->child("spPr") : nullptr;
        if (!sp) return std::nullopt;
        cm::ShapeFormat s = read_shape(*sp, PictureSlot::PlotArea, unused);
        if (s.is_empty()) return std::nullopt;
        return s;
      };
      bars.up = shape_of("upBars");
      bars.down = shape_of("downBars");
      chart.up_down_bars = std::move(bars);
      continue;
    }
    notes.element(n);
  }
}

// Brings the group's marker switch in line with its series. If every series says "no marker", the
// switch goes off and those settings, now redundant, are cleared. If only two of three say so, the
// switch keeps its value, and while it is on the two keep their settings, which alone tell them
// from the third. The list must not be empty, as any_of would then turn the markers off.
void reconcile_line(Kind::Line& line, std::vector<cm::Series>& series) {
  const bool some_marked =
      std::any_of(series.begin(), series.end(), [](const cm::Series& s) { return !is_explicit_no_marker(s.marker); });
  line.markers = line.markers && some_marked;
  if (!line.markers) {
    for (cm::Series& s : series) {
      if (is_explicit_no_marker(s.marker)) s.marker.reset();
    }
  }
}

// Derives the style from what the series show, since the style text alone does not settle it, then
// clears series settings that the new style already implies. With "lineMarker" and every line
// explicitly invisible the result is Marker, and those line settings are dropped. The list must
// not be empty: all_of would be true and would switch the lines off.
void reconcile_scatter(Kind::Scatter& scatter, std::vector<cm::Series>& series) {
  using St = cm::ScatterStyle;
  const St read = scatter.style;
  const bool style_smooth = read == St::SmoothMarker || read == St::Smooth;
  const bool lines_off =
      read == St::Marker ||
      std::all_of(series.begin(), series.end(), [](const cm::Series& s) { return is_explicit_invisible_line(s.line); });
  const bool markers_on =
      (read == St::Marker || read == St::LineMarker || read == St::SmoothMarker) &&
      std::any_of(series.begin(), series.end(), [](const cm::Series& s) { return !is_explicit_no_marker(s.marker); });
  // A series without its own setting counts as the style that was read. With two series set to
  // smooth 1 and 0, all_smooth is false, so the style becomes a straight one; below, the 1 stays
  // as an exception and the 0 is cleared.
  const bool all_smooth = std::all_of(series.begin(), series.end(),
                                      [&](const cm::Series& s) { return s.smooth.value_or(style_smooth); });
  St style;
  if (lines_off) style = St::Marker;
  else if (markers_on) style = all_smooth ? St::SmoothMarker : St::LineMarker;
  else style = all_smooth ? St::Smooth : St::Line;
  scatter.style = style;
  const bool new_smooth = style == St::SmoothMarker || style == St::Smooth;
  for (cm::Series& s : series) {
    if (lines_off && is_explicit_invisible_line(s.line)) s.line.reset();
    if ((style == St::Line || style == St::Smooth) && is_explicit_no_marker(s.marker)) s.marker.reset();
    // Without lines smoothing has no effect, so it is dropped whatever its value; otherwise only a
    // setting equal to the new style goes.
    if (s.smooth && (lines_off || *s.smooth == new_smooth)) s.smooth.reset();
  }
}

// Whether two category references are the same: formula text and cache.
bool same_categories(const cm::DataRef::Ref& a, const std::optional<cm::DataRef>& b) {
  if (!b) return false;
  const cm::DataRef::Ref* r = b->as_ref();
  return r && r->formula == a.formula && r->cache == a.cache;
}

// Decides whether two series can share one group element. Pies match pies and doughnuts match
// doughnuts whatever else they hold; for the others the settings must agree too, so stacked and
// clustered columns stay apart.
bool same_kind(const Kind& a, const Kind& b) {
  if (a.value.index() != b.value.index()) return false;
  if (is_pie_like(a)) return true;
  return a == b;
}

// Combo and unsupported series are written as clustered columns.
Kind writable(const Kind& k) {
  if (std::holds_alternative<Kind::Combo>(k.value) || std::holds_alternative<Kind::Unsupported>(k.value)) {
    return Kind::clustered_columns();
  }
  return k;
}

const char* bit(bool b) { return b ? "1" : "0"; }

std::string_view bar_grouping_text(cm::Grouping g) {
  switch (g) {
    case cm::Grouping::Stacked: return "stacked";
    case cm::Grouping::PercentStacked: return "percentStacked";
    default: return "clustered";
  }
}

std::string_view line_grouping_text(cm::Grouping g) {
  switch (g) {
    case cm::Grouping::Stacked: return "stacked";
    case cm::Grouping::PercentStacked: return "percentStacked";
    default: return "standard";
  }
}

// The category id goes first and the value id second; read_group relies on the same order when it
// reads the pair.
void write_ax_ids(xml::XmlOut& out, cm::AxisGroup axis) {
  const bool secondary = axis == cm::AxisGroup::Secondary;
  out.empty("c:axId", {{"val", secondary ? kSecondaryCat : kPrimaryCat}});
  out.empty("c:axId", {{"val", secondary ? kSecondaryVal : kPrimaryVal}});
}

// The chart's labels are repeated in each group that is written. On reading, a later group whose
// labels equal the chart's adds nothing to its series, so the repetition does not pile up.
void write_group_labels(xml::XmlOut& out, const cm::Chart& chart) {
  if (cm::shows_something(chart.data_labels)) write_labels(out, chart.data_labels);
}

void write_first_slice(xml::XmlOut& out, const cm::Chart& chart) {
  if (chart.first_slice_angle) {
    out.empty("c:firstSliceAng",
              {{"val", std::to_string(std::min<std::uint16_t>(*chart.first_slice_angle, 360))}});
  }
}

void write_data_table(xml::XmlOut& out, const cm::DataTable& t) {
  out.start("c:dTable");
  out.empty("c:showHorzBorder", {{"val", bit(t.horizontal)}});
  out.empty("c:showVertBorder", {{"val", bit(t.vertical)}});
  out.empty("c:showOutline", {{"val", bit(t.outline)}});
  out.empty("c:showKeys", {{"val", bit(t.keys)}});
  if (t.text_format) write_text_format(out, *t.text_format, false);
  out.end("c:dTable");
}

}  // namespace

bool is_plot_group(std::string_view local_name) noexcept {
  return std::find(kGroupNames.begin(), kGroupNames.end(), local_name) != kGroupNames.end();
}

bool is_supported_group(std::string_view n) noexcept {
  return n == "barChart" || n == "lineChart" || n == "areaChart" || n == "pieChart" || n == "doughnutChart" ||
         n == "scatterChart";
}

// A marker that also carries a size, fill or line does not count, because the reconcile functions
// clear what this accepts and would lose that formatting.
bool is_explicit_no_marker(const std::optional<cm::Marker>& m) noexcept {
  return m && m->symbol == cm::MarkerSymbol::None && !m->size && !m->fill && !m->line;
}

// As with markers, a color, width or dash beside the "none" makes the line worth keeping, so it is
// not treated as a bare switch.
bool is_explicit_invisible_line(const std::optional<cm::LineFormat>& l) noexcept {
  return l && l->none && !l->color && !l->width && !l->dash;
}

// Reads one supported group into the chart. Call it for the groups in document order with the same
// state, then finish_groups once: the state carries the group count, the axis ids and one kind per
// series from call to call. The first group sets the chart-wide options; later ones add only
// series.
void read_group(const xml::El& group, GroupState& state, cm::Chart& chart, ReaderNotes& notes) {
  const bool first = state.position == 0;
  ++state.position;

  // Axis ids: the first group with two gives the primary pair; a later one
  // whose value axis differs sits on the secondary axes.
  std::vector<std::string_view> ids;
  for (const xml::El* c : group.elements()) {
    if (c->name != "axId") continue;
    if (auto v = c->val()) ids.push_back(*v);
  }
  cm::AxisGroup axis = cm::AxisGroup::Primary;
  // With ids (1, 2) in the first group, a second group with (1, 2) stays primary and one with (3,
  // 4) becomes secondary, with 4 remembered as the secondary value axis. Only the value id is
  // compared, and only the first secondary one is kept. A group with fewer than two ids, such as a
  // pie, stays primary.
  if (ids.size() >= 2) {
    if (!state.primary) {
      state.primary.emplace(std::string(ids[0]), std::string(ids[1]));
    } else if (ids[1] != state.primary->second) {
      axis = cm::AxisGroup::Secondary;
      if (!state.secondary_val) state.secondary_val = std::string(ids[1]);
    }
  }

  Kind kind = group_kind(group, first, chart);
  if (first) {
    chart.vary_colors = flag(group.child("varyColors"));
    if (is_pie_like(kind)) {
      if (auto angle = clamped(group, "firstSliceAng", 0, 360)) {
        // A full turn is the same as none: 360, or 400 clamped to 360, is stored as 0.
        chart.first_slice_angle = static_cast<std::uint16_t>(*angle % 360);
      }
    }
  }
  read_group_children(group, first, chart, notes);

  std::optional<cm::DataLabels> labels;
  if (const xml::El* d = group.child("dLbls")) labels = read_labels(*d, notes);

  // Series in "order" order; equal keys keep their document order.
  std::vector<std::pair<std::uint32_t, cm::Series>> keyed;
  for (const xml::El* c : group.elements()) {
    if (c->name != "ser") continue;
    // A series without a readable order gets the largest key and so sorts to the end.
    const std::uint32_t key = u32_val(c->child("order")).value_or(std::numeric_limits<std::uint32_t>::max());
    keyed.emplace_back(key, read_series(*c, kind, notes));
  }
  // The sort has to be stable, or series with equal or missing orders would lose their document
  // order.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<cm::Series> series;
  series.reserve(keyed.size());
  for (auto& [key, s] : keyed) series.push_back(std::move(s));

  // The reconcile functions draw wrong conclusions from an empty list, so a group without series
  // keeps its kind as read.
  if (!series.empty()) {
    if (auto* line = std::get_if<Kind::Line>(&kind.value)) {
      reconcile_line(*line, series);
    } else if (auto* scatter = std::get_if<Kind::Scatter>(&kind.value)) {
      reconcile_scatter(*scatter, series);
    } else {
      // Smoothing applies only to line and scatter series, so a setting found on other kinds is
      // dropped.
      for (cm::Series& s : series) s.smooth.reset();
    }
  }

  for (cm::Series& s : series) s.axis = axis;
  if (first) {
    if (labels) chart.data_labels = std::move(*labels);
  } else if (labels && *labels != chart.data_labels) {
    // The chart has one set of labels, which the first group fills. Differing labels of a later
    // group are therefore copied to its series, except to those that have labels of their own.
    for (cm::Series& s : series) {
      if (!s.data_labels) s.data_labels = *labels;
    }
  }
  // series_kinds grows in step with chart.series, so that finish_groups can match them by index.
  // It receives the kind after reconciling.
  for (cm::Series& s : series) {
    chart.series.push_back(std::move(s));
    state.series_kinds.push_back(kind);
  }
  // The kind is moved only now because the loop above still copies it.
  if (first) chart.kind = std::move(kind);
}

// Turns a chart with more than one group into a combo, where each series carries its own kind.
// This depends on the number of groups and not on their kinds, so two bar groups make a combo as
// well. A single group leaves the kind set by read_group.
void finish_groups(const GroupState& state, cm::Chart& chart) {
  if (state.position <= 1) return;
  chart.kind = Kind{Kind::Combo{}};
  for (std::size_t i = 0; i < chart.series.size() && i < state.series_kinds.size(); ++i) {
    chart.series[i].kind = state.series_kinds[i];
  }
}

// Moves the categories from the series to the chart when every series refers to the same ones. It
// is all or nothing: one series with another formula, another cache or no categories leaves
// everything in place, and so do literal categories in the first series.
void share_categories(cm::Chart& chart) {
  if (chart.series.empty() || !chart.series.front().categories) return;
  const cm::DataRef::Ref* first = chart.series.front().categories->as_ref();
  if (!first) return;
  for (const cm::Series& s : chart.series) {
    if (!same_categories(*first, s.categories)) return;
  }
  // Nothing may be compared after this move, since `first` points into the value moved away. The
  // loop below then clears the emptied one along with the rest.
  chart.categories = std::move(*chart.series.front().categories);
  for (cm::Series& s : chart.series) s.categories.reset();
}

cm::DataTable read_data_table(const xml::El& d_table) {
  cm::DataTable t;
  t.horizontal = flag(d_table.child("showHorzBorder"));
  t.vertical = flag(d_table.child("showVertBorder"));
  t.outline = flag(d_table.child("showOutline"));
  t.keys = flag(d_table.child("showKeys"));
  if (const xml::El* tx = d_table.child("txPr")) t.text_format = read_text_format(*tx);
  return t;
}

// Reads the axes and the remaining children of the plot area. The groups must have been read
// before, because the axes are picked by the ids they left in `state`; without a primary pair, as
// with a lone pie, no axis is read.
void read_plot_children(const xml::El& plot_area, const GroupState& state, cm::Chart& chart, ReaderNotes& notes,
                        std::vector<PendingPicture>& pictures) {
  std::vector<const xml::El*> axes;
  for (const xml::El* c : plot_area.elements()) {
    const std::string& n = c->name;
    // Axes of whatever element name are collected together and later found by id, since a scatter
    // group's category slot points to a "valAx".
    if (n == "dateAx" || n == "catAx" || n == "valAx" || n == "serAx") axes.push_back(c);
    if (n == "serAx") notes.add("serAx");
  }
  const auto axis_with = [&](std::string_view id) -> const xml::El* {
    for (const xml::El* a : axes) {
      const xml::El* ax_id = a->child("axId");
      // The first axis with the id wins, and one without an id is passed over. If none matches,
      // the chart's axis keeps its default.
      if (ax_id && ax_id->val() == id) return a;
    }
    return nullptr;
  };
  if (state.primary) {
    if (const xml::El* a = axis_with(state.primary->first)) chart.axes.cat = read_axis(*a, notes);
    if (const xml::El* a = axis_with(state.primary->second)) chart.axes.val = read_axis(*a, notes);
    if (state.secondary_val) {
      if (const xml::El* a = axis_with(*state.secondary_val)) chart.axes.second_val = read_axis(*a, notes);
    }
    // Only the category axis places its values as dates.
    chart.axes.val.date.reset();
    if (chart.axes.second_val) chart.axes.second_val->date.reset();
  }
  for (const xml::El* c : plot_area.elements()) {
    const std::string& n = c->name;
    if (n == "spPr") {
      cm::ShapeFormat s = read_shape(*c, PictureSlot::PlotArea, pictures);
      // A shape without content is stored as none, so that write_plot_area writes no element for
      // it.
      chart.plot_area = s.is_empty() ? std::nullopt : std::optional<cm::ShapeFormat>(std::move(s));
    } else if (n == "layout") {
      chart.plot_layout = read_layout(*c);
    } else if (n == "dTable") {
      chart.data_table = read_data_table(*c);
    } else if (is_plot_group(n) || n == "catAx" || n == "valAx" || n == "serAx" || n == "dateAx") {
      continue;
    } else {
      notes.element(n);
    }
  }
}

// Sorts the series into the group elements to be written, by kind and axis pair, in order of first
// appearance. With columns, a line, columns and a line on the secondary axes, the result is
// columns {0, 2}, line {1} and secondary line {3}. The numbers are indexes into chart.series.
std::vector<Group> plan_groups(const cm::Chart& chart) {
  std::vector<Group> groups;
  const bool combo = std::holds_alternative<Kind::Combo>(chart.kind.value);
  for (std::size_t i = 0; i < chart.series.size(); ++i) {
    const cm::Series& s = chart.series[i];
    // A combo series without a kind of its own becomes Combo here, which writable then turns into
    // clustered columns.
    Kind kind = combo ? (s.kind ? *s.kind : Kind{Kind::Combo{}}) : chart.kind;
    kind = writable(kind);
    // Pies and doughnuts have no axes, so a secondary setting is ignored; otherwise it would split
    // one pie group into two.
    const cm::AxisGroup axis = is_pie_like(kind) ? cm::AxisGroup::Primary : s.axis;
    auto it = std::find_if(groups.begin(), groups.end(),
                           [&](const Group& g) { return g.axis == axis && same_kind(g.kind, kind); });
    if (it == groups.end()) {
      groups.push_back(Group{std::move(kind), axis, {i}});
    } else {
      it->series.push_back(i);
    }
  }
  // A chart without series still gets one empty group, so the result is never empty;
  // write_plot_area relies on that when it takes the front.
  if (groups.empty()) groups.push_back(Group{writable(chart.kind), cm::AxisGroup::Primary, {}});
  return groups;
}

// Writes one group element, with its children in the order the schema prescribes. A kind outside
// the branches below would write nothing; plan_groups prevents that by passing kinds through
// writable.
void write_group(xml::XmlOut& out, const cm::Chart& chart, const Group& group, bool first_line,
                 const ChartData* data) {
  const Kind& kind = group.kind;
  const auto series = [&] {
    write_series(out, chart.series, chart.categories, SeriesGroup{kind, group.series}, data);
  };
  const auto vary = [&] { out.empty("c:varyColors", {{"val", bit(chart.vary_colors)}}); };
  if (const auto* bar = std::get_if<Kind::Bar>(&kind.value)) {
    out.start("c:barChart");
    out.empty("c:barDir", {{"val", bar->direction == cm::BarDirection::Bar ? "bar" : "col"}});
    out.empty("c:grouping", {{"val", bar_grouping_text(bar->grouping)}});
    vary();
    series();
    write_group_labels(out, chart);
    if (chart.gap_width) {
      out.empty("c:gapWidth", {{"val", std::to_string(std::min<std::uint16_t>(*chart.gap_width, 500))}});
    }
    if (chart.overlap) {
      const int ov = std::clamp<int>(*chart.overlap, -100, 100);
      // A stored overlap wins, even 0. Without one, stacked bars need 100, as the segments of a
      // stack would otherwise be drawn shifted sideways against each other.
      out.empty("c:overlap", {{"val", std::to_string(ov)}});
    } else if (bar->grouping == cm::Grouping::Stacked || bar->grouping == cm::Grouping::PercentStacked) {
      out.empty("c:overlap", {{"val", "100"}});
    }
    write_ax_ids(out, group.axis);
    out.end("c:barChart");
  } else if (const auto* line = std::get_if<Kind::Line>(&kind.value)) {
    out.start("c:lineChart");
    out.empty("c:grouping", {{"val", line_grouping_text(line->grouping)}});
    vary();
    series();
    write_group_labels(out, chart);
    // The chart holds a single set of high-low lines and up-down bars, so only the first line
    // group writes them; a second one would show them twice.
    if (first_line) {
      if (chart.high_low_lines) {
        out.start("c:hiLowLines");
        write_sp(out, std::nullopt, chart.high_low_lines);
        out.end("c:hiLowLines");
      }
      if (chart.up_down_bars) {
        const cm::UpDownBars& bars = *chart.up_down_bars;
        out.start("c:upDownBars");
        out.empty("c:gapWidth",
                  {{"val", std::to_string(std::min<std::uint16_t>(bars.gap_width.value_or(150), 500))}});
        const auto bar_el = [&](std::string_view name, const std::optional<cm::ShapeFormat>& shape) {
          // Missing formatting does not mean a missing bar, so the element is still written, only
          // empty.
          if (!shape) {
            out.empty(name);
            return;
          }
          out.start(name);
          write_shape(out, *shape, std::nullopt);
          out.end(name);
        };
        bar_el("c:upBars", bars.up);
        bar_el("c:downBars", bars.down);
        out.end("c:upDownBars");
      }
    }
    // Written as on whatever line->markers says. When the part is read again, reconcile_line can
    // therefore find the markers off only through the series' own settings.
    out.empty("c:marker", {{"val", "1"}});
    write_ax_ids(out, group.axis);
    out.end("c:lineChart");
  } else if (const auto* area = std::get_if<Kind::Area>(&kind.value)) {
    out.start("c:areaChart");
    out.empty("c:grouping", {{"val", line_grouping_text(area->grouping)}});
    vary();
    series();
    write_group_labels(out, chart);
    write_ax_ids(out, group.axis);
    out.end("c:areaChart");
  } else if (std::holds_alternative<Kind::Pie>(kind.value)) {
    out.start("c:pieChart");
    vary();
    series();
    write_group_labels(out, chart);
    write_first_slice(out, chart);
    out.end("c:pieChart");
  } else if (std::holds_alternative<Kind::Doughnut>(kind.value)) {
    out.start("c:doughnutChart");
    vary();
    series();
    write_group_labels(out, chart);
    write_first_slice(out, chart);
    const int hole = chart.hole_size ? std::clamp<int>(*chart.hole_size, 10, 90) : 50;
    out.empty("c:holeSize", {{"val", std::to_string(hole)}});
    out.end("c:doughnutChart");
  } else if (const auto* scatter = std::get_if<Kind::Scatter>(&kind.value)) {
    using St = cm::ScatterStyle;
    // Six kinds of look shrink to two style texts here: Marker and Line are written as
    // "lineMarker", Smooth as "smoothMarker". On reading, reconcile_scatter tells them apart again
    // by series whose lines or markers are explicitly off.
    const bool smooth = scatter->style == St::SmoothMarker || scatter->style == St::Smooth;
    out.start("c:scatterChart");
    out.empty("c:scatterStyle", {{"val", smooth ? "smoothMarker" : "lineMarker"}});
    vary();
    series();
    write_group_labels(out, chart);
    write_ax_ids(out, group.axis);
    out.end("c:scatterChart");
  }
}

// The order is fixed by the schema: layout, groups, axes, data table, shape. The groups are
// planned once up front because both the group elements and the axes depend on them.
void write_plot_area(xml::XmlOut& out, const cm::Chart& chart, const ChartData* data,
                     std::optional<std::string_view> picture) {
  out.start("c:plotArea");
  write_layout(out, chart.plot_layout, true);
  const std::vector<Group> groups = plan_groups(chart);
  // One group of horizontal bars turns the axes of the whole plot area: categories move to the
  // left and values to the bottom.
  bool horizontal = false;
  // The first group on the secondary pair decides that pair's axis kinds,
  // as the first group of all decides the primary pair's.
  const Group* secondary = nullptr;
  for (const Group& g : groups) {
    if (const auto* bar = std::get_if<Kind::Bar>(&g.kind.value); bar && bar->direction == cm::BarDirection::Bar) {
      horizontal = true;
    }
    if (!secondary && g.axis == cm::AxisGroup::Secondary && !is_pie_like(g.kind)) secondary = &g;
  }
  // Only the first line group gets true for first_line, even if groups of other kinds come before
  // it.
  bool line_seen = false;
  for (const Group& g : groups) {
    const bool is_line = std::holds_alternative<Kind::Line>(g.kind.value);
    write_group(out, chart, g, is_line && !line_seen, data);
    line_seen = line_seen || is_line;
  }
  // A scatter group's x axis is a value axis, whatever the category axis
  // holds; bar and line groups put their categories between the ticks.
  const auto cat_name = [&](const Kind& k) -> std::string_view {
    if (std::holds_alternative<Kind::Scatter>(k.value)) return "c:valAx";
    return chart.axes.cat.date ? "c:dateAx" : "c:catAx";
  };
  const auto cross = [](const Kind& k) -> std::string_view {
    const bool between = std::holds_alternative<Kind::Bar>(k.value) || std::holds_alternative<Kind::Line>(k.value);
    return between ? "between" : "midCat";
  };
  const Kind& first = groups.front().kind;
  if (!is_pie_like(first)) {
    // The two axes of a pair name each other as the one they cross, so the ids appear swapped in
    // the second call.
    write_axis(out, chart.axes.cat,
               AxisSpec{cat_name(first), kPrimaryCat, kPrimaryVal, horizontal ? "l" : "b", std::nullopt, horizontal},
               data);
    write_axis(out, chart.axes.val,
               AxisSpec{"c:valAx", kPrimaryVal, kPrimaryCat, horizontal ? "b" : "l", cross(first), !horizontal}, data);
    if (secondary) {
      // The hidden category axis of the secondary pair places its
      // categories as the primary one does.
      cm::Axis hidden;
      // The secondary groups name two axis ids, and both axes have to exist. The chart keeps no
      // settings for a second category axis, so a deleted one is written to complete the pair.
      hidden.deleted = true;
      hidden.date = chart.axes.cat.date;
      write_axis(out, hidden,
                 AxisSpec{cat_name(secondary->kind), kSecondaryCat, kSecondaryVal, horizontal ? "l" : "b", std::nullopt,
                          horizontal},
                 data);
      // Written with defaults when the chart has no second value axis, because the groups refer to
      // its id regardless. It sits opposite the primary one: right instead of left, or top instead
      // of bottom with horizontal bars.
      write_axis(out, chart.axes.second_val.value_or(cm::Axis{}),
                 AxisSpec{"c:valAx", kSecondaryVal, kSecondaryCat, horizontal ? "t" : "r", cross(secondary->kind),
                          !horizontal},
                 data);
    }
  }
  if (chart.data_table) write_data_table(out, *chart.data_table);
  if (chart.plot_area) write_shape(out, *chart.plot_area, picture);
  out.end("c:plotArea");
}

}  // namespace fmt_ooxml::chart
