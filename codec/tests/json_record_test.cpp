// The generic record reader and writer: one table of texts read as declared
// records, from text and from a buffered value, with every rule and failure
// text, and what each successful read writes back.
#include "codec/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "codec/base64.h"

namespace demo {

namespace cj = codec::json;

// The order in the description is both the order of the elements in the array form and the order
// of writing, so changing it changes the accepted arrays and the output.
struct Rect {
  std::uint32_t r0 = 0, c0 = 0, r1 = 0, c1 = 0;
  static constexpr auto json = cj::members("Rect", cj::required("r0", &Rect::r0), cj::required("c0", &Rect::c0),
                                           cj::required("r1", &Rect::r1), cj::required("c1", &Rect::c1));
};

struct StyleRename {
  std::string from, to;
  static constexpr auto json =
      cj::members("StyleRename", cj::required("from", &StyleRename::from), cj::required("to", &StyleRename::to));
};

// The names below are matched to the enumerators by position, starting at 0. An enumerator added
// or moved here needs the same change in the list of names.
enum class PasteOperation { None, Add, Subtract, Multiply, Divide };
// An enumeration cannot hold a static member, so its description is a function found by
// argument-dependent lookup through type_t. It has to stay in the namespace of the type it
// describes.
constexpr auto json_description(cj::type_t<PasteOperation>) {
  return cj::enumeration<PasteOperation>("PasteOperation", "none", "add", "subtract", "multiply", "divide");
}

enum class Axis { Rows, Columns };
constexpr auto json_description(cj::type_t<Axis>) { return cj::enumeration<Axis>("Axis", "rows", "columns"); }

// An enumeration that reads its string form only.
enum class Tone { Light, Dark };
// Without strings_only an enumeration also reads a map with one key, such as {"add":null}. Here
// {"dark":null} is refused, and the message expects a string instead of a string or map.
constexpr auto json_description(cj::type_t<Tone>) {
  return cj::enumeration<Tone>("Tone", "light", "dark").strings_only();
}

// Every member is defaulted, so a row can name just the one width it tests. Whole numbers must fit
// exactly: 255 reads as u8 and 256 is an invalid value, while 1e300 is refused for f32 instead of
// becoming infinity.
struct Widths {
  std::uint8_t u8 = 0;
  std::uint16_t u16 = 0;
  std::int32_t i32 = 0;
  std::int64_t i64 = 0;
  std::uint64_t u64 = 0;
  float f32 = 0;
  double f64 = 0;
  static constexpr auto json =
      cj::members("Widths", cj::defaulted("u8", &Widths::u8), cj::defaulted("u16", &Widths::u16),
                  cj::defaulted("i32", &Widths::i32), cj::defaulted("i64", &Widths::i64),
                  cj::defaulted("u64", &Widths::u64), cj::defaulted("f32", &Widths::f32),
                  cj::defaulted("f64", &Widths::f64));
};

struct Shapes {
  std::optional<std::pair<std::uint32_t, std::uint32_t>> last;
  std::vector<std::string> names;
  std::map<std::string, std::int32_t> counts;
  std::optional<PasteOperation> operation;
  // Takes a value of whatever shape and keeps its order and duplicates: {"z":[1,2.5,"x"],"z":null}
  // comes back as it was. It is left out of the output while it equals a default Value.
  cj::Value extra;
  static constexpr auto json =
      cj::members("Shapes", cj::optional("last", &Shapes::last), cj::defaulted("names", &Shapes::names),
                  cj::defaulted("counts", &Shapes::counts).skip_if_empty(),
                  cj::optional("operation", &Shapes::operation).skip_if_empty(),
                  cj::defaulted("extra", &Shapes::extra).skip_if_default());
};

// The command kinds used by the table: required, optional, trailing-optional,
// defaulted members, a unit kind and a recursive one.
struct SetInput {
  std::uint32_t sheet = 0, row = 0, col = 0;
  std::string input;
  static constexpr auto json =
      cj::members("SetInput", cj::required("sheet", &SetInput::sheet), cj::required("row", &SetInput::row),
                  cj::required("col", &SetInput::col), cj::required("input", &SetInput::input));
};
struct SetColWidth {
  std::uint32_t sheet = 0, col = 0;
  // Absent and null both read as no value, and it is written back as null since nothing skips it.
  // In the array form its place must be filled: [0,1] is refused with length 2, [0,1,null] is
  // accepted.
  std::optional<double> width;
  static constexpr auto json =
      cj::members("SetColWidth", cj::required("sheet", &SetColWidth::sheet), cj::required("col", &SetColWidth::col),
                  cj::optional("width", &SetColWidth::width));
};
struct AddSheet {
  std::string name;
  std::optional<std::uint32_t> index;
  // optional_trailing lets the array form stop early, so ["Data"] reads with no index. With
  // skip_if_empty the member is then left out of the output instead of being written as null.
  static constexpr auto json = cj::members("AddSheet", cj::required("name", &AddSheet::name),
                                           cj::optional_trailing("index", &AddSheet::index).skip_if_empty());
};
struct SetTableStyles {
  std::vector<StyleRename> renamed;
  bool columns = false;
  // The same 100 stands in the description, so a value built in code and one read from {} agree.
  // There is no skip rule, so the default is still written out.
  std::uint32_t zoom = 100;
  static constexpr auto json = cj::members(
      "SetTableStyles", cj::defaulted("renamed", &SetTableStyles::renamed),
      cj::defaulted("columns", &SetTableStyles::columns), cj::defaulted("zoom", &SetTableStyles::zoom, 100u));
};
struct CalculateNow {};
// Compound and Command contain each other. The forward declaration is enough for the vector below,
// which may be declared over an incomplete type as long as that type is complete before the
// vector's members are used.
struct Command;
struct Compound {
  std::vector<Command> commands;
  static constexpr auto json = cj::members("Compound", cj::required("commands", &Compound::commands));
};
struct Command : std::variant<SetInput, SetColWidth, AddSheet, SetTableStyles, CalculateNow, Compound> {
  using variant::variant;
  // The order of the kinds is also a numeric tag: read from a buffered value, {"type":1} means
  // setColWidth and 6 is too large. Read from text, a number is no tag at all. Reordering the
  // kinds would change what such numbers mean.
  static constexpr auto json =
      cj::tagged<Command>("CalcCommand", "type", cj::alt<SetInput>("setInput"), cj::alt<SetColWidth>("setColWidth"),
                          cj::alt<AddSheet>("addSheet"), cj::alt<SetTableStyles>("setTableStyles"),
                          cj::alt<CalculateNow>("calculateNow"), cj::alt<Compound>("compound"));
};

// A tag and a content member; Rgb has its own text form through a custom codec.
struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};
// Both functions are declared ahead because the description names them, and their bodies stand
// further down.
cj::Status read_rgb(const cj::Reader&, const cj::Value& v, Rgb& out);
void write_rgb(cj::Writer& w, const Rgb& c);
constexpr auto json_description(cj::type_t<Rgb>) { return cj::custom<Rgb>("a hex colour", read_rgb, write_rgb); }

