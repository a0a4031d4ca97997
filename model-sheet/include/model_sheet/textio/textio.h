// Text files in and out of the workbook: decoding bytes into text, cutting
// text into records of fields (delimited or fixed width), guessing the field
// separator and the decimal mark, planning the cell values of the fields and
// quoting fields for CSV. Workbook::import_records and Workbook::to_csv
// (workbook.h) write a plan into a sheet and a sheet out as CSV.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine_formula/value/coord.h"
#include "model_sheet/textio/options.h"

namespace model_sheet::textio {

// The longest text a cell keeps; a longer imported field is cut there.
inline constexpr std::size_t kMaxFieldChars = 32'767;
// The longest field text the wizard's preview shows.
inline constexpr std::size_t kMaxPreviewFieldChars = 1'000;
// The most fields of one record the preview shows: as many as a sheet has
// columns, all an import could place.
inline constexpr std::size_t kMaxPreviewColumns = std::size_t{engine_formula::LAST_COL} + 1;

// ---- decoding ----------------------------------------------------------------------

struct Decoded {
  std::string text;  // always valid UTF-8
  TextEncoding encoding = TextEncoding::Utf8;
};

// The bytes as text in `encoding`, or in the detected encoding when none is
// given: a byte-order mark, then UTF-16 recognised by its zero bytes, then
// well-formed UTF-8, else Windows-1252. Never fails: ill-formed UTF-8 gives
// one U+FFFD per maximal subpart, unpaired surrogates U+FFFD.
[[nodiscard]] Decoded decode_text(std::string_view bytes, std::optional<TextEncoding> encoding);

// ---- lines and records ------------------------------------------------------------

// The lines of a text: cut at CR LF, lone CR and lone LF; an empty text has
// none, a text ending with a break has an empty last line. At most `max`.
[[nodiscard]] std::vector<std::string_view> lines(std::string_view text,
                                                  std::size_t max = static_cast<std::size_t>(-1));

// `line` (no line break in it) cut at the character positions `breaks`
// (0 and repeats ignored): always one field more than distinct positions,
// each trimmed of Unicode white space. Views into `line`.
[[nodiscard]] std::vector<std::string_view> split_fixed(std::string_view line,
                                                        std::span<const std::uint32_t> breaks);

// Cuts a text into records one record at a time. The fields handed out are
// views into the text, or into the splitter's own buffer for a field whose
// qualifiers had to be taken out of its middle; they stay valid until the
// next call. The text must outlive the splitter.
class RecordSplitter {
 public:
  RecordSplitter(std::string_view text, const TextImportOptions& options);
  // The next record's fields; false after the last record.
  bool next(std::vector<std::string_view>& fields);
  // How far into the text the records handed out so far reach.
  std::size_t position() const noexcept { return pos_; }
  // Whether field k of the last record is a copy, not a view of the text.
  bool copied(std::size_t k) const noexcept { return k < in_scratch_.size() && in_scratch_[k]; }

 private:
  bool next_delimited(std::vector<std::string_view>& fields);
  bool next_fixed(std::vector<std::string_view>& fields);
  bool is_separator_at(std::size_t i, std::size_t& len) const noexcept;
  bool is_qualifier_at(std::size_t i, std::size_t& len) const noexcept;

  std::string_view text_;
  std::size_t pos_ = 0;
  bool fixed_ = false;
  std::vector<std::uint32_t> breaks_;
  bool consecutive_ = false;
  bool ascii_only_ = true;  // every separator and the qualifier are ASCII
  bool separator_byte_[128] = {};
  bool stop_byte_[256] = {};  // bytes an unquoted run stops at: separators, CR, LF, wide leads
  // The same as a short list when it is one (at most 6 ASCII bytes), for a
  // scan of 16 bytes at a time.
  char stops_[6] = {};
  int stop_count_ = 0;
  std::size_t run_end(std::size_t i) const noexcept;
  std::vector<char32_t> wide_separators_;
  std::optional<char32_t> qualifier_;
  std::string scratch_;
  std::vector<std::pair<std::size_t, std::size_t>> spans_;  // per field: offset, length
  std::vector<bool> in_scratch_;
};

// Every record of a text, held compactly: each field is a few bytes of
// offsets into the text, and only a field whose qualifiers sat inside it is
// copied. Holding the records of any text takes at most about 3 times its
// size. The text must outlive the records.
class Records {
 public:
  Records() = default;
  std::size_t size() const noexcept { return count_; }
  bool empty() const noexcept { return count_ == 0; }
  // The number of fields of all records.
  std::size_t fields() const noexcept { return fields_; }
  // Bytes held besides the text.
  std::size_t memory_bytes() const noexcept;
  // The records as owned lists (tests, small texts).
  std::vector<std::vector<std::string>> lists() const;

