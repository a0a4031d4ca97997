// The connector commands: arguments read as the table has checked them,
// the work run on the pool for blocking work against the registered
// ConnectorState, and the answers written as the page reads them.
#include "calc_shell/connectors.h"

#include <functional>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "app_common/connector/commands.h"
#include "app_common/connector/state.h"
#include "calc_shell/app.h"
#include "calc_shell/files.h"
#include "calc_shell/runtime.h"
#include "codec/base64.h"

namespace calc_shell {

namespace json = codec::json;
namespace connector = app_common::connector;
using connector::ConnectorError;
using connector::ConnectorErrorKind;

namespace {

Reply reject_connector(const ConnectorError& error) { return std::unexpected(to_json(error)); }

// The arguments, read again from the object the table has already checked:
// a failure here cannot happen, and would read as an empty value.
struct Read {
  explicit Read(const Call& call) : args(call.command, call.args) {}
  std::string text(std::string_view key) const { return args.required<std::string>(key).value_or(std::string()); }
  std::optional<std::string> optional_text(std::string_view key) const {
    return args.optional<std::string>(key).value_or(std::nullopt);
  }
  bool flag(std::string_view key) const { return args.optional<bool>(key).value_or(std::nullopt).value_or(false); }
  connector::ConnectorTarget target() const {
    auto t = args.required<connector::ConnectorTarget>("target");
    return t ? std::move(*t) : connector::ConnectorTarget{};
  }
  Args args;
};

// Runs `work` with the state on the pool for blocking work; a program
// assembled without the state, or ending before the job ran, is a storage
// error, so the page always gets a connector error object.
Reply with_state(Call& call, std::function<Reply(connector::ConnectorState&)> work) {
  auto state = call.app->get<connector::ConnectorState>();
  if (!state) return reject_connector(connector::storage_err("the connector store is not ready"));
  // A remote file is held whole, and again as base64: without the memory
  // for it the command fails as the connectors' own failures do.
  auto done = blocking<Reply>(call.app->runtime(), [state, work = std::move(work)]() -> Reply {
    try {
      return work(*state);
    } catch (const std::bad_alloc&) {
      return reject_connector(connector::ConnectorError::make(ConnectorErrorKind::Invalid, "out of memory"));
    }
  });
  if (!done) return reject_connector(connector::storage_err(done.error()));
  return std::move(*done);
}

template <class T, class Write>
Reply answer(connector::Result<T>&& r, Write&& write) {
  if (!r) return reject_connector(r.error());
  return write(std::move(*r));
}

Reply answer_void(connector::Result<void>&& r) {
  if (!r) return reject_connector(r.error());
  return json::Value(nullptr);
}

json::Value optional_text(std::optional<std::string>&& text) {
  return text ? json::Value(std::move(*text)) : json::Value(nullptr);
}

}  // namespace

Reply connector_list(Call& call) {
  const Read in(call);
  return with_state(call, [target = in.target(), path = in.text("path")](connector::ConnectorState& s) {
    return answer(connector::connector_list(s, target, path), [](auto&& entries) { return to_json(entries); });
  });
}

Reply connector_stat(Call& call) {
  const Read in(call);
  return with_state(call, [target = in.target(), path = in.text("path")](connector::ConnectorState& s) {
    return answer(connector::connector_stat(s, target, path), [](auto&& entry) { return to_json(entry); });
  });
}

// The file's bytes go straight into the answer's text rather than through
// the JSON writer and back, since they can be large.
Reply connector_read(Call& call) {
  const Read in(call);
  return with_state(call, [target = in.target(), path = in.text("path")](connector::ConnectorState& s) {
    return answer(connector::connector_read(s, target, path), [](connector::ConnectorFile&& file) {
      json::Value::Object members;
      members.push_back({"bytesBase64", json::Value(codec::base64::encode(file.bytes))});
      members.push_back({"etag", optional_text(std::move(file.etag))});
      return json::Value(std::move(members));
    });
  });
}

Reply connector_write(Call& call) {
  const Read in(call);
  return with_state(call, [target = in.target(), path = in.text("path"), bytes = in.text("bytesBase64"),
                           if_match = in.optional_text("ifMatch"),
                           if_none_match = in.flag("ifNoneMatch")](connector::ConnectorState& s) {
    return answer(connector::connector_write(s, target, path, bytes, if_match, if_none_match),
                  [](std::optional<std::string>&& etag) { return optional_text(std::move(etag)); });
  });
}

Reply connector_mkdir(Call& call) {
  const Read in(call);
  return with_state(call, [target = in.target(), path = in.text("path")](connector::ConnectorState& s) {
    return answer_void(connector::connector_mkdir(s, target, path));
  });
}

Reply connector_delete(Call& call) {
  const Read in(call);
  return with_state(call, [target = in.target(), path = in.text("path")](connector::ConnectorState& s) {
    return answer_void(connector::connector_delete(s, target, path));
  });
}

Reply connector_rename(Call& call) {
  const Read in(call);
  return with_state(call, [target = in.target(), from = in.text("from"), to = in.text("to"),
                           overwrite = in.flag("overwrite")](connector::ConnectorState& s) {
    return answer_void(connector::connector_rename(s, target, from, to, overwrite));
  });
}

Reply connector_store_load(Call& call) {
  return with_state(call, [](connector::ConnectorState& s) {
    return answer(connector::connector_store_load(s),
                  [](std::optional<std::string>&& text) { return optional_text(std::move(text)); });
  });
}

Reply connector_store_save(Call& call) {
  const Read in(call);
  return with_state(call, [text = in.text("json")](connector::ConnectorState& s) {
    return answer_void(connector::connector_store_save(s, text));
  });
}

Reply connector_secret_get(Call& call) {
  const Read in(call);
  return with_state(call, [id = in.text("id")](connector::ConnectorState& s) {
    return answer(connector::connector_secret_get(s, id),
                  [](std::optional<std::string>&& secret) { return optional_text(std::move(secret)); });
  });
}

Reply connector_secret_set(Call& call) {
  const Read in(call);
  return with_state(call, [id = in.text("id"), secret = in.text("secret")](connector::ConnectorState& s) {
    return answer_void(connector::connector_secret_set(s, id, secret));
  });
}

Reply connector_secret_delete(Call& call) {
  const Read in(call);
  return with_state(call, [id = in.text("id")](connector::ConnectorState& s) {
    return answer_void(connector::connector_secret_delete(s, id));
  });
}

}  // namespace calc_shell
