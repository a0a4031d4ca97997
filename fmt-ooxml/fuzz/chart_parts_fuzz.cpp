// Fuzz target of the chart-part readers: any bytes that parse into an
// element tree are handed, element by element, to every reader (colours,
// fills, shapes, data, caches, titles, text formats, layouts, labels,
// markers, series of each group kind, axes), and what they read is written
// back; the bytes are also read as a whole chart part (kept as text with its
// links when its plot type is not supported) and written back, and what is
// written must read again. Nothing may crash, no cache may outgrow the
// budget, and the sanitizers must stay silent.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "chart/axis.h"
#include "chart/data.h"
#include "chart/labels.h"
#include "chart/series.h"
#include "chart/shape.h"
#include "chart/text.h"
#include "fmt_ooxml/chart.h"
#include "fmt_ooxml/xml.h"

namespace {

namespace chart = fmt_ooxml::chart;
namespace cm = core_model::chart;
namespace xml = fmt_ooxml::xml;

void check(bool ok) {
  if (!ok) std::abort();
}

// Every element of the tree, pre-order, at most `limit` of them.
std::vector<const xml::El*> elements_of(const xml::El& root, std::size_t limit) {
  std::vector<const xml::El*> out;
  std::vector<const xml::El*> work{&root};
  while (!work.empty() && out.size() < limit) {
    const xml::El* e = work.back();
    work.pop_back();
    out.push_back(e);
    for (auto it = e->children.rbegin(); it != e->children.rend(); ++it) {
      if (const xml::El* c = it->element()) work.push_back(c);
    }
  }
  return out;
}

// Answers every reference with a few cells, so the writers take both paths.
class SomeCells : public chart::ChartData {
 public:
  std::optional<chart::RefData> resolve(std::string_view formula) const override {
    if (formula.empty() || formula.size() % 2) return std::nullopt;
    return chart::RefData{{{cm::ChartValue::number(1.5), "1.5"}, {cm::ChartValue::text("t"), "t"}}, "0.0"};
  }
};

void read_one(const xml::El& e, chart::ReaderNotes& notes, const SomeCells& cells) {
  xml::XmlOut out;
  if (auto c = chart::read_color(e)) chart::write_color(out, *c);
  (void)chart::color_of(e);
  auto sp = chart::read_sp(e);
  chart::write_sp(out, sp.fill, sp.line);
  std::vector<chart::PendingPicture> pending;
  auto shape = chart::read_shape(e, chart::PictureSlot::PlotArea, pending);
  chart::write_shape(out, shape, "rId1");
  std::optional<cm::ShapeFormat> area = shape;
  std::optional<cm::ShapeFormat> none;
  chart::resolve_picture_fills(none, area, pending, [](std::string_view) { return std::nullopt; });

  const std::size_t before = notes.budget().remaining();
  auto values = chart::cache_values(e, chart::CacheMode::Numbers, notes);
  check(values.size() <= before && values.size() <= chart::kMaxCacheLength);
  if (auto d = chart::read_data(e, notes)) {
    chart::write_data(out, *d, &cells, false);
    chart::write_data(out, *d, nullptr, true);
  }
  (void)chart::points(e);

  auto title = chart::read_title(e, notes);
  chart::write_title(out, title, true, &cells);
  (void)chart::rich_text(e);
  (void)chart::read_series_text(e);
  if (auto f = chart::read_text_format(e)) chart::write_text_format(out, *f, false);
  auto layout = chart::read_layout(e);
  chart::write_layout(out, layout, true);

  chart::write_labels(out, chart::read_labels(e, notes));
  chart::write_marker(out, chart::read_marker(e));

  static const cm::ChartKind kKinds[] = {
      cm::ChartKind::clustered_columns(),
      cm::ChartKind{cm::ChartKind::Line{cm::Grouping::Standard, false}},
      cm::ChartKind{cm::ChartKind::Pie{}},
      cm::ChartKind{cm::ChartKind::Scatter{cm::ScatterStyle::Marker}},
  };
  for (const cm::ChartKind& k : kKinds) {
    cm::Series s = chart::read_series(e, k, notes);
    check(s.error_bars.size() <= 2);
    const std::size_t idx[] = {0};
    chart::write_series(out, std::span(&s, 1), std::nullopt, chart::SeriesGroup{k, idx}, &cells);
  }
  auto axis = chart::read_axis(e, notes);
  chart::write_axis(out, axis, chart::AxisSpec{"c:valAx", "1", "2", "l", std::nullopt, true}, &cells);
  // What is written is well-formed XML.
  std::string bytes = std::move(out).finish();
  bytes.insert(bytes.find('\n') + 1, "<r>");
  bytes += "</r>";
  check(xml::parse(bytes, "/out.xml").has_value());
}

// The links of the part: two internal targets (one with relationships of
// its own), an external one and one that is missing.
fmt_ooxml::Relationships some_relationships() {
  fmt_ooxml::Relationships rels;
  rels.add({"rId1", "image", "../media/image1.png", false});
  rels.add({"rId2", "style", "style1.xml", false});
  rels.add({"rId3", "hyperlink", "https://example.com/", true});
  rels.add({"rId4", "image", "../media/gone.png", false});
  return rels;
}

void read_whole(std::string_view bytes, const SomeCells& cells) {
  static const fmt_ooxml::Relationships rels = some_relationships();
  chart::ChartLinks links;
  links.relationships = &rels;
  links.target = [](const fmt_ooxml::Relationship& r) -> std::optional<chart::LinkedPart> {
    if (r.id == "rId1") return chart::LinkedPart{core_model::Media("image/png", {1, 2}), false};
    if (r.id == "rId2") return chart::LinkedPart{core_model::Media("application/xml", {'<'}), true};
    return std::nullopt;
  };
  chart::CacheBudget budget(1 << 16);
  auto r = chart::read_chart_part(bytes, "/fuzz.xml", links, budget);
  if (!r || !r->chart) return;
  const std::vector<chart::PicturePair> pairs = {{false, "rIdA"}, {true, "rIdP"}};
  const std::string written = chart::write_chart_full(*r->chart, &cells, pairs);
  if (std::holds_alternative<cm::ChartKind::Unsupported>(r->chart->kind.value)) return;
  auto again = chart::read_chart_part(written, "/written.xml");
  check(again.has_value() && again->chart.has_value());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto root = xml::parse(bytes, "/fuzz.xml");
  if (!root) return 0;
  read_whole(bytes, SomeCells());
  // A small budget, so that running out of it is exercised too.
  chart::CacheBudget budget(1 << 16);
  chart::ReaderNotes notes(budget);
  const SomeCells cells;
  for (const xml::El* e : elements_of(*root, 512)) read_one(*e, notes, cells);
  (void)notes.report();
  return 0;
}
