// The request arms of files (XLSX and text): each replaces or writes the
// whole document, so each is compiled here, apart from the request frame,
// with the readers and writers it calls.
#pragma once

#include <expected>

#include "calc_core/dispatch/dispatch.h"

namespace calc_core::dispatch::file_requests {

using Outcome = std::expected<Response, DispatchError>;

[[nodiscard]] Outcome new_document(CalcHost& host);
[[nodiscard]] Outcome open_xlsx(CalcHost& host, request::OpenXlsx&& r);
// "openXlsx" of the file's own bytes, already decoded or read from the disk.
[[nodiscard]] Outcome open_xlsx_bytes(CalcHost& host, std::string_view bytes, const std::string& name);
[[nodiscard]] Outcome save_xlsx(CalcHost& host, request::SaveXlsx&& r);
[[nodiscard]] Outcome decode_text(request::DecodeText&& r);
[[nodiscard]] Outcome split_preview(const request::SplitPreview& r);
[[nodiscard]] Outcome open_text(CalcHost& host, request::OpenText&& r);
[[nodiscard]] Outcome save_csv(const CalcDocument& doc, const request::SaveCsv& r);

}  // namespace calc_core::dispatch::file_requests
