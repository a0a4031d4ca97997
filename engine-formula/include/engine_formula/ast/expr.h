// Expr: the formula tree the parser builds and the canonical printer writes
// back, with its references (Reference, RangeKind, CellRef) and the small
// text rules shared by parser, printer and the rest of the program.
//
// Trees can be very deep (a chain of 100,000 terms): copy, comparison,
// destruction, printing and the reference walk all use explicit work stacks,
// never recursion per level.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "engine_formula/ast/struct_ref.h"
#include "engine_formula/value/error_kind.h"

namespace engine_formula {

// Binary operators; a larger precedence binds more strongly.
enum class BinaryOp : std::uint8_t {
  Add = 0,        // "+"  3
  Sub = 1,        // "-"  3
  Mul = 2,        // "*"  4
  Div = 3,        // "/"  4
  Pow = 4,        // "^"  5
  Concat = 5,     // "&"  2
  Eq = 6,         // "="  1
  Ne = 7,         // "<>" 1
  Lt = 8,         // "<"  1
  Le = 9,         // "<=" 1
  Gt = 10,        // ">"  1
  Ge = 11,        // ">=" 1
  Range = 12,     // ":"  10
  Intersect = 13, // " "  9
  Union = 14,     // ","  12
};

enum class UnaryOp : std::uint8_t {
  Neg = 0,                   // "-" before, 6
  Plus = 1,                  // "+" before, 6
  Percent = 2,               // "%" after, 7
  ImplicitIntersection = 3,  // "@" before, 8
  SpillRef = 4,              // "#" after, 11
};

namespace ast {
std::string_view binary_op_text(BinaryOp op) noexcept;
std::uint8_t binary_op_precedence(BinaryOp op) noexcept;
std::string_view unary_op_text(UnaryOp op) noexcept;
std::uint8_t unary_op_precedence(UnaryOp op) noexcept;
}  // namespace ast

// One cell as written: 0-based column and row, "$" flags.
struct CellRef {
  std::uint32_t col = 0;
  std::uint32_t row = 0;
  bool col_abs = false;
  bool row_abs = false;

  // "B3", "$B$3", "B$3".
  std::string to_a1() const;

  // Exactly one A1 cell ("$A$1", "xfd1048576"). Fails with "invalid cell
  // reference `t`", "column out of range in `t`" or "row out of range in `t`".
  [[nodiscard]] static std::expected<CellRef, std::string> parse(std::string_view text);

  bool operator==(const CellRef&) const = default;
};

// The shape of a reference.
struct RangeKind {
  struct Cell {
    CellRef cell;
    bool operator==(const Cell&) const = default;
  };
  // The parser stores corners normalised: smaller column and row first.
  struct Area {
    CellRef first;
    CellRef last;
    bool operator==(const Area&) const = default;
  };
  struct Cols {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    bool first_abs = false;
    bool last_abs = false;
    bool operator==(const Cols&) const = default;
  };
  struct Rows {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    bool first_abs = false;
    bool last_abs = false;
    bool operator==(const Rows&) const = default;
  };

  std::variant<Cell, Area, Cols, Rows> shape;

  RangeKind() = default;
  RangeKind(Cell c) : shape(c) {}
  RangeKind(Area a) : shape(a) {}
  RangeKind(Cols c) : shape(c) {}
  RangeKind(Rows r) : shape(r) {}

  // A1:C5, A:A, $2:$5: both ends are always written.
  std::string to_a1() const;
  void append_a1(std::string& out) const;

  bool operator==(const RangeKind&) const = default;
};

// An optional name held out of line: one pointer where an inline
// std::optional<std::string> takes 40 bytes, so that a reference (the
// commonest node of a tree) stays small; most references name no sheet.
// Read and written as the optional is.
class OptionalName {
 public:
  OptionalName() noexcept = default;
  OptionalName(std::nullopt_t) noexcept {}
  OptionalName(std::string s) : p_(std::make_unique<std::string>(std::move(s))) {}
  OptionalName(std::string_view s) : p_(std::make_unique<std::string>(s)) {}
  OptionalName(const char* s) : p_(std::make_unique<std::string>(s)) {}
  OptionalName(const std::optional<std::string>& o)
      : p_(o ? std::make_unique<std::string>(*o) : nullptr) {}
  OptionalName(std::optional<std::string>&& o)
      : p_(o ? std::make_unique<std::string>(std::move(*o)) : nullptr) {}
  OptionalName(const OptionalName& o) : p_(o.p_ ? std::make_unique<std::string>(*o.p_) : nullptr) {}
  OptionalName(OptionalName&&) noexcept = default;
  OptionalName& operator=(const OptionalName& o) {
    if (this != &o) p_ = o.p_ ? std::make_unique<std::string>(*o.p_) : nullptr;
    return *this;
  }
  OptionalName& operator=(OptionalName&&) noexcept = default;
  ~OptionalName() = default;

