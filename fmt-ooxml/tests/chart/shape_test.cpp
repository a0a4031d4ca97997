// Colours, fills, lines and shape formats of chart parts on XML snippets.
#include "chart/shape.h"

#include <gtest/gtest.h>

#include "snippet.h"

namespace {

namespace chart = fmt_ooxml::chart;
namespace cm = core_model::chart;
using chart_test::snippet;
using chart_test::written;
using core_model::Color;
using core_model::ThemeColorSlot;

// Yields exactly the bytes write_color appends, so the expected strings can be compared whole,
// without an XML declaration in front.
std::string color_xml(const Color& c) {
  return written([&](auto& out) { chart::write_color(out, c); });
}

// Each case reads a colour and then writes the colour just read, so the last column is the
// writer's own form and may differ from the input. Modifiers fold into one tint, counted in
// 100000ths: lumMod 75000 gives 0.75 - 1 = -0.25, shade 50000 gives 0.5 - 1 = -0.5, and tint 75000
// gives 1 - 0.75 = 0.25. A shade therefore comes back as the equivalent lumMod, and alpha is
// dropped both ways.
TEST(ChartColor, ReadsAndWritesBack) {
  struct Case {
    const char* desc;
    // Parent element around the colour: read_color searches the children of what it is given. A
    // child it can't use, such as a five-digit srgbClr, is passed over and the next one is tried.
    const char* holder;
    // Unset when no child gives a colour, which is not the same as black: an unknown preset does
    // read as black.
    std::optional<Color> read;
    const char* written;  // null: not checked
  } cases[] = {
      {"# and eight digits drop the alpha pair", R"(<s><a:srgbClr val="#80ff0000"/></s>)", Color::rgb(255, 0, 0),
       R"(<a:srgbClr val="FF0000"/>)"},
      {"five digits skipped for the next colour", R"(<s><a:srgbClr val="12345"/><a:schemeClr val="accent3"/></s>)",
       Color::theme(ThemeColorSlot::Accent3), R"(<a:schemeClr val="accent3"/>)"},
      {"lumMod and lumOff give tint 0.4",
       R"(<s><a:schemeClr val="accent1"><a:lumMod val="60000"/><a:lumOff val="40000"/></a:schemeClr></s>)",
       Color::theme(ThemeColorSlot::Accent1, 0.4),
       R"(<a:schemeClr val="accent1"><a:lumMod val="60000"/><a:lumOff val="40000"/></a:schemeClr>)"},
      {"lumMod alone darkens", R"(<s><a:schemeClr val="accent1"><a:lumMod val="75000"/></a:schemeClr></s>)",
       Color::theme(ThemeColorSlot::Accent1, -0.25),
       R"(<a:schemeClr val="accent1"><a:lumMod val="75000"/></a:schemeClr>)"},
      {"shade written as lumMod", R"(<s><a:schemeClr val="accent2"><a:shade val="50000"/></a:schemeClr></s>)",
       Color::theme(ThemeColorSlot::Accent2, -0.5),
       R"(<a:schemeClr val="accent2"><a:lumMod val="50000"/></a:schemeClr>)"},
      {"tint counts without lumMod and lumOff", R"(<s><a:schemeClr val="dk2"><a:tint val="75000"/></a:schemeClr></s>)",
       Color::theme(ThemeColorSlot::Dark2, 0.25), nullptr},
      {"RGB tint baked in", R"(<s><a:srgbClr val="FF0000"><a:lumMod val="50000"/></a:srgbClr></s>)",
       Color::rgb(core_model::color::apply_tint({255, 0, 0}, -0.5)), nullptr},
      {"unknown preset is black", R"(<s><a:prstClr val="orange"/></s>)", Color::rgb(0, 0, 0),
       R"(<a:srgbClr val="000000"/>)"},
      {"preset grey", R"(<s><a:prstClr val="grey"/></s>)", Color::rgb(0x80, 0x80, 0x80), nullptr},
      {"system colour by lastClr", R"(<s><a:sysClr val="windowText" lastClr="00FF00"/></s>)", Color::rgb(0, 255, 0),
       nullptr},
      {"phClr and hslClr give nothing", R"(<s><a:hslClr/><a:schemeClr val="phClr"/></s>)", std::nullopt, nullptr},
      {"modifier without val counts 100000",
       R"(<s><a:schemeClr val="bg1"><a:lumMod/><a:alpha val="5"/></a:schemeClr></s>)",
       Color::theme(ThemeColorSlot::Light1), R"(<a:schemeClr val="bg1"/>)"},
  };
  for (const Case& c : cases) {
    auto got = chart::read_color(snippet(c.holder));
    EXPECT_EQ(got, c.read) << c.desc;
    // The comparison above doesn't end the test when it fails, so `got` may still be empty here
    // and must be tested before it is dereferenced.
    if (c.written && got) {
      EXPECT_EQ(color_xml(*got), c.written) << c.desc;
    }
  }
}

// Automatic does not survive a round trip: it is written as tx1, and tx1 reads as the Dark1 theme
// slot. In the clamping check below, a tint of -3 becomes -1, and so lumMod is (1 - 1) * 100000 =
// 0.
TEST(ChartColor, AutomaticWrittenAsTx1ReadsAsDark1) {
  EXPECT_EQ(color_xml(Color::auto_()), R"(<a:schemeClr val="tx1"/>)");
  EXPECT_EQ(chart::read_color(snippet(R"(<s><a:schemeClr val="tx1"/></s>)")), Color::theme(ThemeColorSlot::Dark1));
  // A stored tint outside [-1, 1] is clamped on writing.
  EXPECT_EQ(color_xml(Color::theme(ThemeColorSlot::Accent6, -3)),
            R"(<a:schemeClr val="accent6"><a:lumMod val="0"/></a:schemeClr>)");
}

// Reads the reduced form of a shape, which has just a solid or no fill and a line; gradients and
// patterns collapse to one colour. The first fill child decides even when it yields nothing, so an
// empty solidFill hides the noFill after it. Negative widths differ by direction: the reader
// leaves w="-5" unset, while the writer turns a model width of -7 into 0.
TEST(ChartSimpleShape, ReadsFillsAndLines) {
  struct Case {
    const char* desc;
    const char* sp_pr;
    // Fill and line are separately optional. An unset line writes nothing, but a present line with
    // default members still writes an empty a:ln, and so keeps its spPr.
    chart::SimpleShape read;
    // Null skips the check, while an empty string demands that nothing at all is written, not even
    // an empty spPr.
    const char* written;
  } cases[] = {
      {"nothing", "<c:spPr/>", {}, ""},
      {"noFill then solidFill: none", R"(<c:spPr><a:noFill/><a:solidFill><a:srgbClr val="00FF00"/></a:solidFill></c:spPr>)",
       {cm::Fill::none(), std::nullopt}, "<c:spPr><a:noFill/></c:spPr>"},
      {"gradient gives its first stop in file order",
       R"(<c:spPr><a:gradFill><a:gsLst><a:gs pos="100000"><a:srgbClr val="0000FF"/></a:gs><a:gs pos="0"><a:srgbClr val="FF0000"/></a:gs></a:gsLst></a:gradFill></c:spPr>)",
       {cm::Fill::solid(Color::rgb(0, 0, 255)), std::nullopt},
       R"(<c:spPr><a:solidFill><a:srgbClr val="0000FF"/></a:solidFill></c:spPr>)"},
      {"pattern gives its foreground",
       R"(<c:spPr><a:pattFill><a:bgClr><a:srgbClr val="000000"/></a:bgClr><a:fgClr><a:srgbClr val="FFFF00"/></a:fgClr></a:pattFill></c:spPr>)",
       {cm::Fill::solid(Color::rgb(255, 255, 0)), std::nullopt}, nullptr},
      {"solid without colour unsets", R"(<c:spPr><a:solidFill/><a:noFill/></c:spPr>)", {}, ""},
      {"line with width, dash and colour",
       R"(<c:spPr><a:ln w="25400"><a:solidFill><a:schemeClr val="accent1"/></a:solidFill><a:prstDash val="sysDot"/></a:ln></c:spPr>)",
       {std::nullopt, cm::LineFormat{false, Color::theme(ThemeColorSlot::Accent1), 25400, cm::LineDash::SysDot}},
       R"(<c:spPr><a:ln w="25400"><a:solidFill><a:schemeClr val="accent1"/></a:solidFill><a:prstDash val="sysDot"/></a:ln></c:spPr>)"},
      {"negative width and unknown dash unset", R"(<c:spPr><a:ln w="-5"><a:noFill/><a:prstDash val="Dot"/></a:ln></c:spPr>)",
       {std::nullopt, cm::LineFormat{true, std::nullopt, std::nullopt, std::nullopt}},
       "<c:spPr><a:ln><a:noFill/></a:ln></c:spPr>"},
      {"line gradient takes its first stop",
       R"(<c:spPr><a:ln><a:gradFill><a:gsLst><a:gs pos="50000"><a:srgbClr val="123456"/></a:gs></a:gsLst></a:gradFill></a:ln></c:spPr>)",
       {std::nullopt, cm::LineFormat{false, Color::rgb(0x12, 0x34, 0x56), std::nullopt, std::nullopt}}, nullptr},
      {"empty line", "<c:spPr><a:ln/></c:spPr>", {std::nullopt, cm::LineFormat{}}, "<c:spPr><a:ln/></c:spPr>"},
  };
  for (const Case& c : cases) {
    auto got = chart::read_sp(snippet(c.sp_pr));
    EXPECT_EQ(got, c.read) << c.desc;
    // Tests the pointer, not the text, so cases that expect "" are still written and compared.
    if (c.written) {
      EXPECT_EQ(written([&](auto& out) { chart::write_sp(out, got.fill, got.line); }), c.written) << c.desc;
    }
  }
  // A negative width in the model is written as 0.
  EXPECT_EQ(written([](auto& out) { chart::write_line(out, cm::LineFormat{false, std::nullopt, -7, std::nullopt}); }),
            R"(<a:ln w="0"/>)");
}

// Reads a full shape format for the plot area slot. Pictures found on the way are appended to
// `pending`; callers that pass none get a local list that is thrown away. Both branches of the
// conditional are lvalues, so read_shape appends to the caller's own vector and not to a copy.
cm::ShapeFormat shape_of(const char* xml, std::vector<chart::PendingPicture>* pending = nullptr) {
  std::vector<chart::PendingPicture> own;
  return chart::read_shape(snippet(xml), chart::PictureSlot::PlotArea, pending ? *pending : own);
}

// The file lists the stops at 100000, 0, 50000 and 50000; they come out as 0, 0.5, 0.5 and 1, so
// the sort has to be stable for green to stay ahead of black. Positions are divided by 100000 and
// angles by 60000: 16200000 / 60000 = 270.
TEST(ChartShape, GradientStopsSortedAndAngle) {
  auto s = shape_of(
      R"(<c:spPr><a:gradFill><a:gsLst><a:gs pos="100000"><a:srgbClr val="0000FF"/></a:gs><a:gs pos="0"><a:srgbClr val="FF0000"/></a:gs><a:gs pos="50000"><a:srgbClr val="00FF00"/></a:gs><a:gs pos="50000"><a:srgbClr val="000000"/></a:gs></a:gsLst><a:lin ang="16200000" scaled="0"/></a:gradFill></c:spPr>)");
  // Ends the test if no fill was read, as the next line dereferences it.
  ASSERT_TRUE(s.fill);
  const auto* g = std::get_if<cm::AreaFill::Gradient>(&s.fill->value);
  ASSERT_TRUE(g);
  // The indexing below relies on this count, hence an assertion that stops the test.
  ASSERT_EQ(g->stops.size(), 4u);
  EXPECT_EQ(g->stops[0].pos, 0);
  EXPECT_EQ(g->stops[1].color, Color::rgb(0, 255, 0));  // equal positions keep file order
  EXPECT_EQ(g->stops[2].color, Color::rgb(0, 0, 0));
  EXPECT_EQ(g->stops[3].pos, 1);
  EXPECT_EQ(g->angle, 270);
  EXPECT_FALSE(g->radial);

  // A negative angle is brought into the full circle before scaling: -90 + 360 = 270, and 270 *
  // 60000 = 16200000. It would thus read back as 270, not -90.
  cm::ShapeFormat minus90{cm::AreaFill{cm::AreaFill::Gradient{{{0, Color::rgb(1, 2, 3)}}, -90, false}}, {}, false};
  EXPECT_EQ(written([&](auto& out) { chart::write_shape(out, minus90, std::nullopt); }),
            R"(<c:spPr><a:gradFill rotWithShape="1"><a:gsLst><a:gs pos="0"><a:srgbClr val="010203"/></a:gs></a:gsLst>)"
            R"(<a:lin ang="16200000" scaled="1"/></a:gradFill></c:spPr>)");
  // The stop position 2.5 is clamped to 1 and written as 100000. A radial gradient gets a:path in
  // place of a:lin, so its angle isn't written.
  cm::ShapeFormat radial{cm::AreaFill{cm::AreaFill::Gradient{{{2.5, Color::rgb(1, 2, 3)}}, 0, true}}, {}, false};
  EXPECT_EQ(written([&](auto& out) { chart::write_shape(out, radial, std::nullopt); }),
            R"(<c:spPr><a:gradFill rotWithShape="1"><a:gsLst><a:gs pos="100000"><a:srgbClr val="010203"/></a:gs></a:gsLst>)"
            R"(<a:path path="circle"><a:fillToRect l="50000" t="50000" r="50000" b="50000"/></a:path></a:gradFill></c:spPr>)");
}

// No later fill element is tried once the first has failed: a solidFill without a colour leaves
// the fill unset although a usable gradient follows it.
TEST(ChartShape, FirstFillElementDecides) {
  struct Case {
    const char* desc;
    const char* xml;
    // An explicit noFill counts as set. Unset means that the XML made no usable statement about
    // the fill.
    bool fill_set;
  } cases[] = {
      {"gradient without gsLst", "<c:spPr><a:gradFill/></c:spPr>", false},
      {"stops without colours", R"(<c:spPr><a:gradFill><a:gsLst><a:gs pos="0"/></a:gsLst></a:gradFill></c:spPr>)", false},
      {"blip without embed", "<c:spPr><a:blipFill><a:blip/></a:blipFill></c:spPr>", false},
      {"solid without colour, then gradient", R"(<c:spPr><a:solidFill/><a:gradFill><a:gsLst><a:gs><a:srgbClr val="000000"/></a:gs></a:gsLst></a:gradFill></c:spPr>)", false},
      {"noFill", "<c:spPr><a:noFill/><a:solidFill><a:srgbClr val=\"000000\"/></a:solidFill></c:spPr>", true},
  };
  for (const Case& c : cases) EXPECT_EQ(shape_of(c.xml).fill.has_value(), c.fill_set) << c.desc;
  // An empty gradient is written with an empty list and so reads back unset.
  cm::ShapeFormat empty_gradient{cm::AreaFill{cm::AreaFill::Gradient{}}, {}, false};
  const std::string xml = written([&](auto& out) { chart::write_shape(out, empty_gradient, std::nullopt); });
  EXPECT_FALSE(shape_of(xml.c_str()).fill.has_value());
}

// Picture fills are read in two steps. read_shape leaves a Picture without media and queues its
// slot and relationship id; resolve_picture_fills later fetches the bytes through a callback.
// Until then the fill is written as noFill. The shadow is read as a mere flag, so the writer
// supplies blur, distance, direction and colour itself.
TEST(ChartShape, PictureFillsAndShadow) {
  std::vector<chart::PendingPicture> pending;
  auto s = shape_of(R"(<c:spPr><a:blipFill><a:blip r:embed="rId4"/><a:tile/></a:blipFill><a:effectLst><a:outerShdw/></a:effectLst></c:spPr>)",
                    &pending);
  ASSERT_EQ(pending.size(), 1u);
  // The extra parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ(pending[0], (chart::PendingPicture{chart::PictureSlot::PlotArea, "rId4"}));
  EXPECT_TRUE(s.shadow);
  ASSERT_TRUE(s.fill);
  EXPECT_TRUE(std::get<cm::AreaFill::Picture>(s.fill->value).tile);

  // Empty media is written as no fill; with bytes and an id, as the picture.
  EXPECT_EQ(written([&](auto& out) { chart::write_shape(out, s, "rId9"); }),
            "<c:spPr><a:noFill/><a:effectLst><a:outerShdw blurRad=\"50800\" dist=\"38100\" dir=\"2700000\" "
            "algn=\"tl\" rotWithShape=\"0\"><a:prstClr val=\"black\"><a:alpha val=\"40000\"/></a:prstClr>"
            "</a:outerShdw></a:effectLst></c:spPr>");

  // Both areas start with the same unresolved picture, but the queued entry names just the plot
  // area, so the two must end up different.
  std::optional<cm::ShapeFormat> chart_area = s;
  std::optional<cm::ShapeFormat> plot_area = s;
  std::vector<std::string> asked;
  chart::resolve_picture_fills(chart_area, plot_area, pending, [&](std::string_view id) {
    // Records each lookup, to show below that the one queued id is asked for once and nothing is
    // asked for the chart area.
    asked.emplace_back(id);
    return std::optional<core_model::Media>(core_model::Media("image/png", {1, 2, 3}));
  });
  EXPECT_EQ(asked, std::vector<std::string>{"rId4"});
  // No pending entry for the chart area: its picture becomes no fill.
  EXPECT_EQ(chart_area->fill, cm::AreaFill::none());
  const auto& pic = std::get<cm::AreaFill::Picture>(plot_area->fill->value);
  EXPECT_EQ(pic.media.content_type, "image/png");
  // The id written is the caller's rId2, not the rId4 that was read: relationship ids are not kept
  // in the model. The tile flag does survive.
  EXPECT_EQ(written([&](auto& out) { chart::write_shape(out, cm::ShapeFormat{plot_area->fill, {}, false}, "rId2"); }),
            R"(<c:spPr><a:blipFill><a:blip r:embed="rId2"/><a:tile/></a:blipFill></c:spPr>)");

  // A format with nothing set leaves no spPr element behind.
  EXPECT_EQ(written([](auto& out) { chart::write_shape(out, cm::ShapeFormat{}, std::nullopt); }), "");
}

}  // namespace