enum class ThemeColorSlot { Dark1, Light1, Accent1 };
constexpr auto json_description(cj::type_t<ThemeColorSlot>) {
  return cj::enumeration<ThemeColorSlot>("ThemeColorSlot", "dark1", "light1", "accent1");
}
struct Auto {};
struct Theme {
  ThemeColorSlot slot = ThemeColorSlot::Dark1;
  double tint = 0;
  // object_only takes away the array form that records have otherwise, so ["dark1",0] is refused
  // with an invalid type, not read as slot and tint.
  static constexpr auto json =
      cj::members("Theme", cj::required("slot", &Theme::slot), cj::required("tint", &Theme::tint)).object_only();
};
using Color = std::variant<Auto, Rgb, Theme>;
// Color is an alias of a std::variant and has no body to hold a static description, so the
// function form is used. Auto is a unit kind whose content may be absent or null; rgb and theme
// need theirs, and a missing one gives missing field `value`.
constexpr auto json_description(cj::type_t<Color>) {
  return cj::adjacent<Color>("Color", "kind", "value", cj::alt<Auto>("auto"), cj::alt<Rgb>("rgb"),
                             cj::alt<Theme>("theme"));
}

cj::Status read_rgb(const cj::Reader&, const cj::Value& v, Rgb& out) {
  // The kind has to be tested before as_string is taken. Otherwise a number or a map would be
  // asked for a string it does not hold.
  if (!v.is_string()) return std::unexpected(cj::errors::invalid_type(v, "a hex colour"));
  const std::string& s = v.as_string();
  // Gives 0 to 15 for a digit in either case, and -1 for everything else, which the caller tests
  // before combining two digits.
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  // The length is counted in bytes and tested before indexing, since the loop below reads
  // positions 0 to 5. The text has no leading mark: "#FFF" fails here with length 4, before its
  // characters are looked at.
  if (s.size() != 6) return std::unexpected(cj::errors::custom("invalid hex color length " + std::to_string(s.size())));
  std::uint8_t parts[3];
  for (int i = 0; i < 3; ++i) {
    // For "ff8000" the second round takes positions 2 and 3: 8 and 0 give 8 * 16 + 0 = 128.
    int hi = hex(s[2 * i]), lo = hex(s[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::unexpected(cj::errors::custom("invalid character in hex color"));
    parts[i] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  // Assigned only after the six digits have passed, so a refused text leaves out as it was.
  out = {parts[0], parts[1], parts[2]};
  return {};
}

// Writes two uppercase digits a channel, high half first, so 255 gives FF and 0 gives 00. The
// reader takes either case, which makes "ff8000" come back as "FF8000": the same colour in one
// spelling.
void write_rgb(cj::Writer& w, const Rgb& c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string s;
  for (std::uint8_t p : {c.r, c.g, c.b}) {
    s += kHex[p >> 4];
    s += kHex[p & 15];
  }
  w.string(s);
}

// With skip_if_empty an absent colour leaves no trace in the output, so a row for color shows
// nothing of highlight and the other way round.
struct Styled {
  std::optional<Color> color;
  std::optional<Color> highlight;
  static constexpr auto json =
      cj::members("Styled", cj::optional("color", &Styled::color).skip_if_empty(),
                  cj::optional("highlight", &Styled::highlight).skip_if_empty());
};

// A member with its own codec: bytes carried as base64.
struct Media {
  std::string content_type;
  std::shared_ptr<const std::vector<std::uint8_t>> data;
  // The codec is set on this one member, not on its type. Lenient concerns the unused low bits of
  // the last digit: "QR==" decodes to the same single byte as "QQ==" and is written back as the
  // latter. The length still has to be a multiple of 4, so "YQ" is refused.
  static constexpr auto json = cj::members("Media", cj::required("contentType", &Media::content_type),
                                           cj::required("data", &Media::data).with<cj::Base64Lenient>());
};

// Flattened members, a conditional writer and a check after reading.
struct ColInfo {
  std::optional<double> width;
  bool hidden = false;
  std::uint32_t style = 0;
  // Three ways to leave a member out: no value, equal to the default, or a predicate of its own.
  // With none set, a flattened ColInfo adds nothing to its owner's output.
  static constexpr auto json =
      cj::members("ColInfo", cj::optional("width", &ColInfo::width).skip_if_empty(),
                  cj::defaulted("hidden", &ColInfo::hidden).skip_if_default(),
                  cj::defaulted("style", &ColInfo::style).skip_if([](std::uint32_t s) { return s == 0; }));
};
struct ColSnapshot {
  std::uint32_t col = 0;
  ColInfo info;
  // Runs once the members, flattened ones included, have been read. An absent width passes and so
  // does 0. isfinite is needed beside the sign test because NaN < 0 is false and would slip
  // through.
  static cj::Status validate(const ColSnapshot& c) {
    if (c.info.width && (!std::isfinite(*c.info.width) || *c.info.width < 0))
      return std::unexpected(cj::errors::custom("invalid width/height"));
    return {};
  }
  // The members of info are read from and written into the same object as col, so a text such as
  // {"width":12.5,"col":3} may mix them in whatever order, and [3] is refused.
  static constexpr auto json =
      cj::members("ColSnapshot", cj::required("col", &ColSnapshot::col), cj::flatten(&ColSnapshot::info));
};

// Untagged: a number or a text.
struct ChartValue : std::variant<double, std::string> {
  using variant::variant;
  // There is no tag, so the alternatives are tried in the order of the variant. A whole number
  // matches double and is written with a point, 1 as 1.0; true matches neither, and the fault then
  // names the whole enumeration, not one of its alternatives.
  static constexpr auto json = cj::untagged<ChartValue>("ChartValue");
};
struct Series {
  // The optional takes null before the untagged value is asked, so a gap in the list reads as no
  // value and is written as null again.
  std::vector<std::optional<ChartValue>> values;
  static constexpr auto json = cj::members("Series", cj::required("values", &Series::values));
};

// Described outside the struct: its check reads members, which a static
// member's initializer inside the struct may not (the type is incomplete
// there, and clang refuses it).
struct Strict {
  bool a = false;
  bool b = false;
};
// deny_unknown_fields turns a stray member into a fault that lists the known names, where other
// records skip it. The check runs on the whole record after reading: either flag alone passes,
// both together fail.
constexpr auto json_description(cj::type_t<Strict>) {
  return cj::members("Strict", cj::defaulted("a", &Strict::a), cj::defaulted("b", &Strict::b))
      .deny_unknown_fields()
      .validate([](const Strict& s) -> cj::Status {
        if (s.a && s.b) return std::unexpected(cj::errors::custom("a and b exclude each other"));
        return {};
      });
}

// Member names of every form a record's constant names take: one to be
// escaped, an empty one, a long one, members left out before and between
// written ones, a flattened record and one reached through an ADL
// description.
struct Named {
  // The rest of this record hangs on whether first is written. When it is 0 and skipped, the
  // quoted name becomes the first one in the object and must come without a comma.
  std::uint32_t first = 0;
  std::string quoted;
  std::optional<std::int32_t> gap;
  bool long_named = false;
  std::string empty_named;
  ColInfo info;
  Axis axis = Axis::Rows;
};
// The flattened info sits between two required members, so the comma before "axis" has to be right
// whether info writes three members, one or none.
constexpr auto json_description(cj::type_t<Named>) {
  return cj::members("Named", cj::defaulted("first", &Named::first).skip_if_default(),
                     cj::required("say \"hi\"\n", &Named::quoted), cj::optional("gap", &Named::gap).skip_if_empty(),
                     cj::required("aMemberNameLongerThanSixteenBytes", &Named::long_named),
                     cj::required("", &Named::empty_named), cj::flatten(&Named::info), cj::required("axis", &Named::axis));
}

}  // namespace demo

namespace codec::json {
namespace {

// Text reads straight from the characters and can place a fault; Buffered reads from a tree that
// was parsed beforehand and carries no positions.
enum class Mode { Text, Buffered };

// Reads `text` as T in `mode`: "=" followed by what the value writes back, or
// "!" followed by the failure's full text.
template <class T>
std::string run(std::string_view text, Mode mode) {
  // The return type is spelled out because the branches return different types, a finished result
  // and an std::unexpected. Buffered mode can still fail in parse, and then the error keeps the
  // parser's position.
  std::expected<T, JsonError> r = [&]() -> std::expected<T, JsonError> {
    if (mode == Mode::Text) return read<T>(text);
    auto tree = parse(text);
    if (!tree) return std::unexpected(tree.error());
    return read_value<T>(*tree);
  }();
  // The first character tells the outcomes apart, so a read that was meant to fail cannot match by
  // its text alone. A failed write starts with neither mark and so agrees with no row of the
  // table.
  if (!r) return "!" + r.error().text();
  auto out = write(*r);
  if (!out) return "write failed: " + out.error().text();
  return "=" + *out;
}

// The reader is a plain function pointer to an instance of run, which lets rows for different
// records share one array.
struct Case {
  const char* desc;
  std::string (*reader)(std::string_view, Mode);
  Mode mode;
  const char* text;
  const char* outcome;
};

// In the table below, failing rows read with T end in a position and failing rows read with B have
// none.
constexpr Mode T = Mode::Text;
constexpr Mode B = Mode::Buffered;

// A row gives a description, a reader, a mode, a text and the outcome in the form run returns. A
// fault is placed where it is noticed: {"r0":0,"c0":0,"r1":0} lacks c1, which is known only at the
// closing brace, column 22. Some rows pin the order of checks: a wrong type in a member read early
// wins over a missing one, and a first tag that is unknown wins over a second tag. Others pin
// where the two modes differ, such as {"add":{}}, accepted from a buffered value and refused from
// text.
const Case kCases[] = {
    // Records: object form, member rules.
    {"all members", run<demo::Rect>, T, R"({"r0":1,"c0":2,"r1":3,"c1":4})", R"(={"r0":1,"c0":2,"r1":3,"c1":4})"},
    {"any order", run<demo::Rect>, B, R"({"c1":4,"r1":3,"c0":2,"r0":1})", R"(={"r0":1,"c0":2,"r1":3,"c1":4})"},
    {"unknown skipped", run<demo::Rect>, B, R"({"r0":1,"sheet":[{"x":1}],"c0":2,"r1":3,"c1":4})",
     R"(={"r0":1,"c0":2,"r1":3,"c1":4})"},
    {"names exact", run<demo::Rect>, B, R"({"R0":1,"r0 ":1,"c0":2,"r1":3,"c1":4})", "!missing field `r0`"},
    {"escaped name", run<demo::Rect>, B, R"({"\u0072\u0030":1,"c0":2,"r1":3,"c1":4})",
     R"(={"r0":1,"c0":2,"r1":3,"c1":4})"},
    {"first missing", run<demo::Rect>, B, R"({"r0":0,"c0":0})", "!missing field `r1`"},
    {"missing with position", run<demo::Rect>, T, R"({"r0":0,"c0":0,"r1":0})", "!missing field `c1` at line 1 column 22"},
    {"duplicate", run<demo::Rect>, B, R"({"r0":1,"r0":1,"c0":2,"r1":3,"c1":4})", "!duplicate field `r0`"},
    {"duplicate of null", run<demo::SetColWidth>, B, R"({"sheet":0,"col":0,"width":null,"width":1})",
     "!duplicate field `width`"},
    {"type before missing", run<demo::SetInput>, B, R"({"row":"1"})", R"(!invalid type: string "1", expected u32)"},
    {"type with position", run<demo::SetInput>, T, "{\"sheet\":0,\n \"row\":true}",
     "!invalid type: boolean `true`, expected u32 at line 2 column 11"},
    {"u32 max", run<demo::Rect>, B, R"({"r0":4294967295,"c0":0,"r1":0,"c1":0})",
     R"(={"r0":4294967295,"c0":0,"r1":0,"c1":0})"},
    {"u32 overflow", run<demo::Rect>, B, R"({"r0":4294967296})", "!invalid value: integer `4294967296`, expected u32"},
    {"u32 negative", run<demo::Rect>, B, R"({"r0":-1})", "!invalid value: integer `-1`, expected u32"},
    {"u32 fraction", run<demo::Rect>, B, R"({"r0":1.5})", "!invalid type: floating point `1.5`, expected u32"},
    {"u32 from 1.0", run<demo::Rect>, B, R"({"r0":1.0})", "!invalid type: floating point `1.0`, expected u32"},
    {"u32 from 1e0", run<demo::Rect>, B, R"({"r0":1e0})", "!invalid type: floating point `1.0`, expected u32"},
    {"u32 from huge", run<demo::Rect>, B, R"({"r0":18446744073709551616})",
     "!invalid type: floating point `1.8446744073709552e19`, expected u32"},
    {"record from null", run<demo::StyleRename>, B, "null", "!invalid type: null, expected struct StyleRename"},
    {"record from string", run<demo::StyleRename>, T, R"("a\"b")",
     R"(!invalid type: string "a\"b", expected struct StyleRename at line 1 column 6)"},
    {"record from number", run<demo::StyleRename>, B, "-5", "!invalid type: integer `-5`, expected struct StyleRename"},

    // Records: array form.
    {"array form", run<demo::StyleRename>, B, R"(["a","b"])", R"(={"from":"a","to":"b"})"},
    {"array too short", run<demo::StyleRename>, B, R"(["a"])",
     "!invalid length 1, expected struct StyleRename with 2 elements"},
    {"array too long", run<demo::StyleRename>, B, R"(["a","b",1])", "!invalid length 3, expected 2 elements in sequence"},
    {"array element type", run<demo::StyleRename>, T, R"(["a",2])",
     "!invalid type: integer `2`, expected a string at line 1 column 6"},
    {"object only", run<demo::Theme>, B, R"(["dark1",0])", "!invalid type: sequence, expected struct Theme"},

    // Presence: optional, optional at the end of the array, defaulted.
    {"optional absent", run<demo::SetColWidth>, B, R"({"sheet":0,"col":1})", R"(={"sheet":0,"col":1,"width":null})"},
    {"optional null", run<demo::SetColWidth>, B, R"({"sheet":0,"col":1,"width":null})",
     R"(={"sheet":0,"col":1,"width":null})"},
    {"double from integer", run<demo::SetColWidth>, B, R"({"sheet":0,"col":1,"width":12})",
     R"(={"sheet":0,"col":1,"width":12.0})"},
    {"optional names its type", run<demo::SetColWidth>, B, R"({"sheet":0,"col":1,"width":"x"})",
     R"(!invalid type: string "x", expected f64)"},
    {"optional needs its element", run<demo::SetColWidth>, B, R"([0,1])",
     "!invalid length 2, expected struct SetColWidth with 3 elements"},
    {"optional element null", run<demo::SetColWidth>, B, R"([0,1,null])", R"(={"sheet":0,"col":1,"width":null})"},
    {"trailing optional left off", run<demo::AddSheet>, B, R"(["Data"])", R"(={"name":"Data"})"},
    {"trailing optional given", run<demo::AddSheet>, B, R"(["Data",2])", R"(={"name":"Data","index":2})"},
    {"defaulted absent", run<demo::SetTableStyles>, B, "{}", R"(={"renamed":[],"columns":false,"zoom":100})"},
    {"defaulted refuses null", run<demo::SetTableStyles>, B, R"({"renamed":null})",
     "!invalid type: null, expected a sequence"},
    {"defaulted bool refuses null", run<demo::SetTableStyles>, B, R"({"columns":null})",
     "!invalid type: null, expected a boolean"},
    {"defaulted in array", run<demo::SetTableStyles>, B, R"([[["a","b"]]])",
     R"(={"renamed":[{"from":"a","to":"b"}],"columns":false,"zoom":100})"},
    {"empty array all defaults", run<demo::SetTableStyles>, B, "[]", R"(={"renamed":[],"columns":false,"zoom":100})"},
    {"deep list element", run<demo::SetTableStyles>, B,
     R"({"renamed":[{"from":"a","to":"b"},["c","d"],{"from":"e"}]})", "!missing field `to`"},
    {"deep element position", run<demo::SetTableStyles>, T, R"({"renamed":[["a","b"],{"from":"e"}]})",
     "!missing field `to` at line 1 column 34"},

    // Integer widths and floats.
    {"widths in range", run<demo::Widths>, B,
     R"({"u8":255,"u16":65535,"i32":-2147483648,"i64":-9223372036854775808,"u64":18446744073709551615,"f32":1.5,"f64":-0.0})",
     R"(={"u8":255,"u16":65535,"i32":-2147483648,"i64":-9223372036854775808,"u64":18446744073709551615,"f32":1.5,"f64":-0.0})"},
    {"u8 overflow", run<demo::Widths>, B, R"({"u8":256})", "!invalid value: integer `256`, expected u8"},
    {"u16 overflow", run<demo::Widths>, B, R"({"u16":65536})", "!invalid value: integer `65536`, expected u16"},
    {"i32 underflow", run<demo::Widths>, B, R"({"i32":-2147483649})",
     "!invalid value: integer `-2147483649`, expected i32"},
    {"i32 overflow", run<demo::Widths>, B, R"({"i32":2147483648})", "!invalid value: integer `2147483648`, expected i32"},
    {"i64 overflow", run<demo::Widths>, B, R"({"i64":9223372036854775808})",
     "!invalid value: integer `9223372036854775808`, expected i64"},
    {"u64 negative", run<demo::Widths>, B, R"({"u64":-1})", "!invalid value: integer `-1`, expected u64"},
    {"f32 overflow", run<demo::Widths>, B, R"({"f32":1e300})", "!invalid value: floating point `1e300`, expected f32"},
    {"f64 from bool", run<demo::Widths>, B, R"({"f64":false})", "!invalid type: boolean `false`, expected f64"},
    {"f64 exponent form", run<demo::Widths>, B, R"({"f64":1e16})",
     R"(={"u8":0,"u16":0,"i32":0,"i64":0,"u64":0,"f32":0.0,"f64":1e16})"},

    // Other shapes.
    {"tuple", run<demo::Shapes>, B, R"({"last":[2,3]})", R"(={"last":[2,3],"names":[]})"},
    {"tuple short", run<demo::Shapes>, B, R"({"last":[2]})", "!invalid length 1, expected a tuple of size 2"},
    {"tuple long", run<demo::Shapes>, B, R"({"last":[2,3,4]})", "!invalid length 3, expected 2 elements in sequence"},
    {"tuple from map", run<demo::Shapes>, B, R"({"last":{}})", "!invalid type: map, expected a tuple of size 2"},
    {"sequence from string", run<demo::Shapes>, B, R"({"names":"a"})", R"(!invalid type: string "a", expected a sequence)"},
    {"map keeps last", run<demo::Shapes>, B, R"({"counts":{"b":1,"a":2,"b":3}})",
     R"(={"last":null,"names":[],"counts":{"a":2,"b":3}})"},
    {"map from sequence", run<demo::Shapes>, B, R"({"counts":[]})", "!invalid type: sequence, expected a map"},
    {"generic value kept", run<demo::Shapes>, B, R"({"extra":{"z":[1,2.5,"x"],"z":null}})",
     R"(={"last":null,"names":[],"extra":{"z":[1,2.5,"x"],"z":null}})"},

    // Unit enumerations.
    {"enum name", run<demo::Shapes>, B, R"({"operation":"add"})", R"(={"last":null,"names":[],"operation":"add"})"},
    {"enum map null", run<demo::Shapes>, T, R"({"operation":{"add":null}})",
     R"(={"last":null,"names":[],"operation":"add"})"},
    {"enum map {} buffered", run<demo::Shapes>, B, R"({"operation":{"add":{}}})",
     R"(={"last":null,"names":[],"operation":"add"})"},
    {"enum map {} from text", run<demo::Shapes>, T, R"({"operation":{"add":{}}})",
     "!invalid type: map, expected unit at line 1 column 22"},
    {"enum unknown", run<demo::Shapes>, B, R"({"operation":"Add"})",
     "!unknown variant `Add`, expected one of `none`, `add`, `subtract`, `multiply`, `divide`"},
    {"enum unknown key", run<demo::Shapes>, B, R"({"operation":{"Add":null}})",
     "!unknown variant `Add`, expected one of `none`, `add`, `subtract`, `multiply`, `divide`"},
    {"enum number", run<demo::Shapes>, B, R"({"operation":1})", "!invalid type: integer `1`, expected string or map"},
    {"enum sequence unit", run<demo::Shapes>, B, R"({"operation":{"add":[]}})",
     "!invalid type: sequence, expected unit"},
    {"enum integer unit", run<demo::Shapes>, B, R"({"operation":{"add":0}})", "!invalid type: integer `0`, expected unit"},
    {"enum empty map", run<demo::Shapes>, B, R"({"operation":{}})", "!invalid value: map, expected map with a single key"},
    {"enum two keys", run<demo::Shapes>, B, R"({"operation":{"add":null,"none":null}})",
     "!invalid value: map, expected map with a single key"},
    {"strings-only enum name", run<demo::Tone>, B, R"("dark")", R"(="dark")"},
    {"strings-only enum refuses a map", run<demo::Tone>, B, R"({"dark":null})",
     "!invalid type: map, expected a string"},
    {"strings-only enum refuses a number", run<demo::Tone>, B, "1", "!invalid type: integer `1`, expected a string"},
    {"strings-only enum unknown", run<demo::Tone>, B, R"("Dark")",
     "!unknown variant `Dark`, expected `light` or `dark`"},

    // Tagged enumerations: tag in the object or first in the array.
    {"tag first", run<demo::Command>, B, R"({"type":"setInput","sheet":0,"row":1,"col":2,"input":"x","colour":"red"})",
     R"(={"type":"setInput","sheet":0,"row":1,"col":2,"input":"x"})"},
    {"tag last", run<demo::Command>, B, R"({"sheet":0,"row":1,"col":2,"input":"x","type":"setInput"})",
     R"(={"type":"setInput","sheet":0,"row":1,"col":2,"input":"x"})"},
    {"tag array", run<demo::Command>, B, R"(["setInput",0,1,2,"x"])",
     R"(={"type":"setInput","sheet":0,"row":1,"col":2,"input":"x"})"},
    {"tag index buffered", run<demo::Command>, B, R"({"type":1,"sheet":0,"col":2,"width":30})",
     R"(={"type":"setColWidth","sheet":0,"col":2,"width":30.0})"},
    {"tag index too large", run<demo::Command>, B, R"({"type":6})",
     "!invalid value: integer `6`, expected variant index 0 <= i < 6"},
    {"tag index from text", run<demo::Command>, T, R"({"type":1})",
     "!invalid type: integer `1`, expected variant identifier at line 1 column 9"},
    {"tag negative", run<demo::Command>, B, R"({"type":-1})", "!invalid type: integer `-1`, expected variant identifier"},
    {"tag fraction", run<demo::Command>, B, R"({"type":1.0})",
     "!invalid type: floating point `1.0`, expected variant identifier"},
    {"tag unknown", run<demo::Command>, T, R"({"type":"SetInput"})",
     "!unknown variant `SetInput`, expected one of `setInput`, `setColWidth`, `addSheet`, `setTableStyles`, "
     "`calculateNow`, `compound` at line 1 column 18"},
    {"tag missing", run<demo::Command>, T, R"({"Type":"setInput"})", "!missing field `type` at line 1 column 19"},
    {"tag missing array", run<demo::Command>, B, "[]", "!missing field `type`"},
    {"tag duplicate", run<demo::Command>, B, R"({"type":"calculateNow","type":"bogus"})", "!duplicate field `type`"},
    {"tag read before duplicate", run<demo::Command>, B, R"({"type":"bogus","type":"calculateNow"})",
     "!unknown variant `bogus`, expected one of `setInput`, `setColWidth`, `addSheet`, `setTableStyles`, "
     "`calculateNow`, `compound`"},
    {"not object nor array", run<demo::Command>, B, R"("calculateNow")",
     R"(!invalid type: string "calculateNow", expected internally tagged enum CalcCommand)"},
    {"unit kind ignores members", run<demo::Command>, B, R"({"type":"calculateNow","sheet":3,"extra":[1,2]})",
     R"(={"type":"calculateNow"})"},
    {"unit kind array", run<demo::Command>, B, R"(["calculateNow"])", R"(={"type":"calculateNow"})"},
    {"unit kind array extra", run<demo::Command>, B, R"(["calculateNow",1,2])",
     "!invalid length 2, expected 0 elements in sequence"},
    {"variant too short", run<demo::Command>, B, R"(["setInput",0,0,0])",
     "!invalid length 3, expected struct variant CalcCommand::SetInput with 4 elements"},
    {"variant optional element", run<demo::Command>, B, R"(["setColWidth",0,1])",
     "!invalid length 2, expected struct variant CalcCommand::SetColWidth with 3 elements"},
    {"variant too long", run<demo::Command>, B, R"(["addSheet","a",1,2])",
     "!invalid length 3, expected 2 elements in sequence"},
    {"variant trailing default", run<demo::Command>, B, R"(["addSheet","Data"])", R"(={"type":"addSheet","name":"Data"})"},
    {"payload failure unpositioned inside, positioned at the command", run<demo::Command>, T,
     R"({"type":"setInput","sheet":"0"})", R"(!invalid type: string "0", expected u32 at line 1 column 31)"},
    {"payload missing", run<demo::Command>, B, R"({"type":"compound"})", "!missing field `commands`"},
    {"nested compound", run<demo::Command>, B,
     R"({"type":"compound","commands":[{"type":"compound","commands":[]},{"type":"calculateNow"}]})",
     R"(={"type":"compound","commands":[{"type":"compound","commands":[]},{"type":"calculateNow"}]})"},
    {"nested failure names no element", run<demo::Command>, B,
     R"({"type":"compound","commands":[{"type":"calculateNow"},{"sheet":1}]})", "!missing field `type`"},

    // Tag and content members.
    {"adjacent", run<demo::Styled>, T, R"({"color":{"kind":"rgb","value":"ff8000"}})", R"(={"color":{"kind":"rgb","value":"FF8000"}})"},
    {"adjacent content first", run<demo::Styled>, B, R"({"color":{"value":"ff8000","alpha":1,"kind":"rgb"}})",
     R"(={"color":{"kind":"rgb","value":"FF8000"}})"},
    {"adjacent unit absent", run<demo::Styled>, B, R"({"color":{"kind":"auto"}})", R"(={"color":{"kind":"auto"}})"},
    {"adjacent unit null first", run<demo::Styled>, B, R"({"color":{"value":null,"kind":"auto"}})",
     R"(={"color":{"kind":"auto"}})"},
    {"adjacent unit refuses content", run<demo::Styled>, B, R"({"color":{"kind":"auto","value":1}})",
     "!invalid type: integer `1`, expected unit"},
    {"adjacent content missing", run<demo::Styled>, B, R"({"color":{"kind":"rgb"}})", "!missing field `value`"},
    {"adjacent tag missing", run<demo::Styled>, B, R"({"color":{"value":"ff8000"}})", "!missing field `kind`"},
    {"adjacent tag duplicate", run<demo::Styled>, B, R"({"color":{"kind":"rgb","kind":"rgb"}})",
     "!duplicate field `kind`"},
    {"adjacent content duplicate", run<demo::Styled>, B, R"({"color":{"kind":"rgb","value":"000000","value":null}})",
     "!duplicate field `value`"},
    {"adjacent payload record", run<demo::Styled>, B, R"({"color":{"kind":"theme","value":{"slot":"accent1","tint":0}}})",
     R"(={"color":{"kind":"theme","value":{"slot":"accent1","tint":0.0}}})"},
    {"adjacent payload missing member", run<demo::Styled>, B, R"({"color":{"kind":"theme","value":{"tint":0}}})",
     "!missing field `slot`"},
    {"adjacent custom failure", run<demo::Styled>, T, R"({"color":{"kind":"rgb","value":"#FFF"}})",
     "!invalid hex color length 4 at line 1 column 37"},
    {"adjacent tag as map", run<demo::Styled>, T, R"({"color":{"kind":{"rgb":null},"value":"000000"}})",
     R"(={"color":{"kind":"rgb","value":"000000"}})"},
    {"adjacent tag as map {} buffered", run<demo::Styled>, B, R"({"color":{"kind":{"auto":{}}}})",
     R"(={"color":{"kind":"auto"}})"},
    {"adjacent tag map unknown", run<demo::Styled>, B, R"({"color":{"kind":{"red":null}}})",
     "!unknown variant `red`, expected one of `auto`, `rgb`, `theme`"},
    {"adjacent tag map two keys", run<demo::Styled>, B, R"({"color":{"kind":{"auto":null,"rgb":null}}})",
     "!invalid value: map, expected map with a single key"},
    {"adjacent array tag not a map", run<demo::Styled>, B, R"({"highlight":[{"auto":null},null]})",
     "!invalid type: map, expected variant identifier"},
    {"adjacent array", run<demo::Styled>, B, R"({"highlight":["rgb","000000"]})",
     R"(={"highlight":{"kind":"rgb","value":"000000"}})"},
    {"adjacent array index buffered", run<demo::Styled>, B, R"({"highlight":[0,null]})",
     R"(={"highlight":{"kind":"auto"}})"},
    {"adjacent array index from text", run<demo::Styled>, T, R"({"highlight":[0,null]})",
     "!invalid type: integer `0`, expected variant identifier at line 1 column 15"},
    {"adjacent array short", run<demo::Styled>, B, R"({"highlight":["auto"]})",
     "!invalid length 1, expected adjacently tagged enum Color"},
    {"adjacent array long", run<demo::Styled>, B, R"({"highlight":["auto",null,1]})",
     "!invalid length 3, expected 2 elements in sequence"},
    {"adjacent from string", run<demo::Styled>, B, R"({"highlight":"auto"})",
     R"(!invalid type: string "auto", expected adjacently tagged enum Color)"},

    // Custom member codec.
    {"member codec", run<demo::Media>, B, R"({"data":"YWJj","contentType":"image/png"})",
     R"(={"contentType":"image/png","data":"YWJj"})"},
    {"member codec failure", run<demo::Media>, B, R"({"contentType":"x","data":"YQ"})",
     "!base64 length 2 is not a multiple of 4"},
    {"member codec lenient", run<demo::Media>, B, R"({"contentType":"x","data":"QR=="})",
     R"(={"contentType":"x","data":"QQ=="})"},
    {"member codec type", run<demo::Media>, B, R"({"contentType":"x","data":[]})",
     "!invalid type: sequence, expected a string"},
    {"member codec missing first", run<demo::Media>, B, "{}", "!missing field `contentType`"},

    // Flattened members, conditional writing and checks.
    {"flatten", run<demo::ColSnapshot>, T, R"({"width":12.5,"col":3,"hidden":true,"style":2})",
     R"(={"col":3,"width":12.5,"hidden":true,"style":2})"},
    {"flatten defaults skipped", run<demo::ColSnapshot>, B, R"({"col":3,"hidden":false})", R"(={"col":3})"},
    {"flatten nested failure", run<demo::ColSnapshot>, T, R"({"col":3,"hidden":1})",
     "!invalid type: integer `1`, expected a boolean at line 1 column 20"},
    {"flatten missing outer", run<demo::ColSnapshot>, B, R"({"width":1})", "!missing field `col`"},
    {"flatten no array form", run<demo::ColSnapshot>, B, "[3]", "!invalid type: sequence, expected struct ColSnapshot"},
    {"static validate", run<demo::ColSnapshot>, T, R"({"col":3,"width":-1})", "!invalid width/height at line 1 column 20"},
    {"deny unknown", run<demo::Strict>, B, R"({"a":true,"c":1})", "!unknown field `c`, expected `a` or `b`"},
    {"validate hook", run<demo::Strict>, B, R"({"a":true,"b":true})", "!a and b exclude each other"},
    {"validate passes", run<demo::Strict>, B, R"({"b":true})", R"(={"a":false,"b":true})"},

    // Untagged alternatives, tried in order.
    {"untagged", run<demo::Series>, B, R"({"values":[1,"a",null,2.5]})", R"(={"values":[1.0,"a",null,2.5]})"},
    {"untagged none matches", run<demo::Series>, T, R"({"values":[1,true]})",
     "!data did not match any variant of untagged enum ChartValue at line 1 column 17"},

    // Syntax faults come from the parser, with positions.
    {"syntax", run<demo::Rect>, T, R"({"r0":1,})", "!trailing comma at line 1 column 9"},
    {"empty text", run<demo::Rect>, T, "", "!EOF while parsing a value at line 1 column 0"},
};

// EXPECT_EQ lets the loop go on after a mismatch, so one run reports every wrong row by its
// description and text.
TEST(JsonRecord, Table) {
  for (const Case& c : kCases) EXPECT_EQ(c.reader(c.text, c.mode), c.outcome) << c.desc << ": " << c.text;
}

// A refusal quotes at most 64 bytes of a text. Exactly 64 are quoted whole; beyond that the quote
// is cut and the full length in bytes follows. The cut never splits a character in these rows:
// after 63 letters the two-byte é would end at byte 65, so it is dropped and 63 bytes are shown,
// with 67 as the length.
TEST(JsonRecord, RefusalsQuoteAShortPrefixOfWhatTheyWereGiven) {
  const std::string a64(64, 'a');
  struct Case {
    const char* desc;
    std::string (*reader)(std::string_view, Mode);
    std::string text, outcome;
  } cases[] = {
      {"64 bytes whole", run<demo::Rect>, R"({"r0":")" + a64 + "\"}", "!invalid type: string \"" + a64 + "\", expected u32"},
      {"a megabyte", run<demo::Rect>, R"({"r0":")" + std::string(1u << 20, 'a') + "\"}",
       "!invalid type: string \"" + a64 + "\"… (1048576 bytes), expected u32"},
      {"cut before a character", run<demo::Rect>, R"({"r0":")" + std::string(63, 'a') + "éé\"}",
       "!invalid type: string \"" + std::string(63, 'a') + "\"… (67 bytes), expected u32"},
      {"long variant", run<demo::Tone>, "\"" + std::string(1000, 'D') + "\"",
       "!unknown variant `" + std::string(64, 'D') + "`… (1000 bytes), expected `light` or `dark`"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.reader(c.text, B), c.outcome) << c.desc;
}

// The same fault is read in both modes to show where the position comes from. The custom reader
// itself gives only a message.
TEST(JsonRecord, ModesOfTheReader) {
  // A custom codec sees the mode it is read in, and a buffered sub-value.
  auto text = R"({"color":{"value":"zz","kind":"rgb"}})";
  auto r = read<demo::Styled>(text);
  ASSERT_FALSE(r);
  // The content stood before its tag, so it was read as a buffered value; the
  // failure takes the position of the colour object, the innermost value
  // read from text.
  EXPECT_EQ(r.error().text(), "invalid hex color length 2 at line 1 column 36");
  auto tree = parse(text);
  ASSERT_TRUE(tree);
  auto b = read_value<demo::Styled>(*tree);
  ASSERT_FALSE(b);
  // A tree holds no positions, so the same content fails here without one.
  EXPECT_FALSE(b.error().position);
}

TEST(JsonRecord, PayloadUnpositioned) {
  // A request framing: faults of the tag and of the syntax have positions,
  // faults in the kind's members have none.
  static constexpr auto kRequest =
      tagged<demo::Command>("Request", "type", alt<demo::SetInput>("setInput"), alt<demo::CalculateNow>("undo"))
          .payload_unpositioned();
  auto outcome = [](std::string_view text) -> std::string {
    auto r = read_with(kRequest, text);
    return r ? "ok" : r.error().text();
  };
  EXPECT_EQ(outcome(R"({"type":"undo","extra":[1,2,3]})"), "ok");
  // Though read from text, the missing member is reported without a position, because it belongs
  // to the payload.
  EXPECT_EQ(outcome(R"({"type":"setInput"})"), "missing field `sheet`");
  EXPECT_EQ(outcome(R"({"type":"setInput","sheet":true})"), "invalid type: boolean `true`, expected u32");
  // Column 14 is the closing quote of the tag's value: seven bytes for the brace and the name, one
  // for the colon, six for "Undo". The tag is judged where it stands.
  EXPECT_EQ(outcome(R"({"type":"Undo"})"),
            "unknown variant `Undo`, expected `setInput` or `undo` at line 1 column 14");
  // The position is the end of the second tag's value at column 28, not the closing brace at 29.
  EXPECT_EQ(outcome(R"({"type":"undo","type":"undo"})"), "duplicate field `type` at line 1 column 28");
  EXPECT_EQ(outcome("{}"), "missing field `type` at line 1 column 2");
  EXPECT_EQ(outcome("[]"), "missing field `type` at line 1 column 2");
  EXPECT_EQ(outcome(R"({"type":5})"), "invalid type: integer `5`, expected variant identifier at line 1 column 9");
  EXPECT_EQ(outcome("null"), "invalid type: null, expected internally tagged enum Request at line 1 column 4");
  // The length of an array payload leaves out the tag, so one extra element after "undo" counts as
  // length 1 against 0.
  EXPECT_EQ(outcome(R"(["undo",1])"), "invalid length 1, expected 0 elements in sequence");
  // The name in the message comes from this description, Request, joined to the C++ name of the
  // kind and not to its tag text.
  EXPECT_EQ(outcome(R"(["setInput",0])"), "invalid length 1, expected struct variant Request::SetInput with 4 elements");
  // The payload was read in full by then. What follows the value is a fault of the syntax, so it
  // has its position again.
  EXPECT_EQ(outcome(R"({"type":"undo"} x)"), "trailing characters at line 1 column 17");
}

TEST(JsonRecord, WriterFailureIsReported) {
  // An enumeration value outside its table cannot be written; the buffer
  // given to write_to is left as it was.
  std::string out = "keep";
  // An Axis may legally hold 7, as a scoped enumeration has int beneath it. The description names
  // only 0 and 1, so the writer has no text to give and reports the number and the type.
  Status s = write_to(out, static_cast<demo::Axis>(7));
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().message, "enumeration value 7 of Axis has no name");
  EXPECT_EQ(out, "keep");
}