  bool has_value() const noexcept { return p_ != nullptr; }
  explicit operator bool() const noexcept { return p_ != nullptr; }
  const std::string& operator*() const noexcept { return *p_; }
  std::string& operator*() noexcept { return *p_; }
  const std::string* operator->() const noexcept { return p_.get(); }
  std::string* operator->() noexcept { return p_.get(); }
  const std::string& value() const {
    if (!p_) throw std::bad_optional_access();
    return *p_;
  }
  std::string value_or(std::string_view fallback) const {
    return p_ ? *p_ : std::string(fallback);
  }
  void reset() noexcept { p_.reset(); }
  template <class... Args>
  std::string& emplace(Args&&... args) {
    p_ = std::make_unique<std::string>(std::forward<Args>(args)...);
    return *p_;
  }

  operator std::optional<std::string>() const& {
    return p_ ? std::optional<std::string>(*p_) : std::nullopt;
  }
  operator std::optional<std::string_view>() const& {
    return p_ ? std::optional<std::string_view>(*p_) : std::nullopt;
  }
  operator std::optional<std::string>() && {
    return p_ ? std::optional<std::string>(std::move(*p_)) : std::nullopt;
  }

  friend bool operator==(const OptionalName& a, const OptionalName& b) noexcept {
    return a.p_ ? (b.p_ && *a.p_ == *b.p_) : !b.p_;
  }
  friend bool operator==(const OptionalName& a, std::nullopt_t) noexcept { return !a.p_; }
  friend bool operator==(const OptionalName& a, const std::optional<std::string>& b) noexcept {
    return a.p_ ? (b && *a.p_ == *b) : !b;
  }
  // A name given as text: equal when present and the same bytes.
  template <class S>
    requires std::is_convertible_v<const S&, std::string_view>
  friend bool operator==(const OptionalName& a, const S& b) noexcept {
    return a.p_ && std::string_view(*a.p_) == std::string_view(b);
  }

 private:
  std::unique_ptr<std::string> p_;
};

// A reference as written in a formula; sheets are held by name.
struct Reference {
  OptionalName sheet;      // none: the formula's own sheet
  OptionalName sheet_end;  // last sheet of a 3-D span; only with `sheet`
  RangeKind kind;

  // The sheet prefix followed by the A1 text of the kind.
  std::string to_string() const;

  bool operator==(const Reference&) const = default;
};

// How references are printed: A1, or R1C1 relative to (row, col).
struct RefStyle {
  bool r1c1 = false;
  std::uint32_t row = 0;
  std::uint32_t col = 0;

  static RefStyle a1() { return {}; }
};

class Expr;

// An owning pointer to a large, rare leaf payload (a structured reference, a
// sheet-qualified name), so that every node is not as large as the largest
// one. Copies are deep; comparison compares the payloads.
template <class T>
class Boxed {
 public:
  Boxed() : p_(std::make_unique<T>()) {}
  Boxed(T value) : p_(std::make_unique<T>(std::move(value))) {}
  Boxed(const Boxed& o) : p_(std::make_unique<T>(*o.p_)) {}
  Boxed(Boxed&&) noexcept = default;
  Boxed& operator=(const Boxed& o) {
    if (this != &o) p_ = std::make_unique<T>(*o.p_);
    return *this;
  }
  Boxed& operator=(Boxed&&) noexcept = default;
  ~Boxed() = default;

  T& operator*() noexcept { return *p_; }
  const T& operator*() const noexcept { return *p_; }
  T* get() noexcept { return p_.get(); }
  const T* get() const noexcept { return p_.get(); }

  friend bool operator==(const Boxed& a, const Boxed& b) { return *a.p_ == *b.p_; }

