// Shared programs of one relative form, their engine's table, and the text
// a printable program gives back at a formula's cell.
#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

#include "engine_formula/ast/expr.h"
#include "engine_formula/eval/simple_program.h"
#include "engine_formula/eval/step_text.h"

namespace engine_formula::eval {

namespace {

bool same_step(const SimpleStep& a, const SimpleStep& b) noexcept {
  return a.kind == b.kind && a.op == b.op && a.flags == b.flags &&
         std::bit_cast<std::uint64_t>(a.number) == std::bit_cast<std::uint64_t>(b.number);
}

bool same_steps(std::span<const SimpleStep> a, std::span<const SimpleStep> b) noexcept {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), same_step);
}

std::uint64_t hash_of(std::span<const SimpleStep> steps) noexcept {
  std::uint64_t h = 0x9e3779b97f4a7c15ull ^ steps.size();
  for (const SimpleStep& s : steps) {
    const std::uint64_t head = static_cast<std::uint64_t>(s.kind) |
                               (static_cast<std::uint64_t>(s.op) << 8) |
                               (static_cast<std::uint64_t>(s.flags) << 16);
    for (std::uint64_t word : {head, std::bit_cast<std::uint64_t>(s.number)}) {
      h ^= word;
      h *= 0xff51afd7ed558ccdull;
      h ^= h >> 32;
    }
  }
  return h;
}

// Binding strength of the printable operators: "*" and "/" before "+" and
// "-", each to the left.
int strength(std::uint8_t op) noexcept {
  const auto b = static_cast<BinaryOp>(op);
  return (b == BinaryOp::Mul || b == BinaryOp::Div) ? 4 : 3;
}
constexpr int kOperand = 10;

char operator_char(std::uint8_t op) noexcept {
  switch (static_cast<BinaryOp>(op)) {
    case BinaryOp::Add: return '+';
    case BinaryOp::Sub: return '-';
    case BinaryOp::Mul: return '*';
    default: return '/';
  }
}

// The printed text, written into a bounded buffer: most texts are short,
// so printing one allocates nothing; a text past the bound is given up.
// Pieces are a few bytes each (letters, digits, an operator): they are
// copied byte by byte here rather than through a library call per piece,
// which cost more than the copy itself on a patch of many formulas.
class Out {
 public:
  Out(char* at, std::size_t room) noexcept : at_(at), end_(at + room) {}
  void put(char c) noexcept {
    if (at_ == end_) {
      full_ = true;
      return;
    }
    *at_++ = c;
  }
  void append(const char* p, std::size_t n) noexcept {
    if (static_cast<std::size_t>(end_ - at_) < n) {
      full_ = true;
      return;
    }
    for (std::size_t i = 0; i < n; ++i) at_[i] = p[i];
    at_ += n;
  }
  // Whether `n` more bytes fit.
  bool fits(std::size_t n) const noexcept { return static_cast<std::size_t>(end_ - at_) >= n; }
  char*& at() noexcept { return at_; }
  char* at() const noexcept { return at_; }
  bool full() const noexcept { return full_; }

 private:
  char* at_;
  char* end_;
  bool full_ = false;
};

[[gnu::always_inline]] inline void append_unsigned(std::uint64_t n, Out& out) {
  // Straight into the text when it has room for any number.
  if (out.fits(20)) {
    out.at() = std::to_chars(out.at(), out.at() + 20, n).ptr;
    return;
  }
  std::array<char, 20> digits;
  const auto [end, ec] = std::to_chars(digits.data(), digits.data() + digits.size(), n);
  out.append(digits.data(), static_cast<std::size_t>(end - digits.data()));
}

[[gnu::always_inline]] inline void append_cell(const SimpleStep& s, std::uint32_t row, std::uint32_t col,
                                             Out& out) {
  if (!(s.flags & kColRelative)) out.put('$');
  // The letters, least significant last, written from the end of a small
  // room (at most seven for any 32-bit column); one letter for the first
  // 26 columns, the most used.
  const std::uint64_t number = std::uint64_t{s.col_at(col)} + 1;
  if (number <= 26) {
    out.put(static_cast<char>('A' + number - 1));
  } else {
    std::array<char, 8> letters;
    std::size_t n = 0;
    for (std::uint64_t v = number; v > 0; v = (v - 1) / 26)
      letters[letters.size() - 1 - n++] = static_cast<char>('A' + (v - 1) % 26);
    out.append(letters.data() + letters.size() - n, n);
  }
  if (!(s.flags & kRowRelative)) out.put('$');
  append_unsigned(std::uint64_t{s.row_at(row)} + 1, out);
}