  // Reads the records in order; the views stay valid while the records live.
  class Reader {
   public:
    explicit Reader(const Records& records) : r_(&records) {}
    bool next(std::vector<std::string_view>& fields);

   private:
    std::uint64_t varint();
    const Records* r_;
    std::size_t at_ = 0;         // byte of the encoded stream
    std::size_t text_at_ = 0;    // end of the last field in the text
    std::size_t owned_at_ = 0;   // start of the next copied field
  };
  Reader reader() const { return Reader(*this); }

 private:
  friend Records split_records(std::string_view text, const TextImportOptions& options);
  static constexpr std::size_t kChunk = std::size_t{1} << 16;
  void push(std::uint8_t b);
  void push_varint(std::uint64_t v);
  std::uint8_t at(std::size_t i) const noexcept { return chunks_[i / kChunk][i % kChunk]; }

  std::string_view text_;
  std::vector<std::unique_ptr<std::uint8_t[]>> chunks_;
  std::uint8_t* cur_ = nullptr;  // the next free byte of the last chunk
  std::uint8_t* end_ = nullptr;
  std::size_t bytes_ = 0;
  std::string owned_;
  std::size_t count_ = 0;
  std::size_t fields_ = 0;
};

// The records of a text under the options' split and qualifier.
[[nodiscard]] Records split_records(std::string_view text, const TextImportOptions& options);
// The fields of the first record (empty when there is none).
[[nodiscard]] std::vector<std::string> split_line(std::string_view text, const TextImportOptions& options);
// The first `max` records, each field cut at `max_field_chars` characters
// and each record at kMaxPreviewColumns fields; only as much of the text is
// read as those records need.
[[nodiscard]] std::vector<std::vector<std::string>> split_preview(std::string_view text,
                                                                 const TextImportOptions& options,
                                                                 std::size_t max,
                                                                 std::size_t max_field_chars = kMaxPreviewFieldChars);
// `field` cut after `max_chars` characters.
[[nodiscard]] std::string_view cut_field(std::string_view field, std::size_t max_chars) noexcept;

// ---- detection ----------------------------------------------------------------------

// Comma, semicolon, tab or vertical bar, from the first 20 lines.
[[nodiscard]] char32_t detect_separator(std::string_view text);
// Full stop or comma, from the fields of the first 50 records.
[[nodiscard]] char32_t detect_decimal(std::string_view text, char32_t separator);

// ---- the import plan ----------------------------------------------------------------

namespace imported {
// Whether a cell of number format `code` is text-formatted: it keeps a
// field as the file has it.
[[nodiscard]] inline bool is_text_cell(const std::optional<std::string>& code) noexcept {
  return code && *code == "@";
}
struct Blank {
  friend bool operator==(const Blank&, const Blank&) = default;
};
struct Input {
  std::string text;
  // The field as the file has it, when `text` is a number written afresh
  // from it ("1.234,5" under a decimal comma, " 12"): a text-formatted cell
  // keeps the field's own characters, as typing them would.
  std::string field = {};
  friend bool operator==(const Input&, const Input&) = default;
  // What to type into a cell whose number format is `code`.
  [[nodiscard]] const std::string& typed_for(const std::optional<std::string>& code) const {
    return is_text_cell(code) && !field.empty() ? field : text;
  }
};
struct Serial {
  double serial = 0;
  // The field as the file has it: a text-formatted cell keeps it as text,
  // as typing it there would.
  std::string field = {};
  friend bool operator==(const Serial&, const Serial&) = default;
};
}  // namespace imported
using Imported = std::variant<imported::Blank, imported::Input, imported::Serial>;

struct PlanEntry {
  std::uint32_t row = 0, col = 0;
  Imported value;
  friend bool operator==(const PlanEntry&, const PlanEntry&) = default;
};

// The entries of one record at `row` appended to `out`, in field order.
void plan_record(std::span<const std::string_view> fields, std::uint32_t row, const TextImportOptions& options,
                 std::vector<PlanEntry>& out);
// The plan of every record, record r at row r.
[[nodiscard]] std::vector<PlanEntry> import_plan(const Records& records, const TextImportOptions& options);
// The input text of one field under the General rule: a number under these
// separators as the text typed input reads to the same number (the
// separators "." and ","; the plain number when typing reads the form
// otherwise), a formula text as text, anything else as it is.
[[nodiscard]] std::string general_input(std::string_view field, char32_t decimal, char32_t thousands);
// The number a (trimmed) text holds under these separators, or none.
[[nodiscard]] std::optional<double> number_with(std::string_view text, char32_t decimal, char32_t thousands);
// The 1900-system serial of a date text in that order, or none.
[[nodiscard]] std::optional<double> parse_date(std::string_view text, DateOrder order);
// The serial of a date from 1 March 1900 to 31 December 9999, or none.
[[nodiscard]] std::optional<double> date_serial(std::int32_t year, std::uint32_t month, std::uint32_t day);
// A number in plain decimal notation, shortest round trip, no exponent.
[[nodiscard]] std::string number_text(double n);

// ---- the day-month order of date columns ------------------------------------------

// The column formats an import uses once each general column holding dates
// such as 03/04/2024 has one day-month order: a field whose first part is
// above 12 (15/05/2023) makes the column day-first, one whose second part
// is above 12 month-first; with neither, a decimal comma makes it day-first
// and a decimal point leaves it general (typing reads month first). A
// column with both kinds of field contradicts itself: it is imported as
// text and listed in `conflicts` (0-based field positions). Explicit
// formats are kept as given.
struct SettledFormats {
  std::vector<ColumnFormat> formats;
  std::vector<std::uint32_t> conflicts;
  friend bool operator==(const SettledFormats&, const SettledFormats&) = default;
};
class DateOrderVotes {
 public:
  void add(std::span<const std::string_view> fields);
  [[nodiscard]] SettledFormats settle(const TextImportOptions& options) const;