 private:
  std::unique_ptr<T> p_;
};

// An owning, never-empty (except after a move) pointer to a child node.
// Copying copies the subtree (without recursion, through Expr's copy).
class ExprBox {
 public:
  ExprBox();  // holds Missing
  ExprBox(const Expr& e);
  ExprBox(Expr&& e);
  ExprBox(const ExprBox& other);
  ExprBox(ExprBox&&) noexcept = default;
  ExprBox& operator=(const ExprBox& other);
  ExprBox& operator=(ExprBox&&) noexcept = default;
  ~ExprBox();

  Expr& operator*() noexcept { return *p_; }
  const Expr& operator*() const noexcept { return *p_; }
  Expr* operator->() noexcept { return p_.get(); }
  const Expr* operator->() const noexcept { return p_.get(); }
  Expr* get() noexcept { return p_.get(); }
  const Expr* get() const noexcept { return p_.get(); }

 private:
  std::unique_ptr<Expr> p_;
};

// One node of a formula tree; a node owns its children.
class Expr {
 public:
  struct Number {
    double value = 0;
  };
  struct Text {
    std::string value;  // quotes removed, doubled quotes undone
  };
  struct Bool {
    bool value = false;
  };
  struct Error {
    ErrorKind kind = ErrorKind::Ref;
  };
  using Reference = ::engine_formula::Reference;
  struct Name {
    std::string name;  // as written
  };
  struct SheetName {
    std::string sheet;  // as written, no quotes
    std::string name;
    bool operator==(const SheetName&) const = default;
  };
  using StructuredRef = StructRef;
  struct Array {
    std::vector<std::vector<Expr>> rows;
  };
  struct Call {
    std::string name;  // as stored (the parser upper-cases ASCII)
    std::vector<Expr> args;
  };
  struct Missing {};
  struct Unary {
    UnaryOp op = UnaryOp::Neg;
    ExprBox operand;
  };
  struct Binary {
    BinaryOp op = BinaryOp::Add;
    ExprBox left;
    ExprBox right;
  };

  // Alternative index i is the variant numbered i in the tree's definition.
  // The two large leaves are boxed; as<T>() and is<T>() see through the box.
  using Node = std::variant<Number, Text, Bool, Error, Reference, Name, Boxed<SheetName>,
                            Boxed<StructuredRef>, Array, Call, Missing, Unary, Binary>;

  template <class T>
  static constexpr bool kBoxed = std::is_same_v<T, SheetName> || std::is_same_v<T, StructuredRef>;

  Node node;

  Expr() : node(Missing{}) {}
  template <class T>
    requires(!std::is_same_v<std::remove_cvref_t<T>, Expr> &&
             std::is_constructible_v<Node, T &&>)
  Expr(T&& alternative) : node(std::forward<T>(alternative)) {}

  Expr(const Expr& other);
  Expr(Expr&& other) noexcept = default;
  Expr& operator=(const Expr& other);
  Expr& operator=(Expr&& other) noexcept;
  ~Expr();

  static Expr number(double v) { return Expr(Number{v}); }
  static Expr text(std::string v) { return Expr(Text{std::move(v)}); }
  static Expr boolean(bool v) { return Expr(Bool{v}); }
  static Expr error(ErrorKind k) { return Expr(Error{k}); }
  static Expr ref(Reference r) { return Expr(std::move(r)); }
  static Expr name(std::string n) { return Expr(Name{std::move(n)}); }
  static Expr missing() { return Expr(Missing{}); }
  // The argument list is moved in. Build it with push_back(std::move(..)):
  // a braced list copies every element, which is quadratic when a tree is
  // built up level by level.
  static Expr call(std::string n, std::vector<Expr> args) {
    return Expr(Call{std::move(n), std::move(args)});
  }
  static Expr unary(UnaryOp op, Expr operand);
  static Expr binary(BinaryOp op, Expr left, Expr right);

