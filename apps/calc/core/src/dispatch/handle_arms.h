// The request frame's families (handle.cpp): each unit answers the request
// kinds it has arms for and leaves every other request untouched, so no
// unit instantiates the arms of every kind at once.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "calc_core/dispatch/dispatch.h"

namespace calc_core::dispatch {

using Outcome = std::expected<Response, DispatchError>;

// Edits, undo and redo (handle_edits.cpp).
[[nodiscard]] std::optional<Outcome> handle_edits(CalcHost& host, Request& request);
// The region snapshot, workbook info, document state, files, snapshots and
// recovery (handle_documents.cpp).
[[nodiscard]] std::optional<Outcome> handle_documents(CalcHost& host, Request& request);
// The pivot queries (handle_pivots.cpp).
[[nodiscard]] std::optional<Outcome> handle_pivots(CalcHost& host, Request& request);
// The cell, range, annotation, name, formula tool, rule, picture, sparkline
// and chart queries (handle_queries.cpp).
[[nodiscard]] std::optional<Outcome> handle_queries(CalcHost& host, Request& request);

namespace arms {

// What a family's catch-all arm gives for a kind it has no arm for.
struct NotMine {};

// Whether `Arms` has an arm of its own for the request kind at index I.
template <class Arms, std::size_t I>
inline constexpr bool claims =
    !std::is_same_v<decltype(std::declval<Arms&>()(std::declval<std::variant_alternative_t<I, RequestVariant>&&>())),
                    NotMine>;

// The arm of kind I run into `out` when the request is of that kind and
// `Arms` has an arm for it; false otherwise. Kinds without an arm make no
// code.
template <std::size_t I, class Arms>
bool try_arm(Arms& arms, RequestVariant& request, std::optional<Outcome>& out) {
  if constexpr (claims<Arms, I>) {
    if (request.index() != I) return false;
    out.emplace(arms(std::move(*std::get_if<I>(&request))));
    return true;
  } else {
    return false;
  }
}

template <class Arms, std::size_t... I>
std::optional<Outcome> run_at(Arms& arms, RequestVariant& request, std::index_sequence<I...>) {
  std::optional<Outcome> out;
  (void)(try_arm<I>(arms, request, out) || ...);
  return out;
}

// The family's answer when `Arms` has an arm for the request's kind (its
// payload taken from the request); none, the request untouched, when only
// its catch-all `template <class K> NotMine operator()(K&&)` takes it.
template <class Arms>
std::optional<Outcome> run(Arms arms, Request& request) {
  return run_at(arms, static_cast<RequestVariant&>(request),
                std::make_index_sequence<std::variant_size_v<RequestVariant>>{});
}

}  // namespace arms

}  // namespace calc_core::dispatch
