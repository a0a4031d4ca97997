// Picture records: the JSON form with its defaults left out, the check in
// its order with its messages, and the extensions of image types.
#include "model_sheet/picture/picture.h"

#include <gtest/gtest.h>

#include "codec/json/testing.h"

namespace model_sheet::picture {
namespace {

namespace cj = codec::json;
using cj::testing::expect_both_modes;
using cj::testing::ModeCase;
using cj::testing::read_as;
using cj::testing::Runner;
// The runners choose which type a case is read as. The outcome is compared as text: the value
// written back as JSON, or "error: " and the message.
constexpr Runner kPicture = read_as<Picture>;
constexpr Runner kZOrder = read_as<ZOrder>;

// Macros rather than constants, because neighbouring string literals are joined only when they are
// literals. Neither holds an outer comma, so each case supplies its own.
#define ANCHOR R"("anchor":{"type":"absolute","x":0,"y":0,"width":1,"height":1})"
#define MEDIA R"("media":{"contentType":"image/png","data":"iVBO"})"

// The second text in a case is the input and the third the expected outcome. Defaults are dropped
// even when the input spells them out: a null line, an empty crop and "moveAndSize" all vanish. A
// crop with one side set is written with all four, and the "#" of a colour is removed. Number
// errors here concern what the member's type can hold, so 4294967295 is still a valid id and -1 is
// not; the tighter limits are tested through check below.
const ModeCase kJsonCases[] = {
    // Defaults left out: three keys only.
    {kPicture, R"({"id":3,)" ANCHOR "," MEDIA "}", R"({"id":3,)" ANCHOR "," MEDIA "}", ""},
    // Every member, in declaration order whatever the input order; an
    // unknown key skipped; null line is none.
    {kPicture,
     R"({"transparency":30,"line":{"color":{"kind":"rgb","value":"#FF0000"},"width":12700},"crop":{"left":5},)"
     R"("editAs":"fixed","x":[1],"descr":"A cat","name":"Cat","id":4294967295,)" ANCHOR "," MEDIA "}",
     R"({"id":4294967295,"name":"Cat","descr":"A cat",)" ANCHOR "," MEDIA
     R"(,"editAs":"fixed","crop":{"left":5,"top":0,"right":0,"bottom":0},)"
     R"("line":{"color":{"kind":"rgb","value":"FF0000"},"width":12700},"transparency":30})",
     ""},
    // A kept object's text comes last.
    {kPicture, R"({"text":"Two\nlines","id":2,)" ANCHOR "," MEDIA "}", R"({"id":2,)" ANCHOR "," MEDIA R"(,"text":"Two\nlines"})",
     ""},
    // Then the relationships it names, an external one and one with its part.
    {kPicture,
     R"({"links":[{"id":"rId2","type":"t","target":"https://x","external":true},)"
     R"({"target":"../media/a.png","type":"i","id":"rId1","part":{"contentType":"image/png","data":"iVBO"}}],)"
     R"("id":2,)" ANCHOR "," MEDIA "}",
     R"({"id":2,)" ANCHOR "," MEDIA
     R"(,"links":[{"id":"rId2","type":"t","target":"https://x","external":true},)"
     R"({"id":"rId1","type":"i","target":"../media/a.png","part":{"contentType":"image/png","data":"iVBO"}}]})",
     ""},
    // A picture in a cell: its cell's value index last.
    {kPicture, R"({"cellValue":3,"zIndex":1,"id":2,)" ANCHOR "," MEDIA "}",
     R"({"id":2,)" ANCHOR "," MEDIA R"(,"zIndex":1,"cellValue":3})", ""},
    {kPicture, R"({"id":1,"line":null,"crop":{},"editAs":"moveAndSize",)" ANCHOR "," MEDIA "}",
     R"({"id":1,)" ANCHOR "," MEDIA "}", ""},
    {kPicture, R"({"id":1,)" ANCHOR "}", "error: missing field `media`", ""},
    {kPicture, R"({)" ANCHOR "," MEDIA "}", "error: missing field `id`", ""},
    {kPicture, R"({"id":1,)" MEDIA "}", "error: missing field `anchor`", ""},
    {kPicture, R"({"id":1,"id":2,)" ANCHOR "," MEDIA "}", "error: duplicate field `id`", ""},
    {kPicture, R"({"id":-1,)" ANCHOR "," MEDIA "}", "error: invalid value: integer `-1`, expected u32", ""},
    {kPicture, R"({"id":1,"transparency":256,)" ANCHOR "," MEDIA "}",
     "error: invalid value: integer `256`, expected u8", ""},
    {kPicture, R"({"id":1.5,)" ANCHOR "," MEDIA "}", "error: invalid type: floating point `1.5`, expected u32",
     ""},
    {kPicture, R"({"id":1,"editAs":"oneCell",)" ANCHOR "," MEDIA "}",
     "error: unknown variant `oneCell`, expected one of `moveAndSize`, `move`, `fixed`", ""},
    {kPicture, R"({"id":1,"crop":{"left":2147483648},)" ANCHOR "," MEDIA "}",
     "error: invalid value: integer `2147483648`, expected i32", ""},
    {kPicture, R"({"id":1,"line":{"width":1},)" ANCHOR "," MEDIA "}", "error: missing field `color`", ""},
    {kZOrder, R"("forward")", R"("forward")", ""},
    {kZOrder, R"("top")", "error: unknown variant `top`, expected one of `front`, `forward`, `backward`, `back`",
     ""},
};

TEST(PictureJson, EdgeCasesInBothModes) { expect_both_modes(kJsonCases); }

// The starting point of the check cases: an anchor with a positive size and a PNG with some bytes,
// everything else at its default. It has to pass check itself, which the first case confirms, or
// the single edits would prove nothing.
Picture valid() {
  Picture p;
  p.anchor = ChartAnchor{ChartAnchor::Absolute{0, 0, 9525, 9525}};
  p.media = core_model::Media("image/png", {0x89, 'P', 'N', 'G'});
  return p;
}

struct CheckCase {
  const char* desc;
  // A plain function pointer, so the lambdas in the table cannot capture anything.
  void (*edit)(Picture&);
  // Compared in full, so a change to the wording of a message fails here as well.
  const char* error;  // empty: passes
};

// Crop values are left, top, right, bottom. Each side may go from -1,000,000 to 1,000,000, and
// each pair of opposite sides must add up to less than 100,000: 50,000 and 49,999 pass with
// 99,999, while 50,000 twice fails. Transparency ends at 100 and line width at 254,000, with
// negative widths refused. Content types must match exactly, capitals included. Missing or empty
// image data is reported with the unsupported type message, even when the type itself is fine.
const CheckCase kCheckCases[] = {
    {"valid", [](Picture&) {}, ""},
    {"crop 1,000,000 and -1,000,000", [](Picture& p) { p.crop = {1'000'000, -1'000'000, -1'000'000, 0}; }, ""},
    {"crop 1,000,001", [](Picture& p) { p.crop.top = 1'000'001; }, "invalid chart: invalid picture format"},
    {"crop -1,000,001", [](Picture& p) { p.crop.bottom = -1'000'001; }, "invalid chart: invalid picture format"},
    {"left 50,000 right 49,999", [](Picture& p) { p.crop = {50'000, 0, 49'999, 0}; }, ""},
    {"left 50,000 right 50,000", [](Picture& p) { p.crop = {50'000, 0, 50'000, 0}; },
     "invalid chart: invalid picture format"},
    {"top + bottom 100,000", [](Picture& p) { p.crop = {0, 60'000, 0, 40'000}; },
     "invalid chart: invalid picture format"},
    {"sum 0 of extremes", [](Picture& p) { p.crop = {-1'000'000, 0, 1'000'000, 0}; }, ""},
    {"transparency 100", [](Picture& p) { p.transparency = 100; }, ""},
    {"transparency 101", [](Picture& p) { p.transparency = 101; }, "invalid chart: invalid picture format"},
    {"line 254,000", [](Picture& p) { p.line = PictureLine{{}, 254'000}; }, ""},
    {"line 254,001", [](Picture& p) { p.line = PictureLine{{}, 254'001}; }, "invalid chart: invalid picture format"},
    {"line -1", [](Picture& p) { p.line = PictureLine{{}, -1}; }, "invalid chart: invalid picture format"},
    {"capital PNG", [](Picture& p) { p.media.content_type = "image/PNG"; },
     "invalid chart: unsupported picture type \"image/PNG\""},
    {"image/jpg", [](Picture& p) { p.media.content_type = "image/jpg"; },
     "invalid chart: unsupported picture type \"image/jpg\""},
    {"tiff is not a picture type", [](Picture& p) { p.media.content_type = "image/tiff"; },
     "invalid chart: unsupported picture type \"image/tiff\""},
    {"svg passes", [](Picture& p) { p.media.content_type = "image/svg+xml"; }, ""},
    {"metafiles pass", [](Picture& p) { p.media.content_type = "image/x-emf"; }, ""},
    {"old metafiles pass", [](Picture& p) { p.media.content_type = "image/x-wmf"; }, ""},
    {"a kept drawing object passes", [](Picture& p) { p.media.content_type = std::string(kKeptObjectType); }, ""},
    {"a metafile type without x- does not", [](Picture& p) { p.media.content_type = "image/emf"; },
     "invalid chart: unsupported picture type \"image/emf\""},
    {"empty data", [](Picture& p) { p.media = core_model::Media("image/png", {}); },
     "invalid chart: unsupported picture type \"image/png\""},
    {"no data at all", [](Picture& p) { p.media.data = nullptr; },
     "invalid chart: unsupported picture type \"image/png\""},
    // The order: anchor before crop, crop before type.
    {"bad anchor and bad crop",
     [](Picture& p) {
       // A width of -1 makes the anchor invalid, and the crop set next is over its limit too. Only
       // the anchor message may come back, which fixes the order of the two steps.
       p.anchor = ChartAnchor{ChartAnchor::Absolute{0, 0, -1, 1}};
       p.crop.left = 2'000'000;
     },
     "invalid chart: invalid anchor"},
    {"bad crop and bad type",
     [](Picture& p) {
       // Both the crop and the type are bad; the format message shows that the crop is looked at
       // first.
       p.crop.left = 2'000'000;
       p.media.content_type = "text/html";
     },
     "invalid chart: invalid picture format"},
};

TEST(PictureCheck, StepsInOrderWithTheirMessages) {
  for (const CheckCase& c : kCheckCases) {
    // Built anew for each case, so that one edit cannot leak into the next.
    Picture p = valid();
    c.edit(p);
    const auto ok = check(p);
    // Success is turned into an empty string to match the empty error in the table; the error is
    // read only when the check failed.
    EXPECT_EQ(ok ? std::string() : ok.error().to_string(), c.error) << c.desc;
  }
}

// Types without an extension of their own fall back to "png", the empty string included. The
// comparison heeds case, so "image/GIF" ends up as "png" while "image/gif" gives "gif". JPEG keeps
// the long form "jpeg".
TEST(PictureExtension, ByteForByte) {
  // "image/tiff" gets an extension here although check refuses it as a picture type: this function
  // answers for any string and does not validate.
  const std::pair<const char*, const char*> cases[] = {
      {"image/png", "png"},      {"image/tiff", "png"}, {"", "png"},           {"image/GIF", "png"},
      {"image/jpeg", "jpeg"},    {"image/gif", "gif"},  {"image/bmp", "bmp"},  {"image/webp", "webp"},
      {"image/svg+xml", "svg"},  {"image/x-emf", "emf"}, {"image/x-wmf", "wmf"},
  };
  for (const auto& [type, ext] : cases) EXPECT_EQ(picture_extension(type), ext) << type;
}

// Cloning a picture must not duplicate its image, which may be large.
TEST(PictureCopy, SharesTheImageBytes) {
  const Picture p = valid();
  const Picture copy = p.clone();
  EXPECT_EQ(copy, p);
  // Equality alone would also hold for a deep copy, so the pointers are compared to prove that
  // both pictures use the same buffer. Code that edits the bytes through one of them would change
  // the other.
  EXPECT_EQ(copy.media.data.get(), p.media.data.get());
}

}  // namespace
}  // namespace model_sheet::picture