  template <class T>
  bool is() const noexcept {
    if constexpr (kBoxed<T>) return std::holds_alternative<Boxed<T>>(node);
    else return std::holds_alternative<T>(node);
  }
  template <class T>
  T* as() noexcept {
    if constexpr (kBoxed<T>) {
      auto* b = std::get_if<Boxed<T>>(&node);
      return b ? b->get() : nullptr;
    } else {
      return std::get_if<T>(&node);
    }
  }
  template <class T>
  const T* as() const noexcept {
    if constexpr (kBoxed<T>) {
      const auto* b = std::get_if<Boxed<T>>(&node);
      return b ? b->get() : nullptr;
    } else {
      return std::get_if<T>(&node);
    }
  }
  // Makes the node a T (boxed where the tree boxes it) and gives the payload.
  template <class T, class... Args>
  T& emplace(Args&&... args) {
    if constexpr (kBoxed<T>) return *node.emplace<Boxed<T>>(T(std::forward<Args>(args)...));
    else return node.emplace<T>(std::forward<Args>(args)...);
  }

  // Structural equality: same shape, equal payloads (numbers by ==, texts and
  // names byte for byte).
  bool operator==(const Expr& other) const;

  // The operator's precedence for Binary and Unary, 12 for every other node.
  std::uint8_t precedence() const noexcept;

  // The Reference payloads of the tree, depth first in tree order (arrays row
  // by row, call arguments in order, left before right).
  std::vector<const Reference*> references() const;
  void collect_refs(std::vector<const Reference*>& out) const;

  // The flattened operands of nested Union operators; any other node gives
  // itself alone.
  std::vector<const Expr*> union_operands() const;

  // The canonical A1 text, without "=".
  std::string to_string() const;

  // The canonical text in the R1C1 style relative to (row, col), without "=".
  std::string to_r1c1(std::uint32_t row, std::uint32_t col) const;
};

// Where the printer writes. A failing write stops printing; its error is
// passed on and what was written stays written.
struct SinkError {
  std::string message;
};

class TextSink {
 public:
  virtual ~TextSink() = default;
  [[nodiscard]] virtual std::expected<void, SinkError> write(std::string_view text) = 0;
};

// A sink that appends to a string and never fails.
class StringSink final : public TextSink {
 public:
  explicit StringSink(std::string& out) : out_(out) {}
  [[nodiscard]] std::expected<void, SinkError> write(std::string_view text) override {
    out_.append(text);
    return {};
  }