// The three rows vary which members are left out: first, gap and all of info; nothing at all; then
// first, gap and two of the three members of info. The names are the hard ones: one that needs
// escapes, one longer than sixteen bytes and an empty one.
TEST(JsonRecord, ConstantMemberNamesWriteAsTheRecordWritesThem) {
  using demo::Named;
  struct Case {
    Named value;
    const char* text;
  } cases[] = {
      {Named{}, R"({"say \"hi\"\n":"","aMemberNameLongerThanSixteenBytes":false,"":"","axis":"rows"})"},
      {Named{7, "q\"", 3, true, "e", demo::ColInfo{2.5, true, 4}, demo::Axis::Columns},
       R"({"first":7,"say \"hi\"\n":"q\"","gap":3,"aMemberNameLongerThanSixteenBytes":true,"":"e",)"
       R"("width":2.5,"hidden":true,"style":4,"axis":"columns"})"},
      {Named{0, "", std::nullopt, false, "", demo::ColInfo{std::nullopt, false, 9}, demo::Axis::Rows},
       R"({"say \"hi\"\n":"","aMemberNameLongerThanSixteenBytes":false,"":"","style":9,"axis":"rows"})"},
  };
  for (const Case& c : cases) {
    auto text = write(c.value);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, c.text);
    // The description written through its object, as a description that is
    // no constant is, gives the same text; so do the members inside a list.
    std::string by_object;
    Writer w(by_object);
    // Takes the description as an object and writes through it, beside the road that write takes.
    // Both have to give the same bytes, so a change to one of them must be made to the other.
    detail::description_of<Named>().write(w, c.value);
    EXPECT_EQ(by_object, c.text);
    // The list puts the same record after a comma and again before a bracket, which shows that no
    // separator state leaks from one record into the next.
    auto listed = write(std::vector<Named>{c.value, c.value});
    ASSERT_TRUE(listed);
    EXPECT_EQ(*listed, std::string("[") + c.text + "," + c.text + "]");
  }
}

