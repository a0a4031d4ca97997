// Test support: random chart records of every family, for the write-read
// properties. With `poison` set, a float now and then is a NaN or an
// infinity (a chart value then holds one too), as a careless builder would
// leave it.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "codec/json.h"
#include "core_model/chart/axes.h"
#include "core_model/chart/data_ref.h"
#include "core_model/chart/error_bars.h"
#include "core_model/chart/fill.h"
#include "core_model/chart/kind.h"
#include "core_model/chart/labels.h"
#include "core_model/chart/layout.h"
#include "core_model/chart/legend.h"
#include "core_model/chart/line.h"
#include "core_model/chart/series.h"
#include "core_model/chart/text.h"
#include "core_model/chart/trendline.h"

namespace core_model::chart::testing {

// All draws come from one engine, so a record depends on the seed and on each draw made before it.
// Adding or reordering a draw changes the later records of a run. Small builders feed larger ones,
// up to series(), and the maybe_ forms toss a coin first and leave the member absent about half
// the time. Enum values are made by casting below(n), so n must equal the number of enumerators:
// too small leaves some untested, too large makes values the enum doesn't name.
class RandomRecords {
 public:
  explicit RandomRecords(unsigned seed, bool poison = false) : g_(seed), poison_(poison) {}

  bool coin() { return g_() % 2 == 0; }
  // Gives 0 to n - 1. n must not be zero, since the remainder would be undefined.
  std::uint32_t below(std::uint32_t n) { return g_() % n; }
  std::uint32_t any_u32() { return static_cast<std::uint32_t>(g_()); }

  // A float in [lo, hi), whole now and then; with poison, sometimes not finite.
  double number(double lo, double hi) {
    // Without poison the test stops before below(5) and uses no draw. The same seed therefore
    // gives different records with poison on and off, not the same ones with a few floats spoiled.
    if (poison_ && below(5) == 0) {
      constexpr double kBad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                 -std::numeric_limits<double>::infinity()};
      return kBad[below(3)];
    }
    // The standard fixes the engine's numbers but not how this distribution uses them, so the
    // floats for one seed may differ between standard libraries.
    const double d = std::uniform_real_distribution<double>(lo, hi)(g_);
    // Whole values matter because they test how a float without a fraction is written, such as
    // 9.0. Rounding can reach the upper bound: 399.7 drawn from 1 to 400 becomes 400.
    return below(4) == 0 ? std::round(d) : d;
  }
  std::optional<double> maybe_number(double lo, double hi) {
    if (coin()) return std::nullopt;
    return number(lo, hi);
  }

  std::string text() {
    // The pieces include a line feed, a tab, quotes, a backslash and characters of several bytes,
    // which JSON writing has to escape or carry through unchanged. Up to two are joined, so they
    // also meet in the middle of a string.
    static constexpr const char* kPieces[] = {"", "a", "Sales", "12", "line\nfeed", "quote \" back \\", "é€", "\t"};
    return std::string(kPieces[below(8)]) + (coin() ? "" : kPieces[below(8)]);
  }

  Color color() {
    switch (below(3)) {
      case 0:
        return Color::auto_();
      case 1:
        // Each channel covers the full 0 to 255. The order in which the three arguments are drawn
        // is left to the compiler, so another compiler may swap channels for the same seed.
        return Color::rgb(below(256), below(256), below(256));
      default:
        return Color::theme(static_cast<ThemeColorSlot>(below(12)), number(-1, 1));
    }
  }
  std::optional<Color> maybe_color() {
    if (coin()) return std::nullopt;
    return color();
  }

  ChartValue value() {
    switch (below(3)) {
      case 0:
        return ChartValue{ChartValue::Number{number(-1e9, 1e9)}};
      case 1:
        return ChartValue::text(text());
      default:
        return ChartValue::blank();
    }
  }
  std::vector<ChartValue> values() {
    std::vector<ChartValue> out;
    // Zero to five values, so an empty list is among the cases.
    for (std::size_t n = below(6); n > 0; --n) out.push_back(value());
    return out;
  }
  DataRef data_ref() {
    if (coin()) return DataRef::literal(values());
    // The sheet name holds a blank and a doubled quote. The row may be 0, which no cell has, but
    // the formula only has to survive as text. The cache is present two times in three, and an
    // empty cache is a different case from none.
    return DataRef::ref("'Q1 ''24'!$B$" + std::to_string(below(100)), below(3) ? std::optional(values()) : std::nullopt);
  }

