// The function registry: ASCII-case-insensitive lookup without allocating,
// registration order kept, and the built-in set.
#include "engine_formula/functions/registry.h"

#include "engine_formula/functions/families.h"

namespace engine_formula {

namespace {
// Keeps functions under their upper-cased names and a second list in registration order. by_name_
// owns the functions and order_ points at the same objects, so register_ must update the two
// together. Hash and equality fold case byte by byte, which lets a lookup use the caller's text as
// it is; bytes outside a to z are compared unchanged.
constexpr char upper(char c) noexcept { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }
}  // namespace

// Must fold exactly as Eq does: "sum" and "SUM" are equal there and so need the same hash.
std::size_t FunctionRegistry::Hash::operator()(std::string_view s) const noexcept {
  std::uint64_t h = 0xcbf29ce484222325ULL;  // FNV-1a over the upper-cased bytes
  for (char c : s) {
    // The cast keeps bytes above 127 from being sign-extended where char is signed.
    h ^= static_cast<unsigned char>(upper(c));
    h *= 0x100000001b3ULL;
  }
  return static_cast<std::size_t>(h);
}

bool FunctionRegistry::Eq::operator()(std::string_view a, std::string_view b) const noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

FunctionRegistry::FunctionRegistry() = default;
FunctionRegistry::~FunctionRegistry() = default;
// The functions live on the heap, so the pointers in order_ stay valid when the containers are
// moved.
FunctionRegistry::FunctionRegistry(FunctionRegistry&&) noexcept = default;
FunctionRegistry& FunctionRegistry::operator=(FunctionRegistry&&) noexcept = default;

void FunctionRegistry::register_(std::unique_ptr<Function> function) {
  if (!function) return;
  std::string key(function->name());
  for (char& c : key) c = upper(c);
  const Function* raw = function.get();
  auto it = by_name_.find(std::string_view(key));
  if (it != by_name_.end()) {
    // A name registered again takes over the old one's place in the order. The pointer is
    // exchanged first, because the assignment below destroys the old function.
    for (const Function*& f : order_) {
      if (f == it->second.get()) f = raw;
    }
    it->second = std::move(function);
    return;
  }
  by_name_.emplace(std::move(key), std::move(function));
  order_.push_back(raw);
}

const Function* FunctionRegistry::get(std::string_view name) const noexcept {
  auto it = by_name_.find(name);
  return it == by_name_.end() ? nullptr : it->second.get();
}

FunctionRegistry FunctionRegistry::with_builtins() {
  // The sequence of families fixes the registration order across them.
  FunctionRegistry r;
  functions::math::register_(r);
  functions::statistical::register_(r);
  functions::financial::register_(r);
  functions::logical::register_(r);
  functions::text::register_(r);
  functions::info::register_(r);
  functions::datetime::register_(r);
  functions::lookup::register_(r);
  functions::array::register_(r);
  functions::lambda::register_(r);
  return r;
}

}  // namespace engine_formula