TEST(JsonRecord, RoundTripOfRecordsInBothForms) {
  // A compound of four other kinds: a text that needs escapes, an optional that is set, a nested
  // list of records and a unit kind. Its tag is written ahead of the list, and so are the tags of
  // the commands inside.
  demo::Command cmd = demo::Compound{{demo::SetInput{1, 2, 3, "=A1\"\n"}, demo::AddSheet{"S", 4},
                                      demo::SetTableStyles{{{"a", "b"}}, true, 7}, demo::CalculateNow{}}};
  auto text = write(cmd);
  ASSERT_TRUE(text);
  auto back = read<demo::Command>(*text);
  ASSERT_TRUE(back) << back.error().text();
  auto again = write(*back);
  ASSERT_TRUE(again);
  // The texts are compared because the command kinds declare no equality. The second writing must
  // repeat the first byte for byte.
  EXPECT_EQ(*again, *text);
}

}  // namespace
}  // namespace codec::json

namespace demo_payload {

namespace cj = codec::json;

// A kind whose description is no record: it is handed the kind's members as
// one value (the object without its tag, or the elements after the tag).
// Described outside the struct, as Strict is: its reader writes members.
struct Counted {
  // Counts what the reader was handed, after the tag was taken away:
  // {"a":1,"kind":"counted","b":[2]} gives 2, ["counted",1,2,3] gives 3.
  std::size_t members = 0;
  bool from_array = false;
};
// The two lambdas are the reader and the writer. The writer adds nothing, which as a kind of Kind
// leaves an object with its tag alone.
constexpr auto json_description(cj::type_t<Counted>) {
  return cj::custom<Counted>(
      "struct Counted",
      [](const cj::Reader&, const cj::Value& v, Counted& out) -> cj::Status {
        // is_object comes first because find looks up a member by name, and the payload may be an
        // array. Refusing by a member's presence lets a test provoke a fault from inside a payload
        // reader.
        if (v.is_object() && v.find("refuse")) return std::unexpected(cj::errors::custom("refused"));
        out.from_array = v.is_array();
        // Whatever is no array is taken for an object, which rests on the tagged reader handing
        // over one of these two.
        out.members = v.is_array() ? v.as_array().size() : v.as_object().size();
        return {};
      },
      [](cj::Writer&, const Counted&) {});
}
struct Plain {
  std::uint32_t n = 0;
  static constexpr auto json = cj::members("Plain", cj::required("n", &Plain::n));
};
struct Kind : std::variant<Plain, Counted> {
  using variant::variant;
  // Plain is a record and Counted is not, so both ways of handing over a payload meet in one type.
  // Their order matters for tags given as an index: 1 is counted.
  static constexpr auto json = cj::tagged<Kind>("Kind", "kind", cj::alt<Plain>("plain"), cj::alt<Counted>("counted"));
};

}  // namespace demo_payload