  Fill fill() { return coin() ? Fill::none() : Fill::solid(color()); }
  AreaFill area_fill() {
    switch (below(4)) {
      case 0:
        return AreaFill::none();
      case 1:
        return AreaFill::solid(color());
      case 2: {
        AreaFill::Gradient gr;
        // Up to three stops, in no order, with positions from -0.5 to 1.5. Values outside 0 to 1
        // must come back as they were, so a reader that clamps or sorts them would fail.
        for (std::size_t n = below(4); n > 0; --n) gr.stops.push_back({number(-0.5, 1.5), color()});
        gr.angle = number(-400, 400);
        gr.radial = coin();
        return AreaFill{gr};
      }
      default: {
        // Zero to six arbitrary bytes. They aren't a real image; the test asks only that the type
        // and the bytes are kept.
        std::vector<std::uint8_t> bytes(below(7));
        for (auto& b : bytes) b = below(256);
        return AreaFill{AreaFill::Picture{Media(coin() ? "image/png" : "image/jpeg", bytes), coin()}};
      }
    }
  }
  LineFormat line() {
    LineFormat l;
    // Drawn apart from the color, width and dash, so a line may be "none" and still carry them.
    // The round trip must keep such mixed records too.
    l.none = coin();
    l.color = maybe_color();
    // The engine yields 0 to 4294967295, and subtracting 2147483648 shifts that to the signed
    // 32-bit range. The cast to 64 bits comes first, so negative results don't wrap.
    if (coin()) l.width = static_cast<std::int64_t>(g_()) - (std::int64_t{1} << 31);
    if (coin()) l.dash = static_cast<LineDash>(below(11));
    return l;
  }
  ShapeFormat shape() {
    ShapeFormat s;
    if (below(3)) s.fill = area_fill();
    if (below(3)) s.line = line();
    s.shadow = coin();
    return s;
  }

  TextFormat text_format() {
    TextFormat f;
    if (coin()) f.font = text();
    f.size = maybe_number(1, 400);
    // The first coin decides whether the member is set and the second its value. That gives three
    // states, absent, true and false, and an explicit false must not be lost as if it were a
    // default.
    if (coin()) f.bold = coin();
    if (coin()) f.italic = coin();
    f.color = maybe_color();
    // Reinterprets 32 random bits as signed, so negative and very large rotations occur. For
    // example, 4294967295 becomes -1.
    if (coin()) f.rotation = static_cast<std::int32_t>(any_u32());
    return f;
  }
  std::optional<TextFormat> maybe_text_format() {
    if (coin()) return std::nullopt;
    return text_format();
  }
  TextSource text_source() {
    if (coin()) return TextSource::literal(text());
    return TextSource::ref("Sheet1!$A$" + std::to_string(below(9)), coin() ? std::optional(text()) : std::nullopt);
  }
  ManualLayout layout() { return ManualLayout{number(-0.5, 1.5), number(-0.5, 1.5), maybe_number(0, 1), maybe_number(0, 1)}; }
  std::optional<ManualLayout> maybe_layout() {
    if (coin()) return std::nullopt;
    return layout();
  }
  ChartTitle title() {
    ChartTitle t;
    if (below(3)) t.text = text_source();
    t.overlay = coin();
    t.text_format = maybe_text_format();
    t.layout = maybe_layout();
    return t;
  }

  std::optional<LabelPosition> maybe_position() {
    if (coin()) return std::nullopt;
    return static_cast<LabelPosition>(below(9));
  }
  PointLabel point_label() {
    PointLabel p;
    // Two times in three the index is below 10, so one list can hold repeats. The rest span all 32
    // bits and reach values above the signed range.
    p.idx = below(3) ? below(10) : any_u32();
    p.deleted = below(4) == 0;
    p.show_value = coin();
    p.show_percent = coin();
    p.show_category = coin();
    p.show_series = coin();
    p.show_range = coin();
    p.position = maybe_position();
    // The second format contains quotes, so the format string has to be escaped in JSON as well.
    if (coin()) p.number_format = coin() ? "0.00" : "#,##0 \"kg\"";
    p.text_format = maybe_text_format();
    p.layout = maybe_layout();
    return p;
  }
  DataLabels data_labels() {
    DataLabels d;
    d.show_value = coin();
    d.show_percent = coin();
    d.show_category = coin();
    d.show_series = coin();
    d.show_legend_key = coin();
    d.position = maybe_position();
    if (coin()) d.number_format = "General";
    // The range is drawn independently of show_range, so one may be present without the other.
    if (below(3) == 0) d.range = data_ref();
    d.show_range = coin();
    d.leader_lines = coin();
    d.text_format = maybe_text_format();
    // Up to three entries, neither sorted nor made unique, since the record keeps both order and
    // repeats.
    for (std::size_t n = below(4); n > 0; --n) d.points.push_back(point_label());
    return d;
  }

