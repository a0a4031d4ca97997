// The program's command table without windows (calc-bridge), as the shell
// back end of the browser tests: one JSON object a line each way.
//   in   {"id":1,"label":"main","cmd":"ping","args":{}}
//   out  {"id":1,"reply":{"ok":…}} | {"label":"main","script":"…"} | {"exit":0}
// The bridge is started by the test and stopped by its process id. What the
// program would run in a window's page (event callbacks) is run in the page
// the shell is attached to.

import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';

const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..', '..', '..', '..');

// How long one call may take before the test fails instead of hanging. The
// bridge is the sanitizer build, and a call carrying a million-row workbook
// takes over 15 s on a loaded machine; a hang still ends well inside a test
// file's two minutes.
const CALL_TIMEOUT_MS = 60000;

/** The bridge program: $MOLVANE_CALC_BRIDGE, else the test build's; a clear failure when it is not built. */
export function bridgePath() {
  const path = process.env.MOLVANE_CALC_BRIDGE || join(repoRoot, 'build', 'test', 'apps', 'calc', 'shell', 'calc-bridge');
  if (!existsSync(path))
    throw new Error(
      `the bridge program ${path} does not exist: build it first (make test, or cmake --build build/test --target calc-bridge), ` +
        'or point MOLVANE_CALC_BRIDGE at it',
    );
  return path;
}

/** The connector tests' helper that runs a command in a private D-Bus session with its own unlocked gnome-keyring. */
export const withKeyring = join(repoRoot, 'app-common', 'tests', 'connector', 'with_keyring.sh');

export class BridgeShell {
  /** `dataDir`: a per-user folder of the test's own, kept when the bridge ends (a later run of the program finds it).
   * `wrap`: a command the bridge runs under (its program and arguments before the bridge's own), e.g. a private keyring session. */
  constructor(path = bridgePath(), label = 'main', { dataDir, wrap = [] } = {}) {
    this.label = label;
    this.next = 1;
    this.waiting = new Map();
    this.scripts = [];
    this.titles = [];
    // The document requests sent, parsed (texts that are not JSON as they are).
    this.requests = [];
    this.page = null;
    // The program's per-user files, removed here even when the bridge had to be killed.
    this.keepData = dataDir !== undefined;
    this.dataDir = dataDir ?? mkdtempSync(join(tmpdir(), 'molvane-bridge-'));
    const argv = [...wrap, path, '--data-dir', this.dataDir];
    this.child = spawn(argv[0], argv.slice(1), { stdio: ['pipe', 'pipe', 'inherit'] });
    this.exited = new Promise((resolve) => this.child.on('exit', (code, signal) => resolve(code ?? signal)));
    this.exited.then((status) => {
      for (const [, w] of this.waiting) w.fail(new Error(`calc-bridge ended (${status}) before it answered`));
      this.waiting.clear();
    });
    // The bridge starts with the window "main"; another label gets a window first.
    if (label !== 'main') this.child.stdin.write(`${JSON.stringify({ id: 0, open: label })}\n`);
    createInterface({ input: this.child.stdout }).on('line', (line) => {
      let msg;
      try {
        msg = JSON.parse(line);
      } catch {
        return;
      }
      if (msg.script !== undefined) {
        this.scripts.push(msg);
        if (this.page && msg.label === this.label) this.page.evaluate(msg.script).catch(() => {});
      } else if (msg.id !== undefined && this.waiting.has(msg.id)) {
        this.waiting.get(msg.id).done(msg.reply);
        this.waiting.delete(msg.id);
      }
    });
  }

  /** Runs the scripts the program sends to this window in the page from now on. */
  attach(page) {
    this.page = page;
  }

  /** Answers {ok} or {err}, as the shell's invoke handler does; fails when the bridge does not answer in time. */
  invoke(cmd, args) {
    if (cmd === 'plugin:window|set_title') this.titles.push(args?.value);
    if (cmd === 'dispatch' && typeof args?.request === 'string') {
      try {
        this.requests.push(JSON.parse(args.request));
      } catch {
        this.requests.push(args.request);
      }
    }
    const id = this.next++;
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.waiting.delete(id);
        reject(new Error(`calc-bridge did not answer ${cmd} within ${CALL_TIMEOUT_MS} ms`));
      }, CALL_TIMEOUT_MS);
      this.waiting.set(id, {
        done: (reply) => (clearTimeout(timer), resolve(reply)),
        fail: (e) => (clearTimeout(timer), reject(e)),
      });
      this.child.stdin.write(`${JSON.stringify({ id, label: this.label, cmd, args: args ?? {} })}\n`);
    });
  }

  /** Queues the answers of the next file dialogs (a path, or null to cancel); resolves once the bridge has them. */
  answerDialogs(answers) {
    const id = this.next++;
    return new Promise((resolve, reject) => {
      this.waiting.set(id, { done: resolve, fail: reject });
      this.child.stdin.write(`${JSON.stringify({ id, dialogAnswers: answers })}\n`);
    });
  }

  /** Ends the bridge's input (it then ends with status 0); killed by its process id when it does not end in time. */
  async close() {
    this.page = null;
    if (this.child.exitCode !== null || this.child.signalCode !== null) {
      if (!this.keepData) rmSync(this.dataDir, { recursive: true, force: true });
      return this.exited;
    }
    this.child.stdin.end();
    const timer = setTimeout(() => this.child.kill('SIGKILL'), 5000);
    const status = await this.exited;
    clearTimeout(timer);
    if (!this.keepData) rmSync(this.dataDir, { recursive: true, force: true });
    return status;
  }
}
