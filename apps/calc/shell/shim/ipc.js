// The invoke interface every page of the program finds before its own
// scripts run: window.__MOLVANE_IPC__, frozen and not configurable. The shell
// runs this function with the window's label. Calls travel as one JSON text
// {"cmd", "args"} through the script-message handler "molvane", whose reply
// is the JSON text {"ok": value} or {"err": value}; invoke resolves with the
// value or rejects with the error value. A call the shell answers only after
// its message has been handled (a file dialog, a remote file) is replied to
// with {"later": ticket}; once its answer is there the shell runs
// collect(ticket), which fetches the answer through the handler
// "molvaneAnswer" (the ticket as the message, the answer's text as the
// reply). A test harness outside the shell provides
// window.webkit.messageHandlers.molvane.postMessage (returning a promise of
// the reply text) before running this function.
(function (label) {
  "use strict";
  if (Object.prototype.hasOwnProperty.call(window, "__MOLVANE_IPC__")) return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers ? handlers.molvane : undefined;
  const answers = handlers ? handlers.molvaneAnswer : undefined;
  // Later answers: the calls waiting by ticket, and tickets whose answer was
  // announced before their call started waiting.
  const waiting = new Map();
  const announced = new Set();
  const callbacks = new Map();
  const listeners = new Map();
  let nextCallback = 1;

  function transformCallback(callback, once) {
    const id = nextCallback++;
    callbacks.set(id, { callback: callback, once: once === true });
    return id;
  }

  function unregisterCallback(id) {
    callbacks.delete(id);
  }

  function runCallback(id, payload) {
    const entry = callbacks.get(id);
    if (entry === undefined) return;
    if (entry.once) callbacks.delete(id);
    if (typeof entry.callback === "function") entry.callback(payload);
  }

  function unregisterListener(event, eventId) {
    const handler = listeners.get(eventId);
    if (handler === undefined) return;
    listeners.delete(eventId);
    callbacks.delete(handler);
  }

  function collect(ticket) {
    const resolve = waiting.get(ticket);
    if (resolve === undefined) {
      announced.add(ticket);
      return;
    }
    waiting.delete(ticket);
    resolve(answers === undefined ? Promise.reject("the shell is not reachable") : Promise.resolve(answers.postMessage(ticket)));
  }

  function laterAnswer(ticket) {
    return new Promise(function (resolve) {
      waiting.set(ticket, resolve);
      if (announced.delete(ticket)) collect(ticket);
    });
  }

  function isLater(reply) {
    return reply !== null && typeof reply === "object" && Object.prototype.hasOwnProperty.call(reply, "later");
  }

  function invoke(cmd, args) {
    if (typeof cmd !== "string") return Promise.reject("invalid command name");
    if (channel === undefined) return Promise.reject("the shell is not reachable");
    let message;
    try {
      message = JSON.stringify({ cmd: cmd, args: args === undefined || args === null ? {} : args });
    } catch (e) {
      return Promise.reject(String(e));
    }
    return Promise.resolve(channel.postMessage(message))
      .then(function (text) {
        const first = JSON.parse(text);
        return isLater(first) ? laterAnswer(first.later).then(JSON.parse) : first;
      })
      .then(function (reply) {
        if (reply !== null && typeof reply === "object" && Object.prototype.hasOwnProperty.call(reply, "ok")) {
          if (cmd === "plugin:event|listen" && args && typeof args.handler === "number")
            listeners.set(reply.ok, args.handler);
          return reply.ok;
        }
        throw reply !== null && typeof reply === "object" ? reply.err : "malformed reply";
      });
  }

  const ipc = Object.freeze({
    invoke: invoke,
    transformCallback: transformCallback,
    unregisterCallback: unregisterCallback,
    runCallback: runCallback,
    unregisterListener: unregisterListener,
    collect: collect,
    metadata: Object.freeze({
      currentWindow: Object.freeze({ label: label }),
      currentWebview: Object.freeze({ label: label }),
    }),
  });
  Object.defineProperty(window, "__MOLVANE_IPC__", { value: ipc, configurable: false, enumerable: false, writable: false });
})
