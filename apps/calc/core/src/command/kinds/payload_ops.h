// Makes the operations table of one payload type; a family's file defines
// the tables of its kinds with CALC_COMMAND_DEFINE_OPS, seeing only its own
// payload headers, so a new payload costs only its family's file.
#pragma once

#include <memory>
#include <string>

#include "codec/json.h"
#include "command/ops.h"

namespace calc_core::detail {

template <class T>
struct PayloadOps {
  static constexpr CommandKind kind = command_kind_v<T>;

  static void* make() { return new T{}; }
  static void* copy(const void* p) { return new T(*static_cast<const T*>(p)); }
  static void destroy(void* p) noexcept { delete static_cast<T*>(p); }
  static bool equal(const void* a, const void* b) { return *static_cast<const T*>(a) == *static_cast<const T*>(b); }
  static void write_members(codec::json::Writer& w, const void* p) {
    namespace cd = codec::json::detail;
    if constexpr (!cd::unit_type<T>) {
      const T& held = *static_cast<const T*>(p);
      if constexpr (requires { cd::description_of<T>().write_members(w, held); }) cd::write_members_of(w, held);
    }
  }
  static codec::json::Status read(const codec::json::Reader& r, const codec::json::detail::TaggedParts& parts,
                                  void*& out) {
    auto held = std::make_unique<T>();
    codec::json::Status s = codec::json::detail::read_tagged_members(r, kCommandTag, parts, *held, [] {
      return "struct variant CalcCommand::" + std::string(kCommandTypeNames[static_cast<std::size_t>(kind)]);
    });
    if (s) out = held.release();
    return s;
  }
};

template <class T>
constexpr CommandOps make_ops() {
  using P = PayloadOps<T>;
  return {&P::make, &P::copy, &P::destroy, &P::equal, &P::write_members, &P::read, !std::is_empty_v<T>};
}

}  // namespace calc_core::detail

// At namespace scope of a family's file, after its payload headers.
#define CALC_COMMAND_DEFINE_OPS(type) \
  constinit const ::calc_core::detail::CommandOps calc_core::detail::ops_##type = \
      ::calc_core::detail::make_ops<::calc_core::type>();
