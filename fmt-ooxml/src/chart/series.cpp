// Series of chart parts.
#include "chart/series.h"

#include "chart/labels.h"
#include "chart/shape.h"
#include "chart/text.h"
#include "engine_formula/value/text.h"

namespace fmt_ooxml::chart {

namespace {

using Kind = cm::ChartKind;

bool is_scatter(const Kind& k) { return std::holds_alternative<Kind::Scatter>(k.value); }
bool is_pie_like(const Kind& k) {
  return std::holds_alternative<Kind::Pie>(k.value) || std::holds_alternative<Kind::Doughnut>(k.value);
}

// An absolute whole-number test: "0", "+0" and "00" count as zero, while a lacking "val" or "0.0"
// does not, and the caller then keeps a note of the explosion.
bool is_zero_explosion(const xml::El& e) {
  auto v = e.val();
  if (!v) return false;
  auto n = parse_u64(*v);
  return n && *n == 0;
}

// Without "spPr" the result is a default SimpleShape, so callers can move its fill and line out
// without a test.
SimpleShape sp_of(const xml::El& parent) {
  const xml::El* sp = parent.child("spPr");
  return sp ? read_sp(*sp) : SimpleShape{};
}

// Appends one formatted point to the series. A point whose "idx" does not read as a 32-bit number
// is dropped without a note, since there is no position to attach its format to. Two points with
// the same index are both kept, in document order.
void read_point(const xml::El& d_pt, cm::Series& s, ReaderNotes& notes) {
  auto idx = u32_val(d_pt.child("idx"));
  if (!idx) return;
  cm::DataPoint p;
  p.idx = *idx;
  SimpleShape sp = sp_of(d_pt);
  p.fill = std::move(sp.fill);
  p.line = std::move(sp.line);
  if (const xml::El* m = d_pt.child("marker")) p.marker = read_marker(*m);
  for (const xml::El* c : d_pt.elements()) {
    const std::string& n = c->name;
    // These names pass without a note. "bubble3D" is not stored; write_series puts a fixed 0 there
    // for pie and doughnut points.
    if (n == "idx" || n == "spPr" || n == "marker" || n == "bubble3D") continue;
    if (n == "explosion" && is_zero_explosion(*c)) continue;
    notes.element(n);
  }
  s.data_points.push_back(std::move(p));
}

// The type decides which amount is built. An unknown or absent type leaves the series unchanged
// apart from the note "errBars", as does a third set of bars on the same series.
void read_error_bars(const xml::El& e, cm::Series& s, ReaderNotes& notes) {
  auto type = child_val(e, "errValType");
  // An absent or unreadable "val" counts as 1. It is a lambda so that the child is looked up just
  // for the three types that carry one number.
  const auto value = [&] { return number_val(e.child("val")).value_or(1.0); };
  cm::ErrorAmount amount;
  if (type == "fixedVal") {
    amount = cm::ErrorAmount::fixed(value());
  } else if (type == "percentage") {
    amount = cm::ErrorAmount::percentage(value());
  } else if (type == "stdDev") {
    amount = cm::ErrorAmount::std_dev(value());
  } else if (type == "stdErr") {
    amount = cm::ErrorAmount::std_err();
  } else if (type == "cust") {
    cm::ErrorAmount::Custom custom;
    if (const xml::El* plus = e.child("plus")) custom.plus = read_data(*plus, notes);
    if (const xml::El* minus = e.child("minus")) custom.minus = read_data(*minus, notes);
    amount = cm::ErrorAmount{std::move(custom)};
  } else {
    notes.add("errBars");
    return;
  }
  cm::ErrorBars bars;
  bars.amount = std::move(amount);
  // Any direction but "x", including an absent one, reads as Y. That matches write_series, which
  // leaves the direction out for groups other than scatter and writes a Y bar there.
  bars.direction = child_val(e, "errDir") == "x" ? cm::ErrorBarDirection::X : cm::ErrorBarDirection::Y;
  auto bar_type = child_val(e, "errBarType");
  bars.bar_type = bar_type == "plus" ? cm::ErrorBarType::Plus
                  : bar_type == "minus" ? cm::ErrorBarType::Minus
                                        : cm::ErrorBarType::Both;
  bars.no_end_cap = flag(e.child("noEndCap"));
  bars.line = sp_of(e).line;
  // Two is also the most that write_series writes for a scatter series.
  if (s.error_bars.size() >= 2) {
    notes.add("errBars");
    return;
  }
  s.error_bars.push_back(std::move(bars));
}

// Keeps the first trendline of a known type; each later one leaves just the note "trendline". The
// kind is settled before the other children are looked at, so a trendline of unknown type adds no
// notes for them.
void read_trendline(const xml::El& e, cm::Series& s, ReaderNotes& notes) {
  if (s.trendline) {
    notes.add("trendline");
    return;
  }
  auto type = child_val(e, "trendlineType");
  cm::TrendlineKind kind;
  if (type == "linear") {
    kind.value = cm::TrendlineKind::Linear{};
  } else if (type == "exp") {
    kind.value = cm::TrendlineKind::Exponential{};
  } else if (type == "log") {
    kind.value = cm::TrendlineKind::Logarithmic{};
  } else if (type == "power") {
    kind.value = cm::TrendlineKind::Power{};
  } else if (type == "poly") {
    auto order = number_val(e.child("order"));
    // Clamping comes before the narrowing cast, so no number can overflow the small integer: 9
    // gives 6, 3.7 gives 3, and -1 or an unreadable order gives 2.
    kind.value = cm::TrendlineKind::Polynomial{static_cast<std::uint8_t>(order ? clamp_trunc(*order, 2, 6) : 2)};
  } else if (type == "movingAvg") {
    auto period = number_val(e.child("period"));
    // Same scheme with a wider range: a period of 300 becomes 255, and an absent one becomes 2.
    kind.value =
        cm::TrendlineKind::MovingAverage{static_cast<std::uint32_t>(period ? clamp_trunc(*period, 2, 255) : 2)};
  } else {
    return;  // passed over, so a later trendline can still be taken
  }
  cm::Trendline t;
  t.kind = std::move(kind);
  for (const xml::El* c : e.elements()) {
    const std::string& n = c->name;
    if (n == "name" || n == "spPr" || n == "order" || n == "period" || n == "dispEq" || n == "dispRSqr" ||
        n == "trendlineType")
      continue;
    notes.element(n);
  }
  if (const xml::El* name = e.child("name")) t.name = name->text();
  t.display_equation = flag(e.child("dispEq"));
  t.display_r_squared = flag(e.child("dispRSqr"));
  t.line = sp_of(e).line;
  s.trendline = std::move(t);
}

// Reads the cell range that supplies label texts. Nothing changes unless both the range and its
// formula are there; the cache is optional.
void read_label_range(const xml::El& ext_lst, cm::Series& s, ReaderNotes& notes) {
  const xml::El* range = ext_lst.find("datalabelsRange");
  if (!range) return;
  const xml::El* f = range->child("f");
  if (!f) return;
  std::optional<cm::ChartValues> cache;
  if (const xml::El* c = range->child("dlblRangeCache")) cache = cache_values(*c, CacheMode::Texts, notes);
  auto ref = cm::DataRef::ref(std::string(engine_formula::value::trim_unicode(f->text())), std::move(cache));
  // A series may have a label range without "dLbls", so the labels are created here if need be.
  // When they exist, their other settings stay as read.
  if (!s.data_labels) s.data_labels = cm::DataLabels{};
  s.data_labels->range = std::move(ref);
}

// The children read_series looks up by name, so that its loop does not note them as dropped. The
// value and category names of both layouts are listed, so a "val" inside a scatter series also
// passes without a note.
bool is_series_child(std::string_view n) {
  static constexpr std::string_view kNames[] = {"tx",     "spPr", "marker", "dLbls", "smooth",
                                                "val",    "cat",  "xVal",   "yVal"};
  for (std::string_view k : kNames)
    if (k == n) return true;
  return false;
}

// Markers on for the group, or none when the group has none at all.
std::optional<bool> markers_of(const Kind& k) {
  if (const auto* line = std::get_if<Kind::Line>(&k.value)) return line->markers;
  if (const auto* sc = std::get_if<Kind::Scatter>(&k.value)) {
    return sc->style == cm::ScatterStyle::Marker || sc->style == cm::ScatterStyle::LineMarker ||
           sc->style == cm::ScatterStyle::SmoothMarker;
  }
  return std::nullopt;
}

const char* bit(bool b) { return b ? "1" : "0"; }


// A literal name is written directly as "c:v"; a reference is written as its formula plus a cache
// when a text for it is known.
void write_name(xml::XmlOut& out, const cm::TextSource& name, const ChartData* data) {
  out.start("c:tx");
  if (const auto* lit = std::get_if<cm::TextSource::Literal>(&name.value)) {
    out.text_el("c:v", {}, lit->text);
  } else {
    const auto& ref = std::get<cm::TextSource::Ref>(name.value);
    std::optional<std::string> cache;
    // Values resolved from the data win over the stored cache. They become one text, joined by
    // spaces with empty cells skipped: "Q1", "", "Sales" gives "Q1 Sales". That is why the cache
    // below has a single point at index 0.
    if (auto resolved = data ? data->resolve_shared(ref.formula) : nullptr) {
      std::string joined;
      for (const auto& [value, text] : resolved->values) {
        if (text.empty()) continue;
        if (!joined.empty()) joined += ' ';
        joined += text;
      }
      cache = std::move(joined);
    } else {
      cache = ref.cache;
    }
    out.start("c:strRef");
    out.text_el("c:f", {}, ref.formula);
    if (cache) {
      out.start("c:strCache");
      out.empty("c:ptCount", {{"val", "1"}});
      out.start("c:pt", {{"idx", "0"}});
      out.text_el("c:v", {}, *cache);
      out.end("c:pt");
      out.end("c:strCache");
    }
    out.end("c:strRef");
  }
  out.end("c:tx");
}

// Chosen by the position of the alternative in the variant, so reordering the alternatives of
// TrendlineKind would change the written types without a compile error.
std::string_view trendline_name(const cm::TrendlineKind& k) {
  switch (k.value.index()) {
    case 0: return "linear";
    case 1: return "exp";
    case 2: return "log";
    case 3: return "power";
    case 4: return "poly";
    default: return "movingAvg";
  }
}

// The children follow the sequence the chart schema fixes: name, shape, type, order or period,
// then the two display flags.
void write_trendline(xml::XmlOut& out, const cm::Trendline& t) {
  out.start("c:trendline");
  if (t.name) out.text_el("c:name", {}, *t.name);
  if (t.line) {
    out.start("c:spPr");
    write_line(out, *t.line);
    out.end("c:spPr");
  }
  out.empty("c:trendlineType", {{"val", trendline_name(t.kind)}});
  if (const auto* p = std::get_if<cm::TrendlineKind::Polynomial>(&t.kind.value)) {
    // The same range as in read_trendline, applied again because a model value may lie outside it:
    // an order of 0 is written as 2.
    out.empty("c:order", {{"val", std::to_string(std::clamp<int>(p->order, 2, 6))}});
  } else if (const auto* m = std::get_if<cm::TrendlineKind::MovingAverage>(&t.kind.value)) {
    out.empty("c:period", {{"val", std::to_string(std::clamp<std::uint32_t>(m->period, 2, 255))}});
  }
  out.empty("c:dispRSqr", {{"val", bit(t.display_r_squared)}});
  out.empty("c:dispEq", {{"val", bit(t.display_equation)}});
  out.end("c:trendline");
}

// `with_direction` is true for scatter series, which can have bars along both axes; elsewhere the
// direction is left out.
void write_error_bars(xml::XmlOut& out, const cm::ErrorBars& e, bool with_direction, const ChartData* data) {
  out.start("c:errBars");
  if (with_direction) out.empty("c:errDir", {{"val", e.direction == cm::ErrorBarDirection::X ? "x" : "y"}});
  out.empty("c:errBarType", {{"val", cm::error_bar_type::kNames[static_cast<std::size_t>(e.bar_type)]}});
  // Indexed by the variant position of the amount, so this order must match the alternatives of
  // ErrorAmount.
  static constexpr std::string_view kTypes[] = {"fixedVal", "percentage", "stdDev", "stdErr", "cust"};
  out.empty("c:errValType", {{"val", kTypes[e.amount.value.index()]}});
  out.empty("c:noEndCap", {{"val", bit(e.no_end_cap)}});
  // Custom amounts write whichever of their two sides exist, a standard error has no amount to
  // write, and the remaining types write one number.
  std::visit(
      [&](const auto& a) {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, cm::ErrorAmount::Custom>) {
          if (a.plus) {
            out.start("c:plus");
            write_data(out, *a.plus, data, true);
            out.end("c:plus");
          }
          if (a.minus) {
            out.start("c:minus");
            write_data(out, *a.minus, data, true);
            out.end("c:minus");
          }
        } else if constexpr (!std::is_same_v<A, cm::ErrorAmount::StdErr>) {
          out.empty("c:val", {{"val", number_text(a.value)}});
        }
      },
      e.amount.value);
  if (e.line) {
    out.start("c:spPr");
    write_line(out, *e.line);
    out.end("c:spPr");
  }
  out.end("c:errBars");
}

// Writes the label range as a series extension. Resolved data wins over the stored cache, and with
// neither the formula stands alone.
void write_label_range(xml::XmlOut& out, const cm::DataRef::Ref& range, const ChartData* data) {
  std::shared_ptr<const RefData> resolved = data ? data->resolve_shared(range.formula) : nullptr;
  out.start("c:extLst");
  // The "c15" prefix is declared on this element and is in scope for everything inside it.
  out.start("c:ext", {{"uri", kLabelRangeUri}, {"xmlns:c15", kC15Namespace}});
  out.start("c15:datalabelsRange");
  out.text_el("c15:f", {}, range.formula);
  if (resolved || range.cache) {
    // Points with an empty text are left out, so a cache is written from
    // the values it holds.
    auto point = [&](std::size_t k, const std::string& t) {
      if (t.empty()) return;
      out.start("c:pt", {{"idx", std::to_string(k)}});
      out.text_el("c:v", {}, t);
      out.end("c:pt");
    };
    out.start("c15:dlblRangeCache");
    if (resolved) {
      // The count includes the empty texts that are skipped, and the points keep their own
      // indices: "a", "", "c" gives a count of 3 with points 0 and 2.
      out.empty("c:ptCount", {{"val", std::to_string(resolved->values.size())}});
      for (std::size_t k = 0; k < resolved->values.size(); ++k) point(k, resolved->values[k].second);
    } else {
      out.empty("c:ptCount", {{"val", std::to_string(range.cache->size())}});
      for (const cm::ChartValues::Point& p : range.cache->points()) {
        const cm::ChartValue& v = p.value;
        // A value that is neither number nor text turns into an empty string, which `point` then
        // skips.
        point(p.index, v.as_number() ? number_text(*v.as_number()) : v.as_text() ? *v.as_text() : std::string());
      }
    }
    out.end("c15:dlblRangeCache");
  }
  out.end("c15:datalabelsRange");
  out.end("c:ext");
  out.end("c:extLst");
}

}  // namespace