 private:
  struct Column {
    bool dates = false, day_first = false, month_first = false;
  };
  std::vector<Column> columns_;
};
// The votes of the first `max` records.
[[nodiscard]] SettledFormats settle_date_orders(const Records& records, const TextImportOptions& options,
                                                std::size_t max = static_cast<std::size_t>(-1));
// The votes of the first `max` records of a text, split only as far as
// those records reach (the wizard's preview).
[[nodiscard]] SettledFormats settle_date_orders(std::string_view text, const TextImportOptions& options,
                                                std::size_t max);
// Per column, the day-month order its dates are read in: the order of a
// date format, none for every other format.
[[nodiscard]] std::vector<std::optional<DateOrder>> date_orders(const SettledFormats& settled);
// The options with their formats settled.
[[nodiscard]] TextImportOptions with_formats(const TextImportOptions& options, const SettledFormats& settled);

// ---- CSV ------------------------------------------------------------------------------

// One field as CSV writes it: quoted (inner quotes doubled) when asked to
// quote all, or when it holds the separator, a quote or a line break, or
// starts or ends with a space.
void csv_field(std::string_view text, const CsvOptions& options, std::string& out);
[[nodiscard]] std::string csv_field(std::string_view text, const CsvOptions& options);

// What an import wrote and what it had to leave out.
struct ImportReport {
  std::uint64_t written = 0;
  std::uint64_t rows_left_out = 0;   // records below the sheet's last row
  std::uint64_t cols_left_out = 0;   // largest number of fields past its last column in one record
  std::uint64_t fields_cut = 0;      // fields cut at kMaxFieldChars
  std::vector<std::uint32_t> date_conflicts;  // columns kept as text: their dates contradict each other
};

}  // namespace model_sheet::textio