  ChartKind chart_kind() {
    switch (below(8)) {
      case 0:
        return ChartKind{ChartKind::Bar{static_cast<BarDirection>(below(2)), static_cast<Grouping>(below(4))}};
      case 1:
        return ChartKind{ChartKind::Line{static_cast<Grouping>(below(4)), coin()}};
      case 2:
        return ChartKind{ChartKind::Area{static_cast<Grouping>(below(4))}};
      case 3:
        return ChartKind{ChartKind::Pie{}};
      case 4:
        return ChartKind{ChartKind::Doughnut{}};
      case 5:
        return ChartKind{ChartKind::Scatter{static_cast<ScatterStyle>(below(5))}};
      case 6:
        return ChartKind{ChartKind::Combo{}};
      default:
        // Carries a name and raw markup with random text inside, so quotes and line feeds pass
        // through JSON within the markup. The last member is left empty and isn't varied here.
        return ChartKind{ChartKind::Unsupported{text(), "<c:chartSpace>" + text() + "</c:chartSpace>", {}}};
    }
  }

  TrendlineKind trendline_kind() {
    switch (below(6)) {
      case 0:
        return TrendlineKind{TrendlineKind::Linear{}};
      case 1:
        return TrendlineKind{TrendlineKind::Exponential{}};
      case 2:
        return TrendlineKind{TrendlineKind::Logarithmic{}};
      case 3:
        return TrendlineKind{TrendlineKind::Power{}};
      case 4:
        // Covers the whole byte, 0 to 255, far beyond useful orders. The record must hold any
        // value its type allows, whether or not it makes sense for a curve.
        return TrendlineKind{TrendlineKind::Polynomial{static_cast<std::uint8_t>(below(256))}};
      default:
        // Half the periods are below 300 and half are drawn from all 32 bits, so both ordinary and
        // extreme values occur.
        return TrendlineKind{TrendlineKind::MovingAverage{below(2) ? below(300) : any_u32()}};
    }
  }
  Trendline trendline() {
    Trendline t;
    t.kind = trendline_kind();
    if (coin()) t.name = text();
    t.display_equation = coin();
    t.display_r_squared = coin();
    if (coin()) t.line = line();
    return t;
  }

  ErrorAmount error_amount() {
    switch (below(5)) {
      case 0:
        return ErrorAmount{ErrorAmount::Fixed{number(-10, 10)}};
      case 1:
        return ErrorAmount{ErrorAmount::Percentage{number(-100, 100)}};
      case 2:
        return ErrorAmount{ErrorAmount::StdDev{number(0, 3)}};
      case 3:
        return ErrorAmount::std_err();
      default: {
        // Either side may be absent, and in about one case in four both are, which must still read
        // back as a custom amount.
        ErrorAmount::Custom c;
        if (coin()) c.plus = data_ref();
        if (coin()) c.minus = data_ref();
        return ErrorAmount{c};
      }
    }
  }
  ErrorBars error_bars() {
    ErrorBars e;
    e.direction = static_cast<ErrorBarDirection>(below(2));
    e.bar_type = static_cast<ErrorBarType>(below(3));
    e.amount = error_amount();
    e.no_end_cap = coin();
    if (coin()) e.line = line();
    return e;
  }

