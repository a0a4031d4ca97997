// Chart fills, line and shape formats: the edge cases of their JSON forms read
// straight from text and from a buffered value, equality (absent versus None,
// stop order, shared picture bytes), the name tables, the non-finite repair
// and write-read properties over random records.
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "codec/json.h"
#include "codec/json/testing.h"
#include "random_records.h"
#include "core_model/chart/fill.h"
#include "core_model/chart/line.h"

namespace core_model::chart {
namespace {

namespace cj = codec::json;
using cj::testing::expect_both_modes;
using cj::testing::ModeCase;
using cj::testing::read_as;
using cj::testing::Runner;

// Reads short JSON texts as fills, lines, shapes and dashes and compares what comes back, either
// the record written out again or an error message, with a table. The runners below bind the typed
// reader to a plain constant, so a single table can mix record types row by row. The later tests
// leave JSON parsing aside and build records through shape_of and line_of or the factory
// functions, then check comparison, sharing, repair and diagnostic text. The last test joins both
// halves by sending generated records through writing and reading. The tests share only constants,
// so they may run in any order.
constexpr Runner kFill = read_as<Fill>;
constexpr Runner kArea = read_as<AreaFill>;
constexpr Runner kStop = read_as<GradientStop>;
constexpr Runner kLine = read_as<LineFormat>;
constexpr Runner kShape = read_as<ShapeFormat>;
constexpr Runner kDash = read_as<LineDash>;

// These are macros rather than constants because the compiler joins adjacent string literals only.
// In a row, the text before AUTO, the macro and the text after it become one literal, which a
// constexpr variable could not do.
#define AUTO R"({"kind":"auto"})"
#define RED R"({"kind":"rgb","value":"FF0000"})"
#define PNG R"({"contentType":"image/png","data":"iVBORw=="})"
// The wording follows the number of variants: two names are joined by "or", while the four of
// AREA_VARIANTS and the longer DASHES list use "expected one of". Adding a third fill type would
// therefore change this text as well as the list.
#define FILL_VARIANTS "expected `none` or `solid`"
#define AREA_VARIANTS "expected one of `none`, `solid`, `gradient`, `picture`"
#define DASHES                                                                                              \
  "expected one of `solid`, `dot`, `dash`, `lgDash`, `dashDot`, `lgDashDot`, `lgDashDotDot`, `sysDash`, " \
  "`sysDot`, `sysDashDot`, `sysDashDotDot`"

// A row holds the reader, the input, the expected result and, where the buffered read differs, a
// second result. Results are canonical: the tag comes first, members follow in a fixed order, a
// false radial or tile is dropped, and angle is written even when absent from the input, as 0.0.
// In the array form the tag is taken off before counting, so ["solid"] reports length 0 and
// ["gradient",[],0,false,1] reports length 4 against 3. A numeric tag works only from a buffered
// value, where 3 selects picture and 4 is out of range.
const ModeCase kFillCases[] = {
    // None ignores every other member; Solid needs its colour.
    {kFill, R"({"type":"none"})", R"({"type":"none"})", ""},
    {kFill, R"({"color":)" AUTO R"(,"type":"none"})", R"({"type":"none"})", ""},
    {kFill, R"({"type":"solid"})", "error: missing field `color`", ""},
    {kFill, R"({"type":"solid","color":null})", "error: invalid type: null, expected adjacently tagged enum Color",
     ""},
    {kFill, R"({"color":)" RED R"(,"type":"solid"})", R"({"type":"solid","color":)" RED "}", ""},
    {kFill, R"({"type":"Solid","color":)" RED "}", "error: unknown variant `Solid`, " FILL_VARIANTS, ""},
    {kFill, R"({"type":"gradient","stops":[]})", "error: unknown variant `gradient`, " FILL_VARIANTS, ""},
    {kFill, R"({"type":1,"color":)" RED "}", "error: invalid type: integer `1`, expected variant identifier",
     R"({"type":"solid","color":)" RED "}"},
    {kFill, R"({"type":2})", "error: invalid type: integer `2`, expected variant identifier",
     "error: invalid value: integer `2`, expected variant index 0 <= i < 2"},
    {kFill, "[]", "error: missing field `type`", ""},
    {kFill, R"(["solid"])", "error: invalid length 0, expected struct variant Fill::Solid with 1 element", ""},
    {kFill, R"(["none",1])", "error: invalid length 1, expected 0 elements in sequence", ""},
    {kFill, "5", "error: invalid type: integer `5`, expected internally tagged enum Fill", ""},
    // Area fills.
    {kArea, R"({"type":"solid"})", "error: missing field `color`", ""},
    {kArea, R"({"stops":[],"type":"gradient"})", R"({"type":"gradient","stops":[],"angle":0.0})", ""},
    {kArea, R"({"type":"gradient","angle":90})", "error: missing field `stops`", ""},
    {kArea, R"({"type":"gradient","stops":[],"angle":null})", "error: invalid type: null, expected f64", ""},
    {kArea, R"({"type":"gradient","stops":[],"radial":null})", "error: invalid type: null, expected a boolean", ""},
    {kArea, R"({"type":"gradient","stops":[],"angle":45.5,"radial":false})",
     R"({"type":"gradient","stops":[],"angle":45.5})", ""},
    {kArea, R"({"type":"gradient","radial":true,"stops":[{"color":)" AUTO R"(,"pos":1}],"angle":7})",
     R"({"type":"gradient","stops":[{"pos":1.0,"color":)" AUTO R"(}],"angle":7.0,"radial":true})", ""},
    {kArea, R"({"type":"gradient","stops":[{"color":)" AUTO "}]}", "error: missing field `pos`", ""},
    {kArea, R"({"type":"gradient","stops":[{"pos":null,"color":)" AUTO "}]}",
     "error: invalid type: null, expected f64", ""},
    {kArea, R"({"type":"gradient","stops":[[0.5,)" RED "]]}",
     R"({"type":"gradient","stops":[{"pos":0.5,"color":)" RED R"(}],"angle":0.0})", ""},
    {kArea, R"({"type":"gradient","stops":[[0.5]]})",
     "error: invalid length 1, expected struct GradientStop with 2 elements", ""},
    {kArea, R"({"type":"picture","tile":true})", "error: missing field `media`", ""},
    {kArea, R"({"type":"picture","media":)" PNG R"(,"tile":false})", R"({"type":"picture","media":)" PNG "}", ""},
    {kArea, R"({"tile":true,"type":"picture","media":)" PNG "}", R"({"type":"picture","media":)" PNG R"(,"tile":true})",
     ""},
    {kArea, R"({"type":"picture","media":{"contentType":"image/png","data":"!!"}})",
     "error: base64 length 2 is not a multiple of 4", ""},
    {kArea, R"({"type":"Gradient","stops":[]})", "error: unknown variant `Gradient`, " AREA_VARIANTS, ""},
    {kArea, R"({"type":3,"media":)" PNG "}", "error: invalid type: integer `3`, expected variant identifier",
     R"({"type":"picture","media":)" PNG "}"},
    {kArea, R"({"type":4})", "error: invalid type: integer `4`, expected variant identifier",
     "error: invalid value: integer `4`, expected variant index 0 <= i < 4"},
    {kArea, R"(["gradient",[],30])", R"({"type":"gradient","stops":[],"angle":30.0})", ""},
    {kArea, R"(["gradient"])", "error: invalid length 0, expected struct variant AreaFill::Gradient with 3 elements",
     ""},
    {kArea, R"(["picture"])", "error: invalid length 0, expected struct variant AreaFill::Picture with 2 elements", ""},
    {kArea, R"(["solid"])", "error: invalid length 0, expected struct variant AreaFill::Solid with 1 element", ""},
    {kArea, R"(["gradient",[],0,false,1])", "error: invalid length 4, expected 3 elements in sequence", ""},
    {kArea, "true", "error: invalid type: boolean `true`, expected internally tagged enum AreaFill", ""},
    {kStop, R"({"pos":0,"color":)" AUTO R"(,"pos":1})", "error: duplicate field `pos`", ""},
    {kStop, R"([])", "error: invalid length 0, expected struct GradientStop with 2 elements", ""},
};

// Fill, area fill and gradient stop rows share this test, so a failure here may come from the
// reader of any of the three.
TEST(FillJson, EdgeCasesInBothModes) { expect_both_modes(kFillCases); }

// Null stands for an absent color, width, dash, fill or line, but the flags none and shadow refuse
// it. A line marked none keeps its other members. Width is a signed 64-bit integer:
// 9223372036854775807 is read and one more is refused. A number spelled with a fraction or
// exponent counts as floating point even when it is whole, so 12700.0 and 1e4 both fail. In
// arrays, trailing members may be left off, as in [true,null,5], but a fifth element is an error.
const ModeCase kLineCases[] = {
    {kLine, "{}", "{}", ""},
    {kLine, R"({"none":false,"color":null,"width":null,"dash":null})", "{}", ""},
    {kLine, R"({"dash":"dash","width":12700,"none":true})", R"({"none":true,"width":12700,"dash":"dash"})", ""},
    {kLine, R"({"none":true,"color":)" RED "}", R"({"none":true,"color":)" RED "}", ""},
    {kLine, R"({"width":-1})", R"({"width":-1})", ""},
    {kLine, R"({"width":9223372036854775807})", R"({"width":9223372036854775807})", ""},
    {kLine, R"({"width":9223372036854775808})", "error: invalid value: integer `9223372036854775808`, expected i64",
     ""},
    {kLine, R"({"width":9525.5})", "error: invalid type: floating point `9525.5`, expected i64", ""},
    {kLine, R"({"width":12700.0})", "error: invalid type: floating point `12700.0`, expected i64", ""},
    {kLine, R"({"width":1e4})", "error: invalid type: floating point `10000.0`, expected i64", ""},
    {kLine, R"({"none":null})", "error: invalid type: null, expected a boolean", ""},
    {kLine, R"({"dash":"solid"})", R"({"dash":"solid"})", ""},
    {kLine, R"({"dash":"Dash"})", "error: unknown variant `Dash`, " DASHES, ""},
    {kLine, R"({"dash":"dashed"})", "error: unknown variant `dashed`, " DASHES, ""},
    {kLine, R"({"width":1,"width":2})", "error: duplicate field `width`", ""},
    {kLine, R"([true,null,5])", R"({"none":true,"width":5})", ""},
    {kLine, R"([false,null,null,"dot",1])", "error: invalid length 5, expected 4 elements in sequence", ""},
    {kLine, R"("solid")", R"(error: invalid type: string "solid", expected struct LineFormat)", ""},
    {kDash, R"({"sysDot":null})", R"("sysDot")", ""},
    {kDash, R"({"sysDot":{}})", "error: invalid type: map, expected unit", R"("sysDot")"},
    {kDash, "3", "error: invalid type: integer `3`, expected string or map", ""},
    // Shape formats: an explicit no-fill is kept; null for the flag refused.
    {kShape, "{}", "{}", ""},
    {kShape, R"({"shadow":true})", R"({"shadow":true})", ""},
    {kShape, R"({"shadow":false,"fill":null,"line":null})", "{}", ""},
    {kShape, R"({"shadow":null})", "error: invalid type: null, expected a boolean", ""},
    {kShape, R"({"fill":{"type":"none"}})", R"({"fill":{"type":"none"}})", ""},
    {kShape, R"([null,{"none":true}])", R"({"line":{"none":true}})", ""},
    {kShape, R"({"line":{"width":0.5}})", "error: invalid type: floating point `0.5`, expected i64", ""},
    {kShape, R"({"fill":{"type":"solid"}})", "error: missing field `color`", ""},
    {kShape, "[]", "{}", ""},
    {kShape, "[null,null,false,null]", "error: invalid length 4, expected 3 elements in sequence", ""},
    {kShape, "null", "error: invalid type: null, expected struct ShapeFormat", ""},
};

// The table also carries the dash and shape rows, so LineDash and ShapeFormat readers are covered
// under this name too.
TEST(LineFormatJson, EdgeCasesInBothModes) { expect_both_modes(kLineCases); }

// Records built member by member (designated initialisers would warn about
// the members left out).
ShapeFormat shape_of(std::optional<AreaFill> fill, std::optional<LineFormat> line, bool shadow = false) {
  // Starting from a default record means that a member later added to ShapeFormat keeps its own
  // default here without a change to this helper.
  ShapeFormat s;
  s.fill = std::move(fill);
  s.line = std::move(line);
  s.shadow = shadow;
  return s;
}

// The none flag is not a parameter and keeps its default, which DiagnosticText below shows to be
// false. A test that needs it set must assign it on the returned record.
LineFormat line_of(std::optional<Color> color, std::optional<std::int64_t> width = std::nullopt,
                   std::optional<LineDash> dash = std::nullopt) {
  LineFormat l;
  l.color = color;
  l.width = width;
  l.dash = dash;
  return l;
}

TEST(LineDash, NamesBothWays) {
  // The cast needs the enumerators to be numbered from 0 without gaps, in step with kNames. An
  // enumerator that has no entry in kNames is not reached by this loop.
  for (std::size_t i = 0; i < line_dash::kNames.size(); ++i) {
    const auto d = static_cast<LineDash>(i);
    // This compares the two lookups only with each other, so it shows that they are inverse, not
    // that a name belongs to the right enumerator.
    EXPECT_EQ(line_dash::from_name(line_dash::name(d)), d);
    EXPECT_EQ(*cj::write(d), "\"" + std::string(line_dash::name(d)) + "\"");
  }
  // Ties one name to its enumerator directly. Two entries swapped consistently in both directions
  // would still pass the loop above.
  EXPECT_EQ(line_dash::from_name("lgDashDotDot"), LineDash::LgDashDotDot);
  // Lookup is exact: a different case, a trailing space, an empty text or a longer word gives no
  // value instead of a nearest match.
  for (std::string_view bad : {"LgDashDotDot", "solid ", "", "Dash", "dashed"})
    EXPECT_EQ(line_dash::from_name(bad), std::nullopt) << bad;
}

// Emptiness goes by presence, not by content. A fill of none and a LineFormat with nothing set
// both make the shape non-empty, since each is an explicit choice that differs from leaving the
// member out.
TEST(ShapeFormat, IsEmpty) {
  EXPECT_TRUE(ShapeFormat{}.is_empty());
  EXPECT_FALSE(shape_of(std::nullopt, std::nullopt, true).is_empty());
  EXPECT_FALSE(shape_of(AreaFill::none(), std::nullopt).is_empty());
  EXPECT_FALSE(shape_of(std::nullopt, LineFormat{}).is_empty());
}

TEST(Fills, EqualityKeepsAbsentNoneAndStopOrderApart) {
  // The automatic fill (absent) and an explicit no-fill are different.
  EXPECT_NE(std::optional<Fill>{}, std::optional<Fill>(Fill::none()));
  // A solid fill in the automatic colour is still a fill, so it must not compare equal to no fill.
  EXPECT_NE(Fill::none(), Fill::solid(Color::auto_()));
  // A dash of Solid that was set explicitly differs from a dash that was left out, although
  // neither breaks the line.
  EXPECT_NE(line_of(std::nullopt, std::nullopt, LineDash::Solid), LineFormat{});
  const GradientStop a{0.0, Color::rgb(1, 2, 3)};
  const GradientStop b{1.0, Color::auto_()};
  // The extra parentheses are needed because the preprocessor does not treat braces as grouping:
  // without them the commas inside the initialisers would split the macro's arguments.
  EXPECT_NE((AreaFill{AreaFill::Gradient{{a, b}}}), (AreaFill{AreaFill::Gradient{{b, a}}}));
  // The angle is compared as a number, so the two zeros are equal although their bits differ. A
  // bytewise comparison would fail here.
  EXPECT_EQ((AreaFill{AreaFill::Gradient{{a, b}, -0.0}}), (AreaFill{AreaFill::Gradient{{a, b}, 0.0}}));
  // NaN is unequal to itself, and the record inherits that. Code that looks for changes by
  // comparing a record with its copy would therefore see a difference for as long as a NaN
  // remains.
  const AreaFill nan_angle{AreaFill::Gradient{{}, std::nan("")}};
  EXPECT_NE(nan_angle, nan_angle);
}

TEST(Fills, PictureBytesAreSharedByCopies) {
  const AreaFill picture{AreaFill::Picture{Media("image/png", {1, 2, 3}), true}};
  const AreaFill copy = picture;
  // Compares addresses, not bytes, so a copy that duplicated the picture data would fail here even
  // though the equality check below would still pass.
  EXPECT_EQ(std::get<AreaFill::Picture>(copy.value).media.data.get(),
            std::get<AreaFill::Picture>(picture.value).media.data.get());
  EXPECT_EQ(copy, picture);
  // Equal bytes in other storage are equal too; other bytes or types are not.
  EXPECT_EQ(picture, (AreaFill{AreaFill::Picture{Media("image/png", {1, 2, 3}), true}}));
  // Only the last byte differs here, and only the content type in the next check, so each part is
  // shown to count on its own.
  EXPECT_NE(picture, (AreaFill{AreaFill::Picture{Media("image/png", {1, 2, 4}), true}}));
  EXPECT_NE(picture, (AreaFill{AreaFill::Picture{Media("image/gif", {1, 2, 3}), true}}));
}

TEST(Fills, NonFiniteRepair) {
  const double nan = std::nan("");
  // Puts a non-finite value at three depths: the position of a stop, the second argument of that
  // stop's theme colour, and the angle, which is infinite rather than NaN. The second stop is
  // finite and must come through unchanged.
  AreaFill gradient{AreaFill::Gradient{{{nan, Color::theme(ThemeColorSlot::Accent1, nan)}, {0.5, Color::auto_()}},
                                       std::numeric_limits<double>::infinity()}};
  repair_non_finite(gradient);
  // Plain equality is enough to prove the repair complete, because a NaN left anywhere in the
  // gradient would make the two sides unequal.
  EXPECT_EQ(gradient, (AreaFill{AreaFill::Gradient{
                          {{0.0, Color::theme(ThemeColorSlot::Accent1, 0.0)}, {0.5, Color::auto_()}}, 0.0}}));
  // The bad values sit inside the colours of the fill and of the line, so the repair has to
  // descend into both optional members. The negated NaN shows that the sign makes no difference.
  ShapeFormat shape = shape_of(AreaFill::solid(Color::theme(ThemeColorSlot::Dark1, nan)),
                               line_of(Color::theme(ThemeColorSlot::Light1, -nan)));
  repair_non_finite(shape);
  // The expected colours are made without the second argument, so this also holds the repaired
  // value equal to the one that theme() uses by default.
  EXPECT_EQ(shape, shape_of(AreaFill::solid(Color::theme(ThemeColorSlot::Dark1)),
                            line_of(Color::theme(ThemeColorSlot::Light1))));
  Fill fill = Fill::solid(Color::theme(ThemeColorSlot::Accent2, nan));
  repair_non_finite(fill);
  EXPECT_EQ(fill, Fill::solid(Color::theme(ThemeColorSlot::Accent2)));
}

// A required float that is not finite never reaches the text as null: a
// release build writes 0.0, a debug build stops at the assertion.
TEST(FillsDeathTest, NonFiniteRequiredFloatIsNeverWrittenNull) {
  // Both the stop's position and the angle are NaN, so the release text below shows the
  // replacement in a nested record as well as in the outer one.
  const AreaFill bad{AreaFill::Gradient{{{std::nan(""), Color::auto_()}}, std::nan("")}};
#ifdef NDEBUG
  EXPECT_EQ(*cj::write(bad), R"({"type":"gradient","stops":[{"pos":0.0,"color":{"kind":"auto"}}],"angle":0.0})");
#else
  // EXPECT_DEATH runs the statement in a child process, so the assertion ends that process and not
  // the test program. The second argument is a pattern matched against what the child prints to
  // its error output, so rewording the assertion must keep "non-finite" in it.
  EXPECT_DEATH((void)cj::write(bad), "non-finite");
#endif
}

TEST(Formats, DiagnosticText) {
  // Unlike the JSON form, the diagnostic text leaves nothing out: false flags are printed and
  // absent members appear as None, while present ones are wrapped in Some.
  EXPECT_EQ(debug_text(shape_of(AreaFill::solid(Color::rgb(255, 0, 0)), line_of(std::nullopt, 12700, LineDash::SysDot))),
            "ShapeFormat { fill: Some(AreaFill::Solid { color: Rgb(FF0000) }), line: Some(LineFormat { none: "
            "false, color: None, width: Some(12700), dash: Some(SysDot) }), shadow: false }");
  // A variant without members prints its name alone, with no braces.
  EXPECT_EQ(debug_text(Fill::none()), "Fill::None");
}

// Random finite records: written, read back in both modes, equal, and
// rewritten byte for byte.
TEST(FormatsJson, WriteReadProperty) {
  // The generator lives outside the loop so that its state carries over from round to round. Built
  // inside, it would start again from 2087 each time.
  testing::RandomRecords gen(2087);
  for (int i = 0; i < 500; ++i) {
    testing::expect_round_trip(gen.fill());
    testing::expect_round_trip(gen.shape());
  }
}

}  // namespace
}  // namespace core_model::chart
