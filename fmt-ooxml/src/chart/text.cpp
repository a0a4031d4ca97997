// Titles, text formats, rich text and manual layouts of chart parts.
#include "chart/text.h"

#include <algorithm>
#include <cmath>

#include "chart/shape.h"
#include "engine_formula/value/text.h"

namespace fmt_ooxml::chart {

namespace {

// Reads and writes the text side of chart parts: titles, character formats, rich text and manual
// layouts. read_title and write_title tie the rest together: a literal title carries its format
// inside its rich text, while a referenced or automatic one carries it in a separate txPr.
// Character properties go through read_rpr and write_rpr, and rotation is handled apart from them
// on the body element. Layouts hold right and bottom edges in the model, so read_layout converts
// sizes to edges and write_layout writes them in edge mode.
std::string trimmed(std::string_view s) { return std::string(engine_formula::value::trim_unicode(s)); }

// A format that is present but empty counts as unset, so it causes no extra output.
bool is_set(const std::optional<cm::TextFormat>& f) { return f && !f->is_empty(); }

// A fraction of the chart for a layout, clamped to [0, 1] as the reader
// clamps it, in the shortest text that reads back to the same number: a
// layout read from a file and written again is the one that was read.
std::string layout_text(double v) {
  // Infinity also becomes 0, not 1, and NaN has to be caught here because clamp would return it
  // unchanged.
  const double c = std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0;
  return number_text(c);
}

// Live data wins over the stored cache, which is used when `data` is null or the formula resolves
// to nothing. With neither, only the formula is written. The cache goes out as a single point, so
// one that read_series_text joined from "North" and "East" comes back as "North East".
void write_text_ref(xml::XmlOut& out, const cm::TextSource::Ref& ref, const ChartData* data) {
  std::optional<std::string> cache;
  auto resolved = data ? data->resolve_shared(ref.formula) : nullptr;
  if (resolved && !resolved->values.empty()) {
    cache = resolved->values.front().second;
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

}  // namespace

// Sets only what it finds and leaves the other fields alone, so calls can be layered with the
// later one winning.
void read_rpr(const xml::El& rpr, cm::TextFormat& format) {
  if (auto sz = rpr.attr("sz")) {
    // Sizes are in hundredths of a point: 1050 becomes 10.5. Zero and negative sizes are ignored.
    if (auto n = xml::parse_i64(*sz); n && *n > 0) format.size = static_cast<double>(*n) / 100.0;
  }
  if (auto b = rpr.attr("b")) {
    if (auto v = xml::parse_bool(*b)) format.bold = *v;
  }
  if (auto i = rpr.attr("i")) {
    if (auto v = xml::parse_bool(*i)) format.italic = *v;
  }
  if (const xml::El* fill = rpr.child("solidFill")) {
    if (auto c = read_color(*fill)) format.color = *c;
  }
  if (const xml::El* latin = rpr.child("latin")) {
    // A typeface starting with '+' refers to a theme font, not a font name, so it is passed over
    // and an earlier font stays.
    if (auto face = latin->attr("typeface"); face && !face->empty() && face->front() != '+') {
      format.font = std::string(*face);
    }
  }
}

// Also takes a rich element, which has the same body and paragraph children. Only the first
// paragraph and its first run are looked at.
std::optional<cm::TextFormat> read_text_format(const xml::El& tx_pr) {
  cm::TextFormat f;
  if (const xml::El* body = tx_pr.child("bodyPr")) {
    if (auto rot = body->attr("rot")) {
      // 60000 units make a degree, so the limits are -90 and 90, and -2700000 gives -45. Zero
      // counts as no rotation, and a value out of range is dropped, not clamped.
      if (auto n = xml::parse_i64(*rot); n && *n != 0 && *n >= -5'400'000 && *n <= 5'400'000) {
        f.rotation = static_cast<std::int32_t>(std::round(static_cast<double>(*n) / 60000.0));
      }
    }
  }
  if (const xml::El* p = tx_pr.child("p")) {
    if (const xml::El* ppr = p->child("pPr")) {
      // Paragraph defaults must be read before the run: with defaults of 12 points bold and a run
      // of 14 points, the result is 14 points bold.
      if (const xml::El* def = ppr->child("defRPr")) read_rpr(*def, f);
    }
    if (const xml::El* r = p->child("r")) {
      if (const xml::El* rpr = r->child("rPr")) read_rpr(*rpr, f);
    }
  }
  if (f.is_empty()) return std::nullopt;
  return f;
}

// `leading` attributes come before the format's own. Bold and italic have three states: an
// explicit false is written as "0", while unset writes nothing and leaves the setting to be
// inherited.
void write_rpr(xml::XmlOut& out, std::string_view name, const cm::TextFormat& format,
               std::span<const xml::Attr> leading) {
  std::vector<xml::Attr> attrs(leading.begin(), leading.end());
  std::string sz;
  if (format.size && std::isfinite(*format.size)) {
    // Limits the size to between 1 and 4000 points; 10.5 is written as 1050.
    sz = std::to_string(clamp_round(*format.size * 100.0, 100, 400000));
    attrs.push_back({"sz", sz});
  }
  if (format.bold) attrs.push_back({"b", *format.bold ? "1" : "0"});
  if (format.italic) attrs.push_back({"i", *format.italic ? "1" : "0"});
  if (!format.color && !format.font) {
    out.empty(name, attrs);
    return;
  }
  out.start(name, attrs);
  // The schema wants the fill before the latin font.
  if (format.color) {
    out.start("a:solidFill");
    write_color(out, *format.color);
    out.end("a:solidFill");
  }
  if (format.font) out.empty("a:latin", {{"typeface", *format.font}});
  out.end(name);
}

// A set rotation takes precedence over `vertical`, which only supplies the default of -90 degrees.
// An explicit 0 therefore keeps a vertical title level.
void body_pr(xml::XmlOut& out, std::optional<std::int32_t> rotation, bool vertical) {
  if (!rotation && !vertical) {
    out.empty("a:bodyPr");
    return;
  }
  const std::string rot = rotation ? std::to_string(std::clamp(*rotation, -90, 90) * 60000) : "-5400000";
  out.empty("a:bodyPr", {{"rot", rot}, {"vert", "horz"}});
}

void write_text_format(xml::XmlOut& out, const cm::TextFormat& format, bool vertical) {
  out.start("c:txPr");
  body_pr(out, format.rotation, vertical);
  out.empty("a:lstStyle");
  out.start("a:p");
  out.start("a:pPr");
  // There are no runs here, so the paragraph defaults carry the whole format.
  write_rpr(out, "a:defRPr", format);
  out.end("a:pPr");
  out.empty("a:endParaRPr", {{"lang", "en-US"}});
  out.end("a:p");
  out.end("c:txPr");
}

// Paragraphs and line breaks both become '\n'. write_title splits at '\n' into paragraphs, so a
// line break read here is written back as a new paragraph.
std::string rich_text(const xml::El& rich) {
  std::string out;
  // A flag is used instead of testing `out` for emptiness, so that an empty first paragraph still
  // yields its line.
  bool first = true;
  for (const xml::El* p : rich.elements()) {
    if (p->name != "p") continue;
    if (!first) out += '\n';
    first = false;
    for (const xml::El* c : p->elements()) {
      if (c->name == "r" || c->name == "fld") {
        if (const xml::El* t = c->child("t")) out += t->text();
      } else if (c->name == "br") {
        out += '\n';
      }
    }
  }
  return out;
}

// A reference is tried first, then a plain value, then rich text. A reference without a formula
// gives nothing, even if it has a cache.
std::optional<cm::TextSource> read_series_text(const xml::El& tx) {
  if (const xml::El* ref = tx.child("strRef")) {
    const xml::El* f = ref->child("f");
    if (!f) return std::nullopt;
    // Stays unset when there is no strCache, which differs from a cache with empty text:
    // write_text_ref writes the latter but omits the former.
    std::optional<std::string> cache;
    if (const xml::El* c = ref->child("strCache")) {
      std::string joined;
      bool first = true;
      for (auto& [idx, text] : points(*c)) {
        if (!first) joined += ' ';
        joined += text;
        first = false;
      }
      cache = std::move(joined);
    }
    return cm::TextSource::ref(trimmed(f->text()), std::move(cache));
  }
  if (const xml::El* v = tx.child("v")) return cm::TextSource::literal(v->text());
  if (const xml::El* rich = tx.child("rich")) return cm::TextSource::literal(rich_text(*rich));
  return std::nullopt;
}

cm::ChartTitle read_title(const xml::El& title, ReaderNotes& notes) {
  cm::ChartTitle t;
  const xml::El* tx = title.child("tx");
  const xml::El* rich = tx ? tx->child("rich") : nullptr;
  if (rich) {
    t.text = cm::TextSource::literal(rich_text(*rich));
  } else if (tx) {
    t.text = read_series_text(*tx);
  }
  if (rich) t.text_format = read_text_format(*rich);
  // The format inside the rich text has priority; txPr is consulted only if that gave nothing.
  if (!t.text_format) {
    if (const xml::El* tx_pr = title.child("txPr")) t.text_format = read_text_format(*tx_pr);
  }
  if (const xml::El* layout = title.child("layout")) t.layout = read_layout(*layout);
  t.overlay = flag(title.child("overlay"));
  for (const xml::El* c : title.elements()) {
    // Children not read above are reported to `notes`. A newly supported child must be added to
    // this condition, or it will still be reported.
    if (c->name != "tx" && c->name != "txPr" && c->name != "layout" && c->name != "overlay") notes.element(c->name);
  }
  return t;
}

void write_title(xml::XmlOut& out, const cm::ChartTitle& title, bool vertical, const ChartData* data) {
  out.start("c:title");
  const cm::TextSource::Literal* literal = title.text ? std::get_if<cm::TextSource::Literal>(&title.text->value) : nullptr;
  if (literal) {
    const cm::TextFormat format = title.text_format.value_or(cm::TextFormat{});
    out.start("c:tx");
    out.start("c:rich");
    body_pr(out, format.rotation, vertical);
    out.empty("a:lstStyle");
    std::string_view rest = literal->text;
    // Runs at least once, so empty text still gives a paragraph. "A\nB" gives two, and a trailing
    // '\n' adds an empty one.
    while (true) {
      const std::size_t lf = rest.find('\n');
      const std::string_view piece = rest.substr(0, lf);
      out.start("a:p");
      out.start("a:pPr");
      write_rpr(out, "a:defRPr", format);
      out.end("a:pPr");
      out.start("a:r");
      const xml::Attr lang[] = {{"lang", "en-US"}};
      // The format is repeated on the run because run properties override paragraph defaults.
      write_rpr(out, "a:rPr", format, is_set(title.text_format) ? std::span<const xml::Attr>(lang) : std::span<const xml::Attr>());
      out.text_el("a:t", {}, piece);
      out.end("a:r");
      out.end("a:p");
      if (lf == std::string_view::npos) break;
      rest.remove_prefix(lf + 1);
    }
    out.end("c:rich");
    out.end("c:tx");
  } else if (title.text) {
    out.start("c:tx");
    write_text_ref(out, std::get<cm::TextSource::Ref>(title.text->value), data);
    out.end("c:tx");
  }
  if (title.layout) write_layout(out, title.layout, false);
  out.empty("c:overlay", {{"val", title.overlay ? "1" : "0"}});
  // A literal title already has its format and rotation in the rich text. Other titles need txPr,
  // and `vertical` alone is reason enough to write it.
  if (!literal && (vertical || is_set(title.text_format))) {
    write_text_format(out, title.text_format.value_or(cm::TextFormat{}), vertical);
  }
  out.end("c:title");
}

std::optional<cm::ManualLayout> read_layout(const xml::El& layout) {
  const xml::El* m = layout.child("manualLayout");
  if (!m) return std::nullopt;
  // A missing mode fails the comparison too. Only positions measured from the chart's edge fit the
  // model; the other mode is an offset from an automatic position.
  if (child_val(*m, "xMode") != "edge" || child_val(*m, "yMode") != "edge") return std::nullopt;
  auto x = number_val(m->child("x"));
  auto y = number_val(m->child("y"));
  if (!x || !y) return std::nullopt;
  cm::ManualLayout l;
  l.x = std::clamp(*x, 0.0, 1.0);
  l.y = std::clamp(*y, 0.0, 1.0);
  // The model holds the right and bottom edges. A width or height in
  // "factor" mode, which is also the file format's meaning when the mode is
  // absent or has no value, is a share of the chart from the left or top
  // edge: taken as an edge, such a plot area would be saved at another size.
  const auto size = [&](std::string_view value, std::string_view mode, double start) -> std::optional<double> {
    auto v = number_val(m->child(value));
    if (!v) return std::nullopt;
    const xml::El* mode_el = m->child(mode);
    const bool edge = mode_el && mode_el->val() && *mode_el->val() == "edge";
    if (edge) return std::clamp(*v, 0.0, 1.0);
    // An unknown mode leaves just this one edge unset; the position and the other edge are still
    // used.
    if (mode_el && mode_el->val() && *mode_el->val() != "factor") return std::nullopt;
    // With x at 0.1 and a width of 0.5, the right edge is 0.6. In edge mode 0.5 would itself be
    // the right edge.
    return std::clamp(start + *v, 0.0, 1.0);
  };
  // `l.x` and `l.y` must be set and clamped before this, since they are the starting points.
  l.w = size("w", "wMode", l.x);
  l.h = size("h", "hMode", l.y);
  return l;
}

// An unset layout is written as an empty element, meaning automatic placement. `inner` makes the
// layout describe the plot area without its tick labels.
void write_layout(xml::XmlOut& out, const std::optional<cm::ManualLayout>& layout, bool inner) {
  if (!layout) {
    out.empty("c:layout");
    return;
  }
  out.start("c:layout");
  out.start("c:manualLayout");
  if (inner) out.empty("c:layoutTarget", {{"val", "inner"}});
  out.empty("c:xMode", {{"val", "edge"}});
  out.empty("c:yMode", {{"val", "edge"}});
  // Edge mode has to accompany the size, because the model holds edges. Without it read_layout
  // would add the start again, turning 0.6 at x 0.1 into 0.7. The schema also puts the modes
  // before the values.
  if (layout->w) out.empty("c:wMode", {{"val", "edge"}});
  if (layout->h) out.empty("c:hMode", {{"val", "edge"}});
  out.empty("c:x", {{"val", layout_text(layout->x)}});
  out.empty("c:y", {{"val", layout_text(layout->y)}});
  if (layout->w) out.empty("c:w", {{"val", layout_text(*layout->w)}});
  if (layout->h) out.empty("c:h", {{"val", layout_text(*layout->h)}});
  out.end("c:manualLayout");
  out.end("c:layout");
}

}  // namespace fmt_ooxml::chart