// Reads one "c:ser". The group's kind selects the value and category names: "yVal" and "xVal" for
// scatter, "val" and "cat" otherwise.
cm::Series read_series(const xml::El& ser, const cm::ChartKind& group, ReaderNotes& notes) {
  const bool scatter = is_scatter(group);
  cm::Series s;
  // Starts as an empty literal, so a series without readable values still has a data reference to
  // write.
  s.values = cm::DataRef::literal({});
  if (const xml::El* v = ser.child(scatter ? "yVal" : "val")) {
    if (auto d = read_data(*v, notes)) s.values = std::move(*d);
  }
  if (const xml::El* c = ser.child(scatter ? "xVal" : "cat")) s.categories = read_data(*c, notes);
  if (const xml::El* tx = ser.child("tx")) s.name = read_series_text(*tx);
  SimpleShape sp = sp_of(ser);
  s.fill = std::move(sp.fill);
  s.line = std::move(sp.line);
  if (const xml::El* m = ser.child("marker")) s.marker = read_marker(*m);
  // Must come before the loop below: read_label_range adds its range to these labels, and
  // assigning them later would wipe it out.
  if (const xml::El* d = ser.child("dLbls")) s.data_labels = read_labels(*d, notes);
  if (const xml::El* smooth = ser.child("smooth")) {
    const bool on = flag(smooth);
    // An explicit off is kept for scatter alone, because a smooth scatter style makes an unset
    // series smooth on writing. For a line series unset and off are both written as 0.
    if (on || scatter) s.smooth = on;
  }
  for (const xml::El* c : ser.elements()) {
    const std::string& n = c->name;
    if (n == "dPt") {
      read_point(*c, s, notes);
    } else if (n == "errBars") {
      read_error_bars(*c, s, notes);
    } else if (n == "trendline") {
      read_trendline(*c, s, notes);
    } else if (n == "extLst") {
      read_label_range(*c, s, notes);
    } else if (n == "explosion") {
      if (!is_zero_explosion(*c)) notes.add("explosion");
    } else if (!is_series_child(n)) {
      notes.element(n);
    }
  }
  return s;
}