// The most bytes one printed piece takes: a cell ("$", seven letters, "$"
// and ten digits for any 32-bit row and column), a whole number below 1e15,
// any other number (its digits' room below; past it the number prints "?").
constexpr std::size_t kCellMost = 19, kWholeMost = 15, kNumberMost = 128;

bool small_whole(double v) noexcept {
  return v >= 0 && v < 1e15 && v == static_cast<double>(static_cast<std::uint64_t>(v));
}

// Plain digits as typed ("100000", "0.25"), never an exponent: the shortest
// fixed form that reads back as the number. A number too long for the
// buffer gives the text up.
void append_number(double v, Out& out) {
  if (small_whole(v)) {
    append_unsigned(static_cast<std::uint64_t>(v), out);
    return;
  }
  std::array<char, kNumberMost> digits;
  const auto [end, ec] =
      std::to_chars(digits.data(), digits.data() + digits.size(), v, std::chars_format::fixed);
  if (ec != std::errc()) {
    out.put('?');
    return;
  }
  out.append(digits.data(), static_cast<std::size_t>(end - digits.data()));
}

[[gnu::always_inline]] inline void append_operand(const SimpleStep& s, std::uint32_t row, std::uint32_t col,
                                                Out& out) {
  if (s.kind == SimpleStep::Kind::Number) return append_number(s.number, out);
  append_cell(s, row, col, out);
}

// Prints the subtree of the steps that ends at a step, its operands with
// the parentheses their binding needs.
struct Printer {
  std::span<const SimpleStep> steps;
  std::uint32_t row, col;
  Out& out;
  std::array<std::uint8_t, kSharedSteps + 1> first;  // first step of the subtree ending at i

  void index() {
    std::array<std::uint8_t, kSharedSteps + 1> stack;
    std::size_t top = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
      if (steps[i].kind == SimpleStep::Kind::Binary) {
        top -= 2;
        first[i] = stack[top];
      } else {
        first[i] = static_cast<std::uint8_t>(i);
      }
      stack[top++] = first[i];
    }
  }
  int strength_at(std::size_t i) const {
    return steps[i].kind == SimpleStep::Kind::Binary ? strength(steps[i].op) : kOperand;
  }
  void print(std::size_t i) {
    const SimpleStep& s = steps[i];
    if (s.kind != SimpleStep::Kind::Binary) return append_operand(s, row, col, out);
    const std::size_t right = i - 1;
    const std::size_t left = first[right] - 1;
    const int mine = strength(s.op);
    print_in(left, strength_at(left) < mine);
    out.put(operator_char(s.op));
    print_in(right, strength_at(right) <= mine);
  }
  void print_in(std::size_t i, bool parenthesised) {
    if (parenthesised) out.put('(');
    print(i);
    if (parenthesised) out.put(')');
  }
};

// The printed text into `buffer`: its length, or none past its room.
std::optional<std::size_t> print_into(std::span<const SimpleStep> steps, std::uint32_t row,
                                      std::uint32_t col, std::span<char> buffer) noexcept {
  Out out(buffer.data(), buffer.size());
  out.put('=');
  if (steps.size() == 3) {
    // Two operands and their operator ("=A1+1", the commonest program):
    // nothing to put in parentheses.
    append_operand(steps[0], row, col, out);
    out.put(operator_char(steps[2].op));
    append_operand(steps[1], row, col, out);
  } else {
    Printer p{steps, row, col, out, {}};
    p.index();
    p.print(steps.size() - 1);
  }
  if (out.full()) return std::nullopt;
  return static_cast<std::size_t>(out.at() - buffer.data());
}

}  // namespace

SharedProgram* SharedProgram::make(std::span<const SimpleStep> steps) {
  void* room = ::operator new(sizeof(SharedProgram) + steps.size() * sizeof(SimpleStep));
  auto* p = ::new (room) SharedProgram(static_cast<std::uint32_t>(steps.size()));
  auto* out = reinterpret_cast<SimpleStep*>(p + 1);
  for (std::size_t i = 0; i < steps.size(); ++i) ::new (static_cast<void*>(out + i)) SimpleStep(steps[i]);
  return p;
}

void SharedProgram::destroy() const noexcept {
  this->~SharedProgram();
  ::operator delete(const_cast<SharedProgram*>(this));
}

