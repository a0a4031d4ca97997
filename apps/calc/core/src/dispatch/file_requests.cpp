// The request arms of files (XLSX and text): one call on the host or its
// document each, the result wrapped in the kind's reply or the failure
// converted.
#include "file_requests.h"

#include <fmt/format.h>

#include <utility>

#include "calc_core/document/text_files.h"
#include "codec/base64.h"
#include "fmt_xlsx/write.h"
#include "steps.h"

namespace calc_core::dispatch::file_requests {

namespace {

// What a text import left out or cut, as load warnings of the "opened"
// reply: a file larger than a sheet opens with what fits.
std::vector<ReaderWarning> import_warnings(const model_sheet::textio::ImportReport& report) {
  std::vector<ReaderWarning> out;
  auto add = [&](std::string code, std::uint64_t count, std::string_view limit, std::string text) {
    out.push_back(ReaderWarning{std::move(code),
                                {{"count", std::to_string(count)}, {"limit", std::string(limit)}},
                                std::move(text),
                                1});
  };
  if (report.rows_left_out)
    add("text.rowsLeftOut", report.rows_left_out, "1048576",
        fmt::format("{} rows past row 1,048,576 were not imported", report.rows_left_out));
  if (report.cols_left_out)
    add("text.columnsLeftOut", report.cols_left_out, "16384",
        fmt::format("{} columns past column 16,384 were not imported", report.cols_left_out));
  if (report.fields_cut)
    add("text.fieldsCut", report.fields_cut, "32767",
        fmt::format("{} fields longer than 32,767 characters were cut", report.fields_cut));
  for (const std::uint32_t column : report.date_conflicts) {
    const std::string number = std::to_string(std::uint64_t{column} + 1);
    out.push_back(ReaderWarning{"text.dateOrderConflict",
                                {{"column", number}},
                                fmt::format("Column {} mixes day-first and month-first dates; it was imported as text",
                                            number),
                                1});
  }
  return out;
}

// How many records the preview reads to judge the day-month order of dates.
constexpr std::size_t kPreviewDateRecords = 1000;

}  // namespace

Outcome new_document(CalcHost& host) {
  host.replace(CalcDocument::from_workbook(Workbook{}));
  return info_reply(host);
}
Outcome open_xlsx(CalcHost& host, request::OpenXlsx&& r) {
  auto bytes = codec::base64::decode(r.bytes_base64);
  std::string().swap(r.bytes_base64);
  if (!bytes) return std::unexpected(base64_error(bytes.error().message()));
  return open_xlsx_bytes(host, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), r.name);
}
Outcome open_xlsx_bytes(CalcHost& host, std::string_view bytes, const std::string& name) {
  auto opened = CalcDocument::open_xlsx_coded(bytes, name);
  if (!opened) return fail(opened.error());
  host.replace(std::move(opened->document));
  auto envelope = std::make_unique<Envelope>(host.current());
  // The opened file's circular reference is said at once, as a typed one is.
  const CalcDocument& doc = host.document();
  const auto cycle = doc.last_cycle;
  envelope->patch.cycle = doc.cycle_text(cycle);
  return reply::Opened{info_with_revision(host), reader_warnings(std::move(opened->warnings)),
                       std::move(envelope)};
}
// What an earlier step stored stays when a later one fails: the active
// sheet when the scroll or the write fails, the scroll when the write does.
Outcome save_xlsx(CalcHost& host, request::SaveXlsx&& r) {
  CalcDocument& document = host.document();
  if (r.active_sheet) document.workbook.active = SheetId{*r.active_sheet};
  if (r.scroll) {
    if (auto stored = document.set_scroll(*r.scroll); !stored) return fail(stored.error());
  }
  auto bytes = document.save_xlsx();
  if (!bytes) return fail(bytes.error());
  fmt_xlsx::warn::Warnings notes;
  notes.extend(fmt_xlsx::write::sheet_name_notes(document.workbook.sheets()));
  reply::Saved out{codec::base64::encode(std::string_view(*bytes)), document.suggested_name(),
                   reader_warnings(std::move(notes).finish().warnings)};
  return out;
}

Outcome decode_text(request::DecodeText&& r) {
  auto bytes = codec::base64::decode(r.bytes_base64);
  std::string().swap(r.bytes_base64);
  if (!bytes) return std::unexpected(base64_error(bytes.error().message()));
  return reply::Decoded{datatools::decode_text(
      std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), r.encoding)};
}
// Only the records kept are split, so the wizard's every change costs the
// same whatever the size of the text.
Outcome split_preview(const request::SplitPreview& r) {
  namespace textio = model_sheet::textio;
  // The day-month order is judged from the first records only, so that the
  // preview's cost stays bounded; the import judges from all of them.
  const textio::SettledFormats settled = textio::settle_date_orders(r.text, r.options, kPreviewDateRecords);
  return reply::Preview{textio::split_preview(r.text, r.options, r.max), textio::date_orders(settled),
                        settled.conflicts};
}
Outcome open_text(CalcHost& host, request::OpenText&& r) {
  auto opened = CalcDocument::open_text(r.text, r.name, r.options);
  std::string().swap(r.text);
  if (!opened) return fail(opened.error());
  std::vector<ReaderWarning> warnings = import_warnings(opened->report);
  host.replace(std::move(opened->document));
  return reply::Opened{info_with_revision(host), std::move(warnings),
                       std::make_unique<Envelope>(host.current())};
}
Outcome save_csv(const CalcDocument& doc, const request::SaveCsv& r) {
  auto csv = doc.save_csv(r.sheet, r.options);
  if (!csv) return fail(csv.error());
  const std::string stem = doc.name ? name_stem(*doc.name) : std::string(untitled_name());
  return reply::Saved{codec::base64::encode(std::string_view(*csv)), stem + ".csv", {}};
}

}  // namespace calc_core::dispatch::file_requests
