// Value and Array: construction, reduction to a scalar, equality and debug
// forms.
#include "engine_formula/value/value.h"

#include <atomic>
#include <cmath>
#include <cstddef>
#include <limits>
#include <type_traits>
#include <utility>

#include <fmt/format.h>

#include "engine_formula/value/digits.h"

namespace engine_formula {
namespace {

// Implements the 16-byte tagged Value and the rectangular Array of cells that it can hold. Texts
// and arrays live in reference-counted heap boxes; an array's box in turn holds a shared_ptr, so
// several Values can refer to one Array. Array::make and Array::filled reduce nested arrays to
// scalars before the cells are stored. The constructors, assignments and destructor of Array also
// maintain one process-wide tally of live elements.
const Value& value_error() noexcept {
  static const Value v = Value::from_error(ErrorKind::Value);
  return v;
}

const std::shared_ptr<const Array>& empty_array() {
  static const std::shared_ptr<const Array> a = std::make_shared<const Array>();
  return a;
}

bool mul_overflows(std::size_t a, std::size_t b, std::size_t& out) noexcept {
  return __builtin_mul_overflow(a, b, &out);
}

}  // namespace

bool operator==(const Value::Array& a, const Value::Array& b) {
  // One shared Array equals itself without a walk over its cells; the null test must come before
  // the dereference.
  if (a.array == b.array) return true;
  if (!a.array || !b.array) return false;
  return *a.array == *b.array;
}

static_assert(sizeof(Value) == 16, "a Value is a kind and an 8-byte payload");

Value::Value(Text t) : tag_(kText) {
  static_assert(std::is_standard_layout_v<Value> && offsetof(Value, tag_) == kTagOffset &&
                    offsetof(Value, held_) == kTagOffset + 1,
                "the kind and the held bytes make the second word");
  // The count starts at 1 for this Value, so a single release frees the box.
  p_.text = new TextBox{{1}, std::move(t.value)};
}

Value::Value(Array a) : tag_(kArray) {
  // A null pointer is replaced by the shared empty array, because shared_equal and debug
  // dereference the held pointer without a test.
  p_.array = new ArrayBox{{1}, a.array ? std::move(a.array) : empty_array()};
}

// Call only while the tag is kText or kArray: any tag other than kText is taken for an array.
void Value::release_counted() noexcept {
  // The last owner sees every other owner's writes before it frees the box.
  if (tag_ == kText) {
    if (p_.text->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete p_.text;
  } else if (p_.array->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    delete p_.array;
  }
  // The payload pointer may now dangle, so the tag must stop naming a box.
  tag_ = kEmpty;
}

// Both values must carry the same counted kind; only a's tag is read before both payloads are
// used.
bool Value::shared_equal(const Value& a, const Value& b) noexcept {
  if (a.tag_ == kText) return a.p_.text->held == b.p_.text->held;
  const auto& x = a.p_.array->held;
  const auto& y = b.p_.array->held;
  return x == y || *x == *y;
}

// The result owns its contents: a text is copied out of its box, while an array shares its cells
// through the shared_ptr.
Value::Variant Value::variant() const {
  switch (tag_) {
    case kNumber:
      return Number{p_.number};
    case kText:
      return Text{p_.text->held};
    case kBool:
      return Bool{p_.boolean};
    case kError:
      return Error{p_.error};
    case kArray:
      return Array{p_.array->held};
    default:
      return Empty{};
  }
}

Value Value::from_array(engine_formula::Array a) {
  return Value(Array{std::make_shared<const engine_formula::Array>(std::move(a))});
}

Value Value::from_array(std::shared_ptr<const engine_formula::Array> a) {
  return Value(Array{std::move(a)});
}

std::shared_ptr<const engine_formula::Array> Value::shared_array() const noexcept {
  return tag_ == kArray ? p_.array->held : nullptr;
}

const Value& Value::empty_array_scalar() noexcept { return value_error(); }

Value Value::into_scalar() const& { return scalar(); }

Value Value::into_scalar() && {
  // A value that is not an array is handed over whole, which avoids touching the count of a text
  // box.
  if (!is_array()) return std::move(*this);
  return scalar();
}

std::string Value::debug() const {
  switch (kind()) {
    case ValueKind::Empty:
      return "Empty";
    case ValueKind::Number: {
      // Positional for everyday magnitudes, else "1e300", so huge and tiny
      // numbers stay short.
      const value::Digits d = value::shortest_digits(*if_number());
      // Exponents -5 to 16 print in full: 0.00001 stays positional and 1e16 gets its 17 digits,
      // while 1e17 prints as "1e17".
      const bool positional = d.exponent >= -5 && d.exponent < 17;
      return fmt::format("Number({})", positional ? value::positional_text(d)
                                                  : value::exponent_text(d, 'e', false, 1));
    }
    case ValueKind::Text: {
      std::string out = "Text(\"";
      for (char c : *if_text()) {
        // Only the quote and the backslash are escaped; a newline, for instance, goes out as it
        // is.
        if (c == '"' || c == '\\') out.push_back('\\');
        out.push_back(c);
      }
      out += "\")";
      return out;
    }
    case ValueKind::Bool:
      return *if_bool() ? "Bool(true)" : "Bool(false)";
    case ValueKind::Error:
      return fmt::format("Error({})", error_debug_name(*if_error()));
    case ValueKind::Array:
      return fmt::format("Array({})", if_array()->debug());
  }
  std::unreachable();
}

namespace {
// Relaxed: the tally is a bound on memory, not a synchronisation point.
std::atomic<std::size_t> g_live_elements{0};
void count_in(std::size_t n) noexcept { g_live_elements.fetch_add(n, std::memory_order_relaxed); }
void count_out(std::size_t n) noexcept { g_live_elements.fetch_sub(n, std::memory_order_relaxed); }
}  // namespace

Array::Array(std::size_t rows, std::size_t cols, std::vector<Value> data) noexcept
    : rows_(rows), cols_(cols), data_(std::move(data)) {
  // Counts the member, since the parameter has already been moved from.
  count_in(data_.size());
}

Array::Array(const Array& other) : rows_(other.rows_), cols_(other.cols_), data_(other.data_) {
  count_in(data_.size());
}

// The tally stays put because the elements only change owner; the source is left 0 by 0 with no
// data, so its destructor subtracts nothing.
Array::Array(Array&& other) noexcept
    : rows_(std::exchange(other.rows_, 0)), cols_(std::exchange(other.cols_, 0)),
      data_(std::exchange(other.data_, {})) {}

Array& Array::operator=(const Array& other) {
  // The temporary counts the new elements in and the move assignment counts the old ones out: six
  // cells over four is +6, then -4. If the copy throws, this array is unchanged.
  if (this != &other) *this = Array(other);
  return *this;
}

Array& Array::operator=(Array&& other) noexcept {
  if (this != &other) {
    // Must run before data_ is replaced, while its size is still that of the old elements.
    count_out(data_.size());
    rows_ = std::exchange(other.rows_, 0);
    cols_ = std::exchange(other.cols_, 0);
    data_ = std::exchange(other.data_, {});
  }
  return *this;
}

// Subtracts the size at destruction, so code that resizes data_ has to adjust the tally too.
Array::~Array() { count_out(data_.size()); }

std::size_t Array::live_elements() noexcept { return g_live_elements.load(std::memory_order_relaxed); }

std::optional<Array> Array::make(std::size_t rows, std::size_t cols, std::vector<Value> data) {
  std::size_t n = 0;
  // Without the overflow test, a product that wraps to 0 would match empty data under huge
  // dimensions.
  if (mul_overflows(rows, cols, n) || n != data.size()) return std::nullopt;
  for (Value& v : data)
    if (v.is_array()) v = std::move(v).into_scalar();
  return Array(rows, cols, std::move(data));
}

std::optional<Array> Array::from_rows(std::vector<std::vector<Value>> rows) {
  const std::size_t cols = rows.empty() ? 0 : rows.front().size();
  std::size_t total = 0;
  for (const auto& r : rows) {
    // Ragged rows are refused before any cell is moved; no rows at all give a 0 by 0 array.
    if (r.size() != cols) return std::nullopt;
    total += cols;
  }
  std::vector<Value> data;
  data.reserve(total);
  for (auto& r : rows)
    for (Value& v : r) data.push_back(std::move(v));
  return make(rows.size(), cols, std::move(data));
}

std::optional<Array> Array::filled(std::size_t rows, std::size_t cols, const Value& fill) {
  std::size_t n = 0;
  // The limit is tested first because the vector constructor throws length_error beyond max_size.
  if (mul_overflows(rows, cols, n) || n > std::vector<Value>().max_size()) return std::nullopt;
  return Array(rows, cols, std::vector<Value>(n, fill.scalar()));
}

Value Array::top_left() && {
  if (data_.empty()) return value_error();
  // The moved-from cell stays in data_, so the size and the tally still agree.
  return std::move(data_.front());
}

Value Array::top_left() const& {
  if (data_.empty()) return value_error();
  return data_.front();
}

std::string Array::debug() const {
  std::string out = fmt::format("Array {{ rows: {}, cols: {}, data: [", rows_, cols_);
  for (std::size_t i = 0; i < data_.size(); ++i) {
    if (i) out += ", ";
    out += data_[i].debug();
  }
  out += "] }";
  return out;
}

}  // namespace engine_formula