bool printable(std::span<const SimpleStep> steps) noexcept {
  if (steps.empty() || steps.size() > kSharedSteps) return false;
  for (const SimpleStep& s : steps) {
    switch (s.kind) {
      case SimpleStep::Kind::Number:
      case SimpleStep::Kind::Cell:
        break;
      case SimpleStep::Kind::Binary:
        if (s.op > static_cast<std::uint8_t>(BinaryOp::Div)) return false;
        break;
      default:
        return false;
    }
  }
  return true;
}

std::string print_steps(std::span<const SimpleStep> steps, std::uint32_t row, std::uint32_t col) {
  std::array<char, 256> room;
  if (const std::optional<std::size_t> n = print_into(steps, row, col, room)) {
    return std::string(room.data(), *n);
  }
  // Past the room (numbers of many digits): the same print, in a heap buffer.
  std::vector<char> large(std::size_t{200} * steps.size() + 2);
  const std::optional<std::size_t> n = print_into(steps, row, col, large);
  return n ? std::string(large.data(), *n) : std::string("=?");
}

std::size_t printed_size_most(std::span<const SimpleStep> steps) noexcept {
  std::size_t most = 1;  // "="
  for (const SimpleStep& s : steps) {
    // Each subtree is printed in parentheses at most once.
    most += 2;
    switch (s.kind) {
      case SimpleStep::Kind::Number: most += small_whole(s.number) ? kWholeMost : kNumberMost; break;
      case SimpleStep::Kind::Cell: most += kCellMost; break;
      default: most += 1; break;
    }
  }
  return most;
}

char* print_steps_at(std::span<const SimpleStep> steps, std::uint32_t row, std::uint32_t col, char* at,
                     std::size_t room) noexcept {
  // The room holds the most the steps take, so the print always fits.
  return at + print_into(steps, row, col, std::span(at, room)).value_or(0);
}

bool prints_as(std::span<const SimpleStep> steps, std::uint32_t row, std::uint32_t col,
               std::string_view text) {
  std::array<char, 256> room;
  const std::optional<std::size_t> n =
      print_into(steps, row, col, std::span(room.data(), std::min(room.size(), text.size() + 1)));
  return n && *n == text.size() && std::memcmp(room.data(), text.data(), *n) == 0;
}

bool number_prints_as(double v, std::string_view written) {
  std::array<char, 128> room;
  Out out(room.data(), std::min(room.size(), written.size() + 1));
  append_number(v, out);
  const auto n = static_cast<std::size_t>(out.at() - room.data());
  return !out.full() && n == written.size() && std::memcmp(room.data(), written.data(), n) == 0;
}

void relative_steps(std::span<const SimpleStep> steps, std::uint32_t row, std::uint32_t col,
                    SimpleStep* out) noexcept {
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SimpleStep s = steps[i];
    if (s.kind == SimpleStep::Kind::Cell) {
      if (s.flags & kRowRelative) s.cell.row -= row;
      if (s.flags & kColRelative) s.cell.col -= col;
    }
    out[i] = s;
  }
}

ProgramTable::~ProgramTable() {
  for (const auto& [hash, program] : by_hash_) program->release();
}

const SharedProgram* ProgramTable::intern(std::span<const SimpleStep> steps) {
  if (last_ && same_steps(last_->steps(), steps)) {
    last_->retain();
    return last_;
  }
  const std::uint64_t hash = hash_of(steps);
  const auto [from, to] = by_hash_.equal_range(hash);
  for (auto it = from; it != to; ++it) {
    if (same_steps(it->second->steps(), steps)) {
      last_ = it->second;
      last_->retain();
      return last_;
    }
  }
  if (by_hash_.size() >= sweep_at_) sweep();
  const SharedProgram* made = SharedProgram::make(steps);
  try {
    by_hash_.emplace(hash, made);
  } catch (...) {
    // The table could not take it (out of memory): nothing else holds it.
    made->release();
    throw;
  }
  made->retain();
  last_ = made;
  return made;
}

void ProgramTable::sweep() {
  for (auto it = by_hash_.begin(); it != by_hash_.end();) {
    if (it->second->sole()) {
      if (it->second == last_) last_ = nullptr;
      it->second->release();
      it = by_hash_.erase(it);
    } else {
      ++it;
    }
  }
  sweep_at_ = std::max<std::size_t>(1024, 2 * by_hash_.size());
}

}  // namespace engine_formula::eval
