// Colours, fills, lines and shape formats of chart parts.
#include "chart/shape.h"

#include <algorithm>
#include <cmath>
#include <compare>

#include "chart/reading.h"

namespace fmt_ooxml::chart {

namespace {

using core_model::Color;
using core_model::Rgb;

// Converts colours, fills, lines and shape formats between the element tree and the chart model,
// matching names without a prefix when reading and adding one when writing. Both the simple path
// (read_sp, write_sp) and the full path for the chart and plot areas (read_shape, write_shape)
// rest on the same colour and line functions, so a change to those affects both. Nothing is shared
// between calls except the list of pending pictures, which the caller owns. read_shape adds to
// that list, and resolve_picture_fills must run afterwards to put the image into the fill or turn
// the fill into none.
struct Preset {
  std::string_view name;
  Rgb rgb;
};

constexpr Preset kPresets[] = {
    {"black", {0x00, 0x00, 0x00}}, {"white", {0xFF, 0xFF, 0xFF}}, {"red", {0xFF, 0x00, 0x00}},
    {"green", {0x00, 0x80, 0x00}}, {"blue", {0x00, 0x00, 0xFF}},  {"yellow", {0xFF, 0xFF, 0x00}},
    {"gray", {0x80, 0x80, 0x80}},  {"grey", {0x80, 0x80, 0x80}},
};

// The match is exact and case-sensitive. An unlisted name yields a default Rgb instead of no
// colour, so unlike an unknown scheme name it still ends the search in read_color.
Rgb preset_rgb(std::string_view name) {
  for (const Preset& p : kPresets)
    if (p.name == name) return p.rgb;
  return Rgb{};
}

// Names follow the text and background form, so Dark1 goes out as "tx1" and Light1 as "bg1". The
// switch has no default; the final return only covers a value outside the listed slots.
std::string_view slot_name(core_model::ThemeColorSlot slot) {
  using S = core_model::ThemeColorSlot;
  switch (slot) {
    case S::Dark1: return "tx1";
    case S::Light1: return "bg1";
    case S::Dark2: return "tx2";
    case S::Light2: return "bg2";
    case S::Accent1: return "accent1";
    case S::Accent2: return "accent2";
    case S::Accent3: return "accent3";
    case S::Accent4: return "accent4";
    case S::Accent5: return "accent5";
    case S::Accent6: return "accent6";
    case S::Hyperlink: return "hlink";
    case S::FollowedHyperlink: return "folHlink";
  }
  return "tx1";
}

// `e` supplies the modifiers while `hex` comes from whichever attribute the element type uses.
// Missing or unparsable hex gives no colour, so read_color goes on to the next sibling.
std::optional<Color> rgb_of(const xml::El& e, std::optional<std::string_view> hex) {
  if (!hex) return std::nullopt;
  auto rgb = Rgb::from_hex(*hex);
  if (!rgb) return std::nullopt;
  return Color::rgb(core_model::color::apply_tint(*rgb, color_of(e)));
}

std::optional<Color> color_element(const xml::El& e) {
  if (e.name == "srgbClr") return rgb_of(e, e.val());
  // A system colour's val is a name, not a number; lastClr holds the RGB the name last stood for.
  if (e.name == "sysClr") return rgb_of(e, e.attr("lastClr"));
  if (e.name == "prstClr") {
    auto v = e.val();
    if (!v) return std::nullopt;
    return Color::rgb(core_model::color::apply_tint(preset_rgb(*v), color_of(e)));
  }
  if (e.name == "schemeClr") {
    auto v = e.val();
    if (!v) return std::nullopt;
    auto slot = core_model::color::theme_color_slot_from_ooxml_name(*v);
    if (!slot) return std::nullopt;
    return Color::theme(*slot, color_of(e));
  }
  return std::nullopt;
}

// Percentages are in thousandths, so 100000 is 100%. That is also the fallback for a missing or
// unreadable value, and it leaves tint, shade and lumMod without effect: 1 - 1 = 0, 1 - 1 = 0 and
// a factor of 1.
std::int64_t modifier(const xml::El& e) {
  auto v = e.val();
  if (!v) return 100000;
  return xml::parse_i64(*v).value_or(100000);
}

void write_solid(xml::XmlOut& out, const Color& c) {
  out.start("a:solidFill");
  write_color(out, c);
  out.end("a:solidFill");
}

std::string int_text(std::int64_t n) { return std::to_string(n); }

// The solid colour of a fill element, none when it has none.
std::optional<cm::Fill> solid_of(const xml::El* holder) {
  // Null is accepted so that callers can pass the result of a child lookup directly.
  if (!holder) return std::nullopt;
  auto c = read_color(*holder);
  if (!c) return std::nullopt;
  return cm::Fill::solid(*c);
}

// Stops without a readable colour are dropped, and a gradient left with no stops counts as no fill
// at all.
std::optional<cm::AreaFill> gradient_of(const xml::El& grad) {
  const xml::El* list = grad.child("gsLst");
  if (!list) return std::nullopt;
  cm::AreaFill::Gradient g;
  for (const xml::El* gs : list->elements()) {
    if (gs->name != "gs") continue;
    auto c = read_color(*gs);
    if (!c) continue;
    // A missing or unreadable position means 0; otherwise 50000 becomes 0.5. The range is not
    // limited here but in write_shape.
    double pos = 0;
    if (auto p = gs->attr("pos")) {
      if (auto n = xml::parse_i64(*p)) pos = static_cast<double>(*n) / 100000.0;
    }
    g.stops.push_back(cm::GradientStop{pos, *c});
  }
  if (g.stops.empty()) return std::nullopt;
  // The sort is stable because two stops at one position form a hard edge, and swapping them would
  // exchange the colours on either side of it.
  std::stable_sort(g.stops.begin(), g.stops.end(), [](const cm::GradientStop& a, const cm::GradientStop& b) {
    return std::strong_order(a.pos, b.pos) < 0;
  });
  if (const xml::El* lin = grad.child("lin")) {
    if (auto ang = lin->attr("ang")) {
      // Angles are in 60000ths of a degree: 5400000 becomes 90. fmod keeps the sign, so -5400000
      // stays -90 until write_shape wraps it to 270.
      if (auto n = xml::parse_i64(*ang)) g.angle = std::fmod(static_cast<double>(*n) / 60000.0, 360.0);
    }
  }
  // A path child of whatever kind makes the gradient radial; write_shape then emits it as a
  // circle.
  g.radial = grad.child("path") != nullptr;
  return cm::AreaFill{std::move(g)};
}

}  // namespace

// Reduces the modifiers to one number, negative for darker and positive for lighter. If a modifier
// occurs twice the last one counts, and tint and shade overwrite each other because they share
// `t`.
double color_of(const xml::El& color_element) {
  double t = 0, m = 1, o = 0;
  for (const xml::El* c : color_element.elements()) {
    if (c->name == "tint") {
      t = 1.0 - static_cast<double>(modifier(*c)) / 100000.0;
    } else if (c->name == "shade") {
      t = static_cast<double>(modifier(*c)) / 100000.0 - 1.0;
    } else if (c->name == "lumMod") {
      m = static_cast<double>(modifier(*c)) / 100000.0;
    } else if (c->name == "lumOff") {
      o = static_cast<double>(modifier(*c)) / 100000.0;
    }
  }
  // A positive lumOff decides alone, then a lumMod below 100%, then tint or shade. So lumMod 60000
  // with lumOff 40000 gives 0.4, lumMod 75000 alone gives -0.25, and shade 50000 gives -0.5.
  // write_color relies on this order for its lighter colours.
  double tint = o > 0 ? o : (m < 1 ? m - 1 : t);
  tint = std::clamp(tint, -1.0, 1.0);
  return std::round(tint * 100000.0) / 100000.0;
}

std::optional<Color> read_color(const xml::El& holder) {
  for (const xml::El* c : holder.elements()) {
    if (auto color = color_element(*c)) return color;
  }
  return std::nullopt;
}

void write_color(xml::XmlOut& out, const Color& c) {
  if (c.is_auto()) {
    out.empty("a:schemeClr", {{"val", "tx1"}});
    return;
  }
  if (const Rgb* rgb = c.as_rgb()) {
    const std::string hex = rgb->to_hex();
    out.empty("a:srgbClr", {{"val", hex}});
    return;
  }
  // The dereference relies on a colour that is neither automatic nor RGB being a theme colour.
  const Color::Theme& th = *c.as_theme();
  const std::string_view name = slot_name(th.slot);
  // The finite check comes first because clamp would pass NaN through.
  const double t = std::isfinite(th.tint) ? std::clamp(th.tint, -1.0, 1.0) : 0.0;
  if (t == 0) {
    out.empty("a:schemeClr", {{"val", name}});
    return;
  }
  out.start("a:schemeClr", {{"val", name}});
  // Inverse of color_of: -0.25 is written as lumMod 75000, and 0.4 as lumMod 60000 plus lumOff
  // 40000, from which color_of takes 0.4 back out of lumOff.
  if (t < 0) {
    out.empty("a:lumMod", {{"val", int_text(clamp_round((1 + t) * 100000.0, 0, 100000))}});
  } else {
    out.empty("a:lumMod", {{"val", int_text(clamp_round((1 - t) * 100000.0, 0, 100000))}});
    out.empty("a:lumOff", {{"val", int_text(clamp_round(t * 100000.0, 0, 100000))}});
  }
  out.end("a:schemeClr");
}

// The first fill element decides, even if its colour can't be read; later ones are not tried.
// Gradients and patterns shrink to one colour, that of the first stop found or of the foreground.
std::optional<cm::Fill> read_fill(const xml::El& parent) {
  for (const xml::El* c : parent.elements()) {
    if (c->name == "noFill") return cm::Fill::none();
    if (c->name == "solidFill") return solid_of(c);
    if (c->name == "gradFill") return solid_of(c->find("gs"));
    if (c->name == "pattFill") return solid_of(c->child("fgClr"));
  }
  return std::nullopt;
}

cm::LineFormat read_line(const xml::El& ln) {
  cm::LineFormat line;
  if (auto w = ln.attr("w")) {
    // A negative width is ignored and leaves the width unset, while 0 is kept as a real width.
    if (auto n = xml::parse_i64(*w); n && *n >= 0) line.width = *n;
  }
  if (auto dash = child_val(ln, "prstDash")) line.dash = cm::line_dash::from_name(*dash);
  // With no readable fill, both the colour and the none flag stay as they were, which is different
  // from an explicit noFill.
  if (auto f = read_fill(ln)) {
    if (const auto* solid = std::get_if<cm::Fill::Solid>(&f->value)) {
      line.color = solid->color;
    } else {
      line.none = true;
    }
  }
  return line;
}

SimpleShape read_sp(const xml::El& sp_pr) {
  SimpleShape s;
  s.fill = read_fill(sp_pr);
  // An ln element without content still sets the line, and write_line sends it out again as an
  // empty element.
  if (const xml::El* ln = sp_pr.child("ln")) s.line = read_line(*ln);
  return s;
}

void write_line(xml::XmlOut& out, const cm::LineFormat& line) {
  std::string w;
  if (line.width) w = int_text(std::max<std::int64_t>(*line.width, 0));
  const bool has_children = line.none || line.color || line.dash;
  const xml::Attr attrs[] = {{"w", w}};
  // The span points into `attrs`, which must therefore live until the element has been started.
  const std::span<const xml::Attr> a = line.width ? std::span<const xml::Attr>(attrs) : std::span<const xml::Attr>();
  if (!has_children) {
    out.empty("a:ln", a);
    return;
  }
  out.start("a:ln", a);
  // None wins over a colour if both are set. The dash is written in either case, and after the
  // fill, as the schema's sequence requires.
  if (line.none) {
    out.empty("a:noFill");
  } else if (line.color) {
    write_solid(out, *line.color);
  }
  if (line.dash) out.empty("a:prstDash", {{"val", cm::line_dash::name(*line.dash)}});
  out.end("a:ln");
}

void write_sp(xml::XmlOut& out, const std::optional<cm::Fill>& fill, const std::optional<cm::LineFormat>& line) {
  if (!fill && !line) return;
  out.start("c:spPr");
  if (fill) {
    if (const auto* solid = std::get_if<cm::Fill::Solid>(&fill->value)) {
      write_solid(out, solid->color);
    } else {
      out.empty("a:noFill");
    }
  }
  if (line) write_line(out, *line);
  out.end("c:spPr");
}

// Children that aren't fills are skipped with continue, and the first fill reaches the break. The
// line and shadow are looked up separately, so their position among the children doesn't matter.
cm::ShapeFormat read_shape(const xml::El& sp_pr, PictureSlot slot, std::vector<PendingPicture>& pending) {
  cm::ShapeFormat s;
  for (const xml::El* c : sp_pr.elements()) {
    const std::string& n = c->name;
    if (n == "noFill") {
      s.fill = cm::AreaFill::none();
    } else if (n == "solidFill" || n == "pattFill") {
      const xml::El* holder = n == "solidFill" ? c : c->child("fgClr");
      if (holder) {
        if (auto color = read_color(*holder)) s.fill = cm::AreaFill::solid(*color);
      }
    } else if (n == "gradFill") {
      s.fill = gradient_of(*c);
    } else if (n == "blipFill") {
      const xml::El* blip = c->child("blip");
      if (auto embed = blip ? blip->attr("embed") : std::nullopt) {
        // The pending entry and the empty picture fill are made together; resolve_picture_fills
        // later pairs them by slot. Without an embed id neither is made and the fill stays unset.
        pending.push_back(PendingPicture{slot, std::string(*embed)});
        s.fill = cm::AreaFill{cm::AreaFill::Picture{core_model::Media{}, c->child("tile") != nullptr}};
      }
    } else {
      continue;
    }
    break;  // only the first fill element counts, even when it gives nothing
  }
  if (const xml::El* ln = sp_pr.child("ln")) s.line = read_line(*ln);
  if (const xml::El* effects = sp_pr.child("effectLst")) s.shadow = effects->child("outerShdw") != nullptr;
  return s;
}

// The order of fill, line and effects is fixed by the schema. `relationship_id` matters only to a
// picture fill.
void write_shape(xml::XmlOut& out, const cm::ShapeFormat& shape, std::optional<std::string_view> relationship_id) {
  if (shape.is_empty()) return;
  out.start("c:spPr");
  if (shape.fill) {
    std::visit(
        [&](const auto& f) {
          using F = std::decay_t<decltype(f)>;
          if constexpr (std::is_same_v<F, cm::AreaFill::None>) {
            out.empty("a:noFill");
          } else if constexpr (std::is_same_v<F, cm::AreaFill::Solid>) {
            write_solid(out, f.color);
          } else if constexpr (std::is_same_v<F, cm::AreaFill::Gradient>) {
            out.start("a:gradFill", {{"rotWithShape", "1"}});
            out.start("a:gsLst");
            for (const cm::GradientStop& stop : f.stops) {
              const double p = std::isfinite(stop.pos) ? stop.pos : 0.0;
              out.start("a:gs", {{"pos", int_text(clamp_round(p * 100000.0, 0, 100000))}});
              write_color(out, stop.color);
              out.end("a:gs");
            }
            out.end("a:gsLst");
            if (f.radial) {
              out.start("a:path", {{"path", "circle"}});
              // Insets of 50% on each side shrink the focus to the centre point, so the first stop
              // lies in the middle.
              out.empty("a:fillToRect", {{"l", "50000"}, {"t", "50000"}, {"r", "50000"}, {"b", "50000"}});
              out.end("a:path");
            } else {
              double a = std::isfinite(f.angle) ? std::fmod(f.angle, 360.0) : 0.0;
              // Brings the angle into the positive range: -90 becomes 270 and is written as
              // 16200000.
              if (a < 0) a += 360.0;
              out.empty("a:lin", {{"ang", int_text(clamp_round(a * 60000.0, 0, 21600000))}, {"scaled", "1"}});
            }
            out.end("a:gradFill");
          } else {
            if (relationship_id && !f.media.bytes().empty()) {
              out.start("a:blipFill");
              out.empty("a:blip", {{"r:embed", *relationship_id}});
              if (f.tile) {
                out.empty("a:tile");
              } else {
                out.start("a:stretch");
                out.empty("a:fillRect");
                out.end("a:stretch");
              }
              out.end("a:blipFill");
            } else {
              // Same outcome as a failed lookup in resolve_picture_fills: an explicit noFill.
              out.empty("a:noFill");
            }
          }
        },
        shape.fill->value);
  }
  if (shape.line) write_line(out, *shape.line);
  // The model keeps only whether there is a shadow, so these fixed values replace the blur,
  // distance and colour of one that was read. The direction 2700000 is 45 degrees.
  if (shape.shadow) {
    out.start("a:effectLst");
    out.start("a:outerShdw",
              {{"blurRad", "50800"}, {"dist", "38100"}, {"dir", "2700000"}, {"algn", "tl"}, {"rotWithShape", "0"}});
    out.start("a:prstClr", {{"val", "black"}});
    out.empty("a:alpha", {{"val", "40000"}});
    out.end("a:prstClr");
    out.end("a:outerShdw");
    out.end("a:effectLst");
  }
  out.end("c:spPr");
}

// Meant for areas fresh from read_shape, with the list it filled. A picture fill with no pending
// entry for its slot becomes none, even if it already holds media, so a second run with an empty
// list would drop the images.
void resolve_picture_fills(std::optional<cm::ShapeFormat>& chart_area, std::optional<cm::ShapeFormat>& plot_area,
                           std::span<const PendingPicture> pending, const MediaLookup& lookup) {
  const auto resolve = [&](PictureSlot slot, std::optional<cm::ShapeFormat>& area) {
    std::optional<core_model::Media> found;
    for (const PendingPicture& p : pending) {
      if (p.slot != slot) continue;
      if (lookup) found = lookup(p.relationship_id);
      // Only the first entry of a slot counts, whether or not its lookup succeeds.
      break;
    }
    if (!area || !area->fill) return;
    auto* picture = std::get_if<cm::AreaFill::Picture>(&area->fill->value);
    if (!picture) return;
    if (found) {
      picture->media = std::move(*found);
    } else {
      area->fill = cm::AreaFill::none();
    }
  };
  resolve(PictureSlot::ChartArea, chart_area);
  resolve(PictureSlot::PlotArea, plot_area);
}

}  // namespace fmt_ooxml::chart
