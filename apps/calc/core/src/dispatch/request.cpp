#include "calc_core/dispatch/request.h"

#include <exception>
#include <new>
#include <utility>

#include "codec/json.h"
#include "codec/json/nested.h"

namespace calc_core::dispatch {

Request::Request(const Request&) = default;
Request::Request(Request&&) noexcept = default;
Request& Request::operator=(const Request&) = default;
Request& Request::operator=(Request&&) noexcept = default;
Request::~Request() = default;

namespace {

// Tagged by "type", by name only (a number is not a kind here); faults in a
// kind's members carry no position.
constexpr auto kRequestJson = [] {
  return []<std::size_t... I>(std::index_sequence<I...>) {
    return codec::json::tagged<Request>(
               "Request", "type", codec::json::alt<std::variant_alternative_t<I, RequestVariant>>(kRequestNames[I])...)
        .payload_unpositioned();
  }(std::make_index_sequence<kRequestKindCount>{});
}();

// The cells of a paste or a restore inside "command" stay spans of the text.
constexpr std::array<std::string_view, 1> kCommandLists = {"cells"};

}  // namespace

std::expected<Request, codec::json::JsonError> read_request(std::string_view text) {
  namespace cj = codec::json;
  try {
    cj::ArrayIndex index;
    auto tree = cj::parse(text, {}, cj::NestedDeferral{"command", kCommandLists}, &index);
    if (!tree) return std::unexpected(std::move(tree.error()));
    Request out{request::Undo{}};
    const cj::Reader reader = cj::Reader::from_text(text, &index);
    if (cj::Status s = kRequestJson.read(reader, *tree, out); !s)
      return std::unexpected(reader.locate(std::move(s.error()), *tree));
    return out;
  } catch (const std::bad_alloc&) {
    return std::unexpected(cj::detail::out_of_memory());
  } catch (const std::exception& e) {
    return std::unexpected(cj::detail::internal_error(e));
  }
}

}  // namespace calc_core::dispatch
