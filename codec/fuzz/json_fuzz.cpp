// Fuzz target of the JSON reader: any bytes are parsed and read as a few
// declared records in both modes; whatever reads must write, and what is
// written must parse back to an equal tree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "codec/base64.h"
#include "codec/json.h"

namespace {

namespace cj = codec::json;

struct Rect {
  std::uint32_t r0 = 0, c0 = 0, r1 = 0, c1 = 0;
  static constexpr auto json = cj::members("Rect", cj::required("r0", &Rect::r0), cj::required("c0", &Rect::c0),
                                           cj::required("r1", &Rect::r1), cj::required("c1", &Rect::c1));
};

enum class Mode { Off, On, Auto };
constexpr auto json_description(cj::type_t<Mode>) { return cj::enumeration<Mode>("Mode", "off", "on", "auto"); }

struct Put {
  std::int64_t at = 0;
  std::optional<double> width;
  std::vector<Rect> areas;
  Mode mode = Mode::Off;
  static constexpr auto json =
      cj::members("Put", cj::required("at", &Put::at), cj::optional("width", &Put::width),
                  cj::defaulted("areas", &Put::areas), cj::defaulted("mode", &Put::mode).skip_if_default());
};

struct Clear {};

struct Command : std::variant<Put, Clear> {
  using variant::variant;
  static constexpr auto json = cj::tagged<Command>("Command", "type", cj::alt<Put>("put"), cj::alt<Clear>("clear"));
};

struct Auto {};
struct Shade : std::variant<Auto, Mode, Rect> {
  using variant::variant;
  static constexpr auto json =
      cj::adjacent<Shade>("Shade", "kind", "value", cj::alt<Auto>("auto"), cj::alt<Mode>("mode"), cj::alt<Rect>("rect"));
};

struct Cell : std::variant<double, std::string, bool> {
  using variant::variant;
  static constexpr auto json = cj::untagged<Cell>("Cell");
};

struct Info {
  std::optional<std::uint8_t> level;
  bool hidden = false;
  static constexpr auto json = cj::members("Info", cj::optional_trailing("level", &Info::level).skip_if_empty(),
                                           cj::defaulted("hidden", &Info::hidden).skip_if_default());
};

struct Column {
  std::uint32_t col = 0;
  Info info;
  static constexpr auto json = cj::members("Column", cj::required("col", &Column::col), cj::flatten(&Column::info));
};

struct Batch {
  std::vector<Command> commands;
  std::optional<std::string> name;
  std::optional<Shade> shade;
  std::vector<Cell> cells;
  std::vector<Column> columns;
  std::vector<std::uint8_t> bytes;
  static constexpr auto json =
      cj::members("Batch", cj::defaulted("commands", &Batch::commands), cj::optional("name", &Batch::name),
                  cj::optional_trailing("shade", &Batch::shade).skip_if_empty(),
                  cj::defaulted("cells", &Batch::cells).skip_if_empty(),
                  cj::defaulted("columns", &Batch::columns).skip_if_empty(),
                  cj::defaulted("bytes", &Batch::bytes).with<cj::Base64Strict>().skip_if_empty());
};

// Batch with its lists read element by element: it must read exactly as
// Batch does, failures included.
struct StreamBatch {
  std::vector<Command> commands;
  std::optional<std::string> name;
  std::optional<Shade> shade;
  std::vector<Cell> cells;
  std::vector<Column> columns;
  std::vector<std::uint8_t> bytes;
  static constexpr auto json = cj::members(
      "Batch", cj::defaulted("commands", &StreamBatch::commands).streamed(), cj::optional("name", &StreamBatch::name),
      cj::optional_trailing("shade", &StreamBatch::shade).skip_if_empty(),
      cj::defaulted("cells", &StreamBatch::cells).streamed().skip_if_empty(),
      cj::defaulted("columns", &StreamBatch::columns).streamed().skip_if_empty(),
      cj::defaulted("bytes", &StreamBatch::bytes).with<cj::Base64Strict>().skip_if_empty());
};

void check(bool ok) {
  if (!ok) std::abort();
}

template <class T>
void round_trip(const T& value) {
  auto text = cj::write(value);
  check(text.has_value());
  auto again = cj::read<T>(*text);
  check(again.has_value());
  auto text2 = cj::write(*again);
  check(text2.has_value() && *text2 == *text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto tree = cj::parse(text);
  if (tree) {
    std::string out;
    check(cj::write_to(out, *tree).has_value());
    auto back = cj::parse(out);
    check(back.has_value() && *back == *tree);
    if (auto b = cj::read_value<Batch>(*tree)) round_trip(*b);
  } else {
    check(tree.error().position.has_value());
  }
  auto whole = cj::read<Batch>(text);
  auto streamed = cj::read<StreamBatch>(text);
  check(whole.has_value() == streamed.has_value());
  if (whole) {
    round_trip(*whole);
    check(*cj::write(*whole) == *cj::write(*streamed));
  } else {
    check(whole.error().text() == streamed.error().text());
  }
  if (auto c = cj::read<Command>(text)) round_trip(*c);
  if (auto c = cj::read<std::vector<Shade>>(text)) round_trip(*c);
  // Strict text is canonical: it is exactly the encoding of its bytes, and
  // the lenient reader agrees with it. Lenient bytes encode to strict text.
  namespace b64 = codec::base64;
  auto strict = b64::decode(text);
  auto lenient = b64::decode_lenient(text);
  if (strict) {
    check(b64::encode(*strict) == text);
    check(lenient.has_value() && *lenient == *strict);
  }
  if (lenient) {
    auto again = b64::decode(b64::encode(*lenient));
    check(again.has_value() && *again == *lenient);
  } else {
    check(!strict.has_value() && !lenient.error().message().empty());
  }
  return 0;
}