// Writes a "c:ser" for each index of the group, with children in schema order. The indices point
// into the whole chart's series, and each must be below its size.
void write_series(xml::XmlOut& out, std::span<const cm::Series> series,
                  const std::optional<cm::DataRef>& shared_categories, const SeriesGroup& group, const ChartData* data) {
  const Kind& kind = group.kind;
  const bool scatter = is_scatter(kind);
  const bool pie = is_pie_like(kind);
  const bool bar = std::holds_alternative<Kind::Bar>(kind.value);
  const bool line_group = std::holds_alternative<Kind::Line>(kind.value);
  const std::optional<bool> markers = markers_of(kind);
  const auto* scatter_kind = std::get_if<Kind::Scatter>(&kind.value);
  for (const std::size_t i : group.indices) {
    const cm::Series& s = series[i];
    // The position in the chart, not in the group, serves as both "idx" and "order", so a group
    // holding series 0 and 2 writes 0 and 2, and distinct series get distinct numbers across
    // groups.
    const std::string pos = std::to_string(i);
    out.start("c:ser");
    out.empty("c:idx", {{"val", pos}});
    out.empty("c:order", {{"val", pos}});
    if (s.name) write_name(out, *s.name, data);
    // A copy, because the marker-only scatter style fills in a line format when the series has
    // none; the model stays unchanged and a line set on the series wins.
    std::optional<cm::LineFormat> line = s.line;
    if (scatter_kind && scatter_kind->style == cm::ScatterStyle::Marker && !line) {
      line = cm::LineFormat{true, std::nullopt, std::nullopt, std::nullopt};
    }
    write_sp(out, s.fill, line);
    if (bar) out.empty("c:invertIfNegative", {{"val", "0"}});
    if (markers) {
      if (s.marker) {
        write_marker(out, *s.marker);
      } else if (!*markers) {
        out.start("c:marker");
        out.empty("c:symbol", {{"val", "none"}});
        out.end("c:marker");
      }
    }
    for (const cm::DataPoint& p : s.data_points) {
      out.start("c:dPt");
      out.empty("c:idx", {{"val", std::to_string(p.idx)}});
      if (bar) out.empty("c:invertIfNegative", {{"val", "0"}});
      if (markers && p.marker) write_marker(out, *p.marker);
      if (pie) out.empty("c:bubble3D", {{"val", "0"}});
      write_sp(out, p.fill, p.line);
      out.end("c:dPt");
    }
    if (s.data_labels) write_labels(out, *s.data_labels);
    // Pie and doughnut series have no trendline or error bars in the schema, so any the model
    // holds are left out.
    if (!pie) {
      if (s.trendline) write_trendline(out, *s.trendline);
      if (scatter) {
        for (std::size_t k = 0; k < s.error_bars.size() && k < 2; ++k) write_error_bars(out, s.error_bars[k], true, data);
      } else {
        // Other groups take one set of bars without a direction, so the first Y bar is written and
        // X bars are skipped: X, Y, Y gives just the first Y.
        for (const cm::ErrorBars& e : s.error_bars) {
          if (e.direction != cm::ErrorBarDirection::Y) continue;
          write_error_bars(out, e, false, data);
          break;
        }
      }
    }
    // The series' own categories win over the chart's shared ones. With neither, the element is
    // left out.
    const std::optional<cm::DataRef>& cats = s.categories ? s.categories : shared_categories;
    if (cats) {
      const char* name = scatter ? "c:xVal" : "c:cat";
      out.start(name);
      write_data(out, *cats, data, false);
      out.end(name);
    }
    const char* values = scatter ? "c:yVal" : "c:val";
    out.start(values);
    write_data(out, s.values, data, true);
    out.end(values);
    if (line_group) {
      out.empty("c:smooth", {{"val", bit(s.smooth.value_or(false))}});
    } else if (scatter_kind) {
      using St = cm::ScatterStyle;
      bool smooth = false;
      // The style supplies the default and the series may override it, except that the marker-only
      // style writes 0 whatever the series says. Unset gives 0 for the straight-line styles and 1
      // for the smooth ones.
      switch (scatter_kind->style) {
        case St::Marker: smooth = false; break;
        case St::LineMarker:
        case St::Line: smooth = s.smooth.value_or(false); break;
        case St::SmoothMarker:
        case St::Smooth: smooth = s.smooth.value_or(true); break;
      }
      out.empty("c:smooth", {{"val", bit(smooth)}});
    }
    // The extension list has to be the last child of the series. A range held as something other
    // than a reference has no formula and is not written.
    if (s.data_labels && s.data_labels->range) {
      if (const cm::DataRef::Ref* r = s.data_labels->range->as_ref()) write_label_range(out, *r, data);
    }
    out.end("c:ser");
  }
}

}  // namespace fmt_ooxml::chart