  Crosses crosses() {
    switch (below(4)) {
      case 0:
        return Crosses::auto_zero();
      case 1:
        return Crosses::min();
      case 2:
        return Crosses::max();
      default:
        return Crosses{Crosses::At{number(-1e6, 1e6)}};
    }
  }
  Axis axis() {
    Axis a;
    if (below(3) == 0) a.title = title();
    // The minimum is drawn up to zero and the maximum from zero, so when both are set and finite
    // they are in order.
    a.min = maybe_number(-1e6, 0);
    a.max = maybe_number(0, 1e6);
    a.major_unit = maybe_number(0, 100);
    a.minor_unit = maybe_number(0, 10);
    // An empty format and an absent one are separate cases, and both have to survive.
    if (coin()) a.number_format = coin() ? "" : "0.0%";
    a.log_base = maybe_number(1, 1000);
    a.reverse = coin();
    a.crosses = crosses();
    a.major_gridlines = coin();
    a.minor_gridlines = coin();
    a.tick_labels = static_cast<TickLabels>(below(4));
    a.deleted = coin();
    a.text_format = maybe_text_format();
    if (coin()) a.line = line();
    if (below(3) == 0) {
      DateAxis d;
      // Leaves the unit out half the time. When all three calls do so, the axis has a date part
      // that sets nothing, which must stay distinct from an axis without one.
      const auto unit = [&]() -> std::optional<TimeUnit> {
        if (coin()) return std::nullopt;
        return static_cast<TimeUnit>(below(3));
      };
      d.base = unit();
      d.major = unit();
      d.minor = unit();
      a.date = d;
    }
    return a;
  }
  Axes axes() {
    Axes a;
    a.cat = axis();
    a.val = axis();
    if (coin()) a.second_val = axis();
    return a;
  }

  // Braces fix the order of the draws from left to right, so the position is drawn before the
  // overlay flag.
  Legend legend() { return Legend{static_cast<LegendPosition>(below(5)), coin()}; }
  DataTable data_table() {
    DataTable t;
    t.horizontal = coin();
    t.vertical = coin();
    t.outline = coin();
    t.keys = coin();
    t.text_format = maybe_text_format();
    return t;
  }
  UpDownBars up_down_bars() {
    UpDownBars b;
    // below(65536) reaches 65535, the largest value the 16-bit member holds, so the cast loses
    // nothing.
    if (coin()) b.gap_width = static_cast<std::uint16_t>(below(65536));
    if (coin()) b.up = shape();
    if (coin()) b.down = shape();
    return b;
  }

  Marker marker() {
    Marker m;
    m.symbol = static_cast<MarkerSymbol>(below(11));
    if (coin()) m.size = static_cast<std::uint8_t>(below(256));
    if (coin()) m.fill = fill();
    if (coin()) m.line = line();
    return m;
  }
  DataPoint data_point() {
    DataPoint p;
    p.idx = below(3) ? below(50) : any_u32();
    if (coin()) p.fill = fill();
    if (coin()) p.line = line();
    if (coin()) p.marker = marker();
    return p;
  }
  Series series() {
    Series s;
    if (coin()) s.name = text_source();
    // The values are the one reference a series gets unconditionally. Most other members are drawn
    // as optional, so sparse and full series both appear.
    s.values = data_ref();
    if (coin()) s.categories = data_ref();
    if (below(3) == 0) s.kind = chart_kind();
    s.axis = static_cast<AxisGroup>(below(2));
    if (coin()) s.fill = fill();
    if (coin()) s.line = line();
    if (coin()) s.marker = marker();
    for (std::size_t n = below(4); n > 0; --n) s.data_points.push_back(data_point());
    if (below(3) == 0) s.data_labels = data_labels();
    if (below(3) == 0) s.trendline = trendline();
    if (coin()) s.smooth = coin();
    // Zero to two sets of error bars, with nothing to stop both having the same direction.
    for (std::size_t n = below(3); n > 0; --n) s.error_bars.push_back(error_bars());
    return s;
  }

 private:
  std::mt19937 g_;
  bool poison_ = false;
};

// Written, read back from text and from a buffered value, equal to the
// record, and rewritten byte for byte.
template <class T>
void expect_round_trip(const T& record) {
  // The ASSERT checks stop the function before a failed result is dereferenced. They return
  // without a value, which is why this function must return void.
  auto text = codec::json::write(record);
  ASSERT_TRUE(text);
  auto back = codec::json::read<T>(*text);
  ASSERT_TRUE(back) << *text << ": " << back.error().text();
  // Equality can't hold for a record containing a NaN, so poisoned records have to be repaired
  // before they come here.
  EXPECT_EQ(*back, record) << *text;
  // The second path parses to a tree first and reads the record from that, which exercises the
  // buffered reader apart from the text reader.
  auto tree = codec::json::parse(*text);
  ASSERT_TRUE(tree);
  auto buffered = codec::json::read_value<T>(*tree);
  ASSERT_TRUE(buffered) << *text;
  EXPECT_EQ(*buffered, record) << *text;
  // Writing the record that was read back can catch what equality lets pass. number() may round
  // -0.3 to minus zero, which compares equal to zero, so only the text could show a lost sign.
  auto again = codec::json::write(*back);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *text);
}

}  // namespace core_model::chart::testing