namespace codec::json {
namespace {

// The rows cover a payload that is empty, one with the tag between its members, and the array form
// with a named and with a numeric tag.
TEST(JsonRecord, KindWithAPayloadReaderOfItsOwn) {
  using demo_payload::Counted;
  using demo_payload::Kind;
  struct Case {
    const char* text;
    std::size_t members;
    bool from_array;
  };
  const Case kCases[] = {
      {R"({"kind":"counted"})", 0, false},
      {R"({"a":1,"kind":"counted","b":[2]})", 2, false},
      {R"(["counted",1,2,3])", 3, true},
      {R"([1,"a"])", 1, true},  // by index, buffered
  };
  for (const Case& c : kCases) {
    // The rows go through a parsed tree because the last one gives its tag as an index, which is
    // accepted only from a buffered value.
    auto tree = parse(c.text);
    ASSERT_TRUE(tree);
    auto k = read_value<Kind>(*tree);
    ASSERT_TRUE(k) << c.text << ": " << k.error().text();
    const auto* counted = std::get_if<Counted>(&*k);
    // Stops the test if another kind was chosen, since the lines below follow the pointer.
    ASSERT_NE(counted, nullptr) << c.text;
    EXPECT_EQ(counted->members, c.members) << c.text;
    EXPECT_EQ(counted->from_array, c.from_array) << c.text;
    // Written as its tag alone: the description writes no members.
    EXPECT_EQ(*write(*k), R"({"kind":"counted"})");
  }
  // Read from text this time, so a custom payload reader's failure is shown to come through in
  // that mode too. Only the message is compared, leaving the position aside.
  auto refused = read<Kind>(R"({"kind":"counted","refuse":true})");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "refused");
  // Records beside it read as before.
  EXPECT_EQ(*write(*read<Kind>(R"({"n":4,"kind":"plain"})")), R"({"kind":"plain","n":4})");
}

}  // namespace
}  // namespace codec::json