 private:
  std::string& out_;
};

namespace ast {

using Sunk = std::expected<void, SinkError>;

// Writes the canonical text of `e` (no "=").
[[nodiscard]] Sunk fmt_expr(TextSink& sink, const Expr& e, const RefStyle& style);

// Writes `e`, between "(" and ")" when `wrap` is set.
[[nodiscard]] Sunk write_wrapped(TextSink& sink, const Expr& e, bool wrap, const RefStyle& style);

// Bijective base 26: 0 → A, 25 → Z, 26 → AA, 16383 → XFD. Any u32.
std::string col_to_letters(std::uint32_t col);
void append_col_letters(std::string& out, std::uint32_t col);
// The same letters in `room`, allocating nothing (26^7 > 2^32: seven
// letters cover every u32).
inline constexpr std::size_t kColLetters = 7;
std::string_view col_letters(std::uint32_t col, std::array<char, kColLetters>& room) noexcept;

// "1".."1048576" (leading zeros allowed) → 0-based row; anything else none.
std::optional<std::uint32_t> parse_row(std::string_view text);

// Whether a sheet name must be written between apostrophes.
bool sheet_needs_quotes(std::string_view sheet);

// "Sheet1!" or "'My Sheet'!" (apostrophes inside doubled).
[[nodiscard]] Sunk write_sheet_prefix(TextSink& sink, std::string_view sheet);

// The prefix of a reference: nothing, one sheet, or a 3-D span quoted as one.
[[nodiscard]] Sunk write_ref_prefix(TextSink& sink, const Reference& ref);

// Convenience forms appending to a string.
void append_sheet_prefix(std::string& out, std::string_view sheet);
void append_ref_prefix(std::string& out, const Reference& ref);

// Whether the text has the shape R<digits>[C<digits>] (ASCII case ignored):
// "R", "rc", "R1C1" yes; "C1", "R2D2", "R[1]C" no.
bool looks_like_r1c1(std::string_view text) noexcept;

// Whether the text may be a defined name (also table names and sheet-scoped
// names): at most 255 characters, identifier characters, and not a boolean,
// an R1C1 shape, C<digits>, "C", "R" or a cell inside the grid.
bool is_valid_name(std::string_view text);

// The R1C1 text of a reference shape relative to the base cell, and of one
// R or C part. Defined beside the R1C1 notation (src/parser/); the printer
// calls range_to_r1c1 for every reference in the R1C1 style.
std::string range_to_r1c1(const RangeKind& kind, std::uint32_t base_row, std::uint32_t base_col);
std::string r1c1_part(char letter, std::uint32_t index, bool abs, std::uint32_t base);

// The payload of a node alternative as std::visit gives it, through the box
// of a boxed one.
template <class T>
const T& unboxed(const T& n) noexcept {
  return n;
}
template <class T>
const T& unboxed(const Boxed<T>& n) noexcept {
  return *n;
}

// Visits every node of the tree, parents before children, children in tree
// order, without recursion. The mutable form may replace the visited node in
// place; the walk then continues into the replacement's children.
template <class F>
void for_each_node(const Expr& root, F&& f);
template <class F>
void for_each_node(Expr& root, F&& f);

}  // namespace ast

// ---- inline definitions -------------------------------------------------

inline ExprBox::ExprBox() : p_(std::make_unique<Expr>()) {}
inline ExprBox::ExprBox(const Expr& e) : p_(std::make_unique<Expr>(e)) {}
inline ExprBox::ExprBox(Expr&& e) : p_(std::make_unique<Expr>(std::move(e))) {}
inline ExprBox::ExprBox(const ExprBox& other)
    : p_(std::make_unique<Expr>(other.p_ ? *other.p_ : Expr())) {}
inline ExprBox& ExprBox::operator=(const ExprBox& other) {
  if (this != &other) p_ = std::make_unique<Expr>(other.p_ ? *other.p_ : Expr());
  return *this;
}
inline ExprBox::~ExprBox() = default;

inline Expr Expr::unary(UnaryOp op, Expr operand) {
  return Expr(Unary{op, ExprBox(std::move(operand))});
}
inline Expr Expr::binary(BinaryOp op, Expr left, Expr right) {
  return Expr(Binary{op, ExprBox(std::move(left)), ExprBox(std::move(right))});
}

namespace ast {
namespace detail {
// The work stack of a walk: its first entries in place, the rest on the
// heap. Most trees are a few nodes deep, so a walk allocates nothing, and
// registering a formula walks its tree several times.
template <class P>
class WalkStack {
 public:
  explicit WalkStack(P root) { push_back(root); }
  bool empty() const noexcept { return n_ == 0 && heap_.empty(); }
  void push_back(P p) {
    if (heap_.empty() && n_ < kInline) {
      inline_[n_++] = p;
    } else {
      heap_.push_back(p);
    }
  }
  // The entry pushed last, taken off.
  P pop() {
    if (!heap_.empty()) {
      P p = heap_.back();
      heap_.pop_back();
      return p;
    }
    return inline_[--n_];
  }

 private:
  static constexpr std::size_t kInline = 32;
  std::array<P, kInline> inline_;
  std::size_t n_ = 0;
  std::vector<P> heap_;
};

// Pushes the children of `e` onto `stack` so that they pop in tree order.
template <class E, class Stack>
void push_children(E& e, Stack& stack) {
  if (auto* u = e.template as<Expr::Unary>()) {
    if (u->operand.get()) stack.push_back(u->operand.get());
  } else if (auto* b = e.template as<Expr::Binary>()) {
    if (b->right.get()) stack.push_back(b->right.get());
    if (b->left.get()) stack.push_back(b->left.get());
  } else if (auto* c = e.template as<Expr::Call>()) {
    for (auto it = c->args.rbegin(); it != c->args.rend(); ++it) stack.push_back(&*it);
  } else if (auto* a = e.template as<Expr::Array>()) {
    for (auto row = a->rows.rbegin(); row != a->rows.rend(); ++row)
      for (auto it = row->rbegin(); it != row->rend(); ++it) stack.push_back(&*it);
  }
}
}  // namespace detail

template <class F>
void for_each_node(const Expr& root, F&& f) {
  detail::WalkStack<const Expr*> stack(&root);
  while (!stack.empty()) {
    const Expr* e = stack.pop();
    f(*e);
    detail::push_children(*e, stack);
  }
}

template <class F>
void for_each_node(Expr& root, F&& f) {
  detail::WalkStack<Expr*> stack(&root);
  while (!stack.empty()) {
    Expr* e = stack.pop();
    f(*e);
    detail::push_children(*e, stack);
  }
}
}  // namespace ast

}  // namespace engine_formula
