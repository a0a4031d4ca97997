// A stand-in for the program's command table, for the page's browser tests
// of features the real back end (calc-bridge) does not have yet, and of a
// window other than "main": the same transport (command name and arguments
// in, {ok} or {err} out), a small in-memory workbook behind `dispatch`, and
// canned answers for the other commands.

const MAX_ROW = 1048575;
const MAX_COL = 16383;

function colName(c) {
  let s = '';
  for (let n = c + 1; n > 0; n = Math.floor((n - 1) / 26)) s = String.fromCharCode(65 + ((n - 1) % 26)) + s;
  return s;
}

function parseRef(text) {
  const m = /^\$?([A-Z]{1,3})\$?(\d+)$/.exec(text);
  if (!m) return null;
  let c = 0;
  for (const ch of m[1]) c = c * 26 + (ch.charCodeAt(0) - 64);
  return { row: Number(m[2]) - 1, col: c - 1 };
}

// A tiny formula reader: numbers, references, ranges inside SUM, + - * / and parentheses.
function evaluate(formula, lookup) {
  const src = formula.slice(1).toUpperCase();
  let i = 0;
  const peek = () => src[i];
  const skip = () => {
    while (src[i] === ' ') i++;
  };
  function primary() {
    skip();
    if (peek() === '(') {
      i++;
      const v = expr();
      skip();
      if (src[i++] !== ')') throw new Error('paren');
      return v;
    }
    if (peek() === '-') {
      i++;
      return -primary();
    }
    const num = /^\d+(\.\d+)?/.exec(src.slice(i));
    if (num) {
      i += num[0].length;
      return Number(num[0]);
    }
    const fn = /^SUM\(/.exec(src.slice(i));
    if (fn) {
      i += 4;
      const range = /^([A-Z]+\d+):([A-Z]+\d+)\)/.exec(src.slice(i));
      if (!range) throw new Error('sum');
      i += range[0].length;
      const a = parseRef(range[1]);
      const b = parseRef(range[2]);
      let total = 0;
      for (let r = Math.min(a.row, b.row); r <= Math.max(a.row, b.row); r++)
        for (let c = Math.min(a.col, b.col); c <= Math.max(a.col, b.col); c++) {
          const v = lookup(r, c);
          if (typeof v === 'number') total += v;
        }
      return total;
    }
    const ref = /^\$?[A-Z]{1,3}\$?\d+/.exec(src.slice(i));
    if (ref) {
      i += ref[0].length;
      const p = parseRef(ref[0].replace(/\$/g, ''));
      const v = lookup(p.row, p.col);
      if (v === '' || v === undefined) return 0;
      if (typeof v !== 'number') throw new Error('#VALUE!');
      return v;
    }
    throw new Error('syntax');
  }
  function term() {
    let v = primary();
    for (;;) {
      skip();
      const op = peek();
      if (op !== '*' && op !== '/') return v;
      i++;
      const r = primary();
      v = op === '*' ? v * r : v / r;
    }
  }
  function expr() {
    let v = term();
    for (;;) {
      skip();
      const op = peek();
      if (op !== '+' && op !== '-') return v;
      i++;
      const r = term();
      v = op === '+' ? v + r : v - r;
    }
  }
  const v = expr();
  skip();
  if (i !== src.length) throw new Error('syntax');
  return v;
}

function display(v) {
  if (typeof v === 'number') return String(Math.round(v * 1e10) / 1e10);
  return v;
}

function clone(v) {
  return JSON.parse(JSON.stringify(v));
}

export class FakeDocument {
  constructor() {
    this.reset();
    this.log = [];
  }

  reset() {
    this.doc = { sheets: [{ id: 1, name: 'Sheet1', hidden: false, cells: {}, cols: {}, rows: {} }], nextId: 2, activeSheet: 1 };
    this.undoStack = [];
    this.redoStack = [];
    this.revision = 0;
    this.savedDepth = 0;
  }

  sheet(id) {
    return this.doc.sheets.find((s) => s.id === id);
  }

  /** Value of every cell after recalculation, keyed "sheet:row:col"; kept while the document is unchanged. */
  values() {
    const stamp = this.stamp();
    if (this.valuesCache?.stamp === stamp && this.valuesCache.doc === this.doc) return this.valuesCache.out;
    const out = this.computeValues();
    this.valuesCache = { stamp, doc: this.doc, out };
    return out;
  }

  /** What the cached values and row index depend on: the document and its revision (a test's
   * seed fills the new document before any request reads it). */
  stamp() {
    return `${this.revision}:${this.seeded ?? 0}`;
  }

  /** The stored cells of a sheet by row, rows sorted, so that a snapshot reads only its own rows. */
  rowIndex(s) {
    const stamp = this.stamp();
    this.rowIndexes ??= new Map();
    const hit = this.rowIndexes.get(s);
    if (hit?.stamp === stamp && hit.doc === this.doc) return hit;
    const byRow = new Map();
    for (const k of new Set([...Object.keys(s.cells), ...Object.keys(s.notes ?? {})])) {
      const [r, c] = k.split(':').map(Number);
      if (!byRow.has(r)) byRow.set(r, []);
      byRow.get(r).push(c);
    }
    const index = { stamp, doc: this.doc, byRow, rows: [...byRow.keys()].sort((a, b) => a - b) };
    this.rowIndexes.set(s, index);
    return index;
  }

  computeValues() {
    const out = new Map();
    for (const s of this.doc.sheets) {
      const visiting = new Set();
      const valueOf = (row, col) => {
        const key = `${s.id}:${row}:${col}`;
        if (out.has(key)) return out.get(key);
        const input = s.cells[`${row}:${col}`];
        if (input === undefined || input === '') return '';
        let v;
        if (input.startsWith('=')) {
          if (visiting.has(key)) return '#REF!';
          visiting.add(key);
          try {
            v = evaluate(input, valueOf);
            if (!Number.isFinite(v)) v = '#DIV/0!';
          } catch (e) {
            v = e.message.startsWith('#') ? e.message : '#NAME?';
          }
          visiting.delete(key);
        } else if (input.startsWith("'")) v = input.slice(1);
        else if (/^-?\d+(\.\d+)?$/.test(input)) v = Number(input);
        else v = input;
        out.set(key, v);
        return v;
      };
      for (const k of Object.keys(s.cells)) {
        const [r, c] = k.split(':').map(Number);
        valueOf(r, c);
      }
    }
    return out;
  }

  cellView(s, row, col, values) {
    const input = s.cells[`${row}:${col}`] ?? '';
    const v = values.get(`${s.id}:${row}:${col}`) ?? '';
    const kind = v === '' ? 'empty' : typeof v === 'number' ? 'number' : String(v).startsWith('#') && input.startsWith('=') ? 'error' : 'text';
    const note = !!s.notes?.[`${row}:${col}`];
    return { row, col, input, display: display(v), kind, style: 0, ...(note ? { note: true } : {}) };
  }

  sheetInfos() {
    return this.doc.sheets.map((s) => ({ id: s.id, name: s.name, hidden: !!s.hidden, view: { ...(s.view ?? {}) } }));
  }

  info() {
    return { sheets: this.sheetInfos(), styles: [{}], names: [], persons: [], revision: this.revision, activeSheet: this.doc.activeSheet, stalePivots: [] };
  }

  envelope(patch) {
    return { revision: this.revision, patch, canUndo: this.undoStack.length > 0, canRedo: this.redoStack.length > 0, dirty: this.undoStack.length !== this.savedDepth };
  }

  /** The patch between two states: changed cells, columns, rows and the sheet list. */
  diff(before, beforeValues) {
    const after = this.doc;
    const values = this.values();
    const patch = {};
    const beforeSheets = JSON.stringify(before.sheets.map((s) => [s.id, s.name, !!s.hidden, s.view ?? {}]));
    const afterSheets = JSON.stringify(after.sheets.map((s) => [s.id, s.name, !!s.hidden, s.view ?? {}]));
    if (beforeSheets !== afterSheets) patch.sheets = this.sheetInfos();
    const cells = [];
    const cols = [];
    const rows = [];
    for (const s of after.sheets) {
      const old = before.sheets.find((x) => x.id === s.id);
      const keys = new Set([...Object.keys(s.cells), ...Object.keys(old?.cells ?? {})]);
      const changed = [];
      for (const k of keys) {
        const [r, c] = k.split(':').map(Number);
        const now = this.cellView(s, r, c, values);
        const was = old ? this.cellView(old, r, c, beforeValues) : null;
        if (!was || was.input !== now.input || was.display !== now.display) changed.push(now);
      }
      if (changed.length) cells.push({ sheet: s.id, cells: changed });
      const colKeys = new Set([...Object.keys(s.cols), ...Object.keys(old?.cols ?? {})]);
      const colChanged = [...colKeys].filter((k) => s.cols[k] !== old?.cols?.[k]).map((k) => ({ col: Number(k), width: s.cols[k] ?? null, hidden: false, style: null }));
      if (colChanged.length) cols.push({ sheet: s.id, cols: colChanged });
      const rowKeys = new Set([...Object.keys(s.rows), ...Object.keys(old?.rows ?? {})]);
      const rowChanged = [...rowKeys].filter((k) => s.rows[k] !== old?.rows?.[k]).map((k) => ({ row: Number(k), height: s.rows[k] ?? null, hidden: false, style: null }));
      if (rowChanged.length) rows.push({ sheet: s.id, rows: rowChanged });
    }
    if (cells.length) patch.cells = cells;
    if (cols.length) patch.cols = cols;
    if (rows.length) patch.rows = rows;
    return patch;
  }

  fail(code, message) {
    const e = new Error(message);
    e.code = code;
    throw e;
  }

  uniqueName(name, ignore) {
    const clash = this.doc.sheets.some((s) => s.id !== ignore && s.name.toLowerCase() === name.toLowerCase());
    if (clash) this.fail('duplicate_sheet', `a sheet named ${name} already exists`);
    if (!name.trim() || /[\\/?*[\]:]/.test(name) || name.length > 31) this.fail('invalid_name', `invalid sheet name ${name}`);
  }

  run(cmd) {
    this.valuesCache = null;
    const d = this.doc;
    const sheetOf = (id) => this.sheet(id) ?? this.fail('unknown_sheet', `no sheet ${id}`);
    switch (cmd.type) {
      case 'compound':
        for (const c of cmd.commands) this.run(c);
        return;
      case 'setInput': {
        const s = sheetOf(cmd.sheet);
        if (cmd.row < 0 || cmd.row > MAX_ROW || cmd.col < 0 || cmd.col > MAX_COL) this.fail('bad_request', 'cell out of range');
        if (typeof cmd.input === 'string' && cmd.input.startsWith('=')) {
          try {
            evaluate(cmd.input, () => 0);
          } catch (e) {
            if (e.message === 'syntax' || e.message === 'paren' || e.message === 'sum') this.fail('invalid_formula', `invalid formula ${cmd.input}`);
          }
        }
        if (cmd.input === '') delete s.cells[`${cmd.row}:${cmd.col}`];
        else s.cells[`${cmd.row}:${cmd.col}`] = cmd.input;
        return;
      }
      case 'setNote': {
        const s = sheetOf(cmd.sheet);
        s.notes = { ...(s.notes ?? {}), [`${cmd.row}:${cmd.col}`]: true };
        if (s.cells[`${cmd.row}:${cmd.col}`] === undefined) s.cells[`${cmd.row}:${cmd.col}`] = '';
        return;
      }
      case 'clearRange': {
        const s = sheetOf(cmd.sheet);
        for (const k of Object.keys(s.cells)) {
          const [r, c] = k.split(':').map(Number);
          if (r >= cmd.r0 && r <= cmd.r1 && c >= cmd.c0 && c <= cmd.c1) delete s.cells[k];
        }
        return;
      }
      case 'setColWidth': {
        const s = sheetOf(cmd.sheet);
        if (cmd.width === null) delete s.cols[cmd.col];
        else s.cols[cmd.col] = cmd.width;
        return;
      }
      case 'setRowHeight': {
        const s = sheetOf(cmd.sheet);
        if (cmd.height === null) delete s.rows[cmd.row];
        else s.rows[cmd.row] = cmd.height;
        return;
      }
      case 'addSheet': {
        this.uniqueName(cmd.name);
        const s = { id: d.nextId++, name: cmd.name, hidden: false, cells: {}, cols: {}, rows: {} };
        const at = cmd.index ?? d.sheets.length;
        d.sheets.splice(Math.max(0, Math.min(at, d.sheets.length)), 0, s);
        this.activate = s.id;
        return;
      }
      case 'renameSheet': {
        const s = sheetOf(cmd.sheet);
        this.uniqueName(cmd.name, s.id);
        s.name = cmd.name;
        return;
      }
      case 'deleteSheet': {
        sheetOf(cmd.sheet);
        if (d.sheets.filter((s) => !s.hidden).length <= 1) this.fail('last_sheet', 'a workbook must keep one visible sheet');
        d.sheets = d.sheets.filter((s) => s.id !== cmd.sheet);
        return;
      }
      case 'moveSheet': {
        const s = sheetOf(cmd.sheet);
        d.sheets = d.sheets.filter((x) => x !== s);
        d.sheets.splice(Math.max(0, Math.min(cmd.index, d.sheets.length)), 0, s);
        return;
      }
      case 'setSheetHidden': {
        const s = sheetOf(cmd.sheet);
        if (cmd.hidden && d.sheets.filter((x) => !x.hidden).length <= 1) this.fail('last_sheet', 'a workbook must keep one visible sheet');
        s.hidden = !!cmd.hidden;
        if (!cmd.hidden) this.activate = s.id;
        return;
      }
      case 'setSheetView': {
        const s = sheetOf(cmd.sheet);
        s.view = { ...(s.view ?? {}), ...cmd.patch };
        return;
      }
      case 'setFreeze': {
        const s = sheetOf(cmd.sheet);
        s.view = { ...(s.view ?? {}), frozenRows: cmd.rows, frozenCols: cmd.cols, topRow: cmd.topRow, leftCol: cmd.leftCol };
        return;
      }
      default:
        this.fail('bad_request', `unknown variant \`${cmd.type}\``);
    }
  }

  edit(cmd) {
    const before = clone(this.doc);
    const beforeValues = this.values();
    this.activate = undefined;
    try {
      this.run(cmd);
    } catch (e) {
      this.doc = before;
      throw e;
    }
    this.undoStack.push(before);
    if (this.undoStack.length > 200) this.undoStack.shift();
    this.redoStack = [];
    this.revision++;
    const patch = this.diff(before, beforeValues);
    if (this.activate !== undefined) patch.activateSheet = this.activate;
    return patch;
  }

  step(from, to) {
    if (from.length === 0) return {};
    const before = clone(this.doc);
    const beforeValues = this.values();
    to.push(before);
    this.doc = from.pop();
    this.revision++;
    return this.diff(before, beforeValues);
  }

  snapshot(req) {
    const s = this.sheet(req.sheet) ?? this.fail('unknown_sheet', `no sheet ${req.sheet}`);
    const values = this.values();
    const cells = [];
    const { byRow, rows: used } = this.rowIndex(s);
    let lo = 0;
    for (let hi = used.length; lo < hi; ) {
      const mid = (lo + hi) >> 1;
      if (used[mid] < req.r0) lo = mid + 1;
      else hi = mid;
    }
    for (let i = lo; i < used.length && used[i] <= req.r1; i++)
      for (const c of byRow.get(used[i])) if (c >= req.c0 && c <= req.c1) cells.push(this.cellView(s, used[i], c, values));
    const cols = Object.entries(s.cols)
      .filter(([c]) => Number(c) >= req.c0 && Number(c) <= req.c1)
      .map(([c, w]) => ({ col: Number(c), width: w, hidden: false, style: null }));
    const rows = Object.entries(s.rows)
      .filter(([r]) => Number(r) >= req.r0 && Number(r) <= req.r1)
      .map(([r, h]) => ({ row: Number(r), height: h, hidden: false, style: null }));
    return { sheet: s.id, r0: req.r0, c0: req.c0, r1: req.r1, c1: req.c1, format: { defaultColWidth: 8.43, defaultRowHeight: 15 }, cells, cols, rows, merges: [] };
  }

  /** One document request, answered as the dispatcher answers: reply text. */
  dispatch(text) {
    let req;
    try {
      req = JSON.parse(text);
    } catch {
      return JSON.stringify({ err: { code: 'bad_request', message: 'request is not JSON' } });
    }
    this.log.push(req);
    try {
      return JSON.stringify({ ok: this.answer(req) });
    } catch (e) {
      return JSON.stringify({ err: { code: e.code ?? 'internal', message: e.message } });
    }
  }

  answer(req) {
    switch (req.type) {
      case 'newDocument':
        this.reset();
        // Tests may give the new document some content, as a fixture would.
        this.seed?.(this);
        this.seeded = (this.seeded ?? 0) + 1;
        return { type: 'info', info: this.info() };
      case 'info':
        return { type: 'info', info: this.info() };
      case 'snapshot':
        return { type: 'snapshot', snapshot: this.snapshot(req) };
      case 'apply':
        return { type: 'patch', envelope: this.envelope(this.edit(req.command)) };
      case 'undo':
        return { type: 'patch', envelope: this.envelope(this.step(this.undoStack, this.redoStack)) };
      case 'redo':
        return { type: 'patch', envelope: this.envelope(this.step(this.redoStack, this.undoStack)) };
      case 'documentState':
        return { type: 'documentState', dirty: this.undoStack.length !== this.savedDepth, revision: this.revision };
      case 'markSaved':
        this.savedDepth = this.undoStack.length;
        return { type: 'documentState', dirty: false, revision: this.revision, ...(req.name ? { name: req.name } : {}) };
      case 'sheetCharts':
        // no charts here; answered as the back end answers, so the page lists each sheet once
        this.sheet(req.sheet) ?? this.fail('unknown_sheet', `no sheet ${req.sheet}`);
        return { type: 'charts', charts: [] };
      case 'usedRange': {
        const s = this.sheet(req.sheet) ?? this.fail('unknown_sheet', `no sheet ${req.sheet}`);
        const keys = Object.keys(s.cells).map((k) => k.split(':').map(Number));
        if (!keys.length) return { type: 'usedRange', last: null };
        return { type: 'usedRange', last: [Math.max(...keys.map((k) => k[0])), Math.max(...keys.map((k) => k[1]))] };
      }
      case 'saveXlsx':
        return { type: 'saved', bytesBase64: Buffer.from('fake workbook').toString('base64'), suggestedName: 'Workbook.xlsx' };
      default:
        this.fail('bad_request', `unknown variant \`${req.type}\``);
    }
  }

  /** Value display of one cell, for the tests' checks. */
  displayAt(sheetName, ref) {
    const s = this.doc.sheets.find((x) => x.name === sheetName);
    const p = parseRef(ref);
    return this.cellView(s, p.row, p.col, this.values()).display;
  }
}

/** The shell's side of the invoke channel for one window. */
export class FakeShell {
  constructor() {
    this.document = new FakeDocument();
    this.titles = [];
    this.calls = [];
    this.listeners = new Map();
    this.nextListener = 1;
  }

  /** Answers {ok: value} or {err: value}, as the shell's invoke handler does. */
  invoke(cmd, args) {
    this.calls.push(cmd);
    switch (cmd) {
      case 'ping':
        return { ok: 'Molvane Calc 3.14159.0' };
      case 'dispatch':
        if (typeof args?.request !== 'string') return { err: "invalid args `request` for command `dispatch`: missing field `request`" };
        return { ok: this.document.dispatch(args.request) };
      case 'plugin:window|set_title':
        this.titles.push(args.value);
        return { ok: null };
      case 'plugin:event|listen': {
        const id = this.nextListener++;
        this.listeners.set(id, args);
        return { ok: id };
      }
      case 'plugin:event|unlisten':
        this.listeners.delete(args.eventId);
        return { ok: null };
      case 'launch_pending':
        return { ok: false };
      case 'take_launch_documents':
        return { ok: { file: null, notOpened: [], unsupported: [] } };
      case 'recent_list':
      case 'recovery_list':
        return { ok: [] };
      case 'window_new':
      case 'set_close_guard':
      case 'close_cancelled':
      case 'recovery_get':
      case 'recovery_put':
      case 'recovery_remove':
        return { ok: null };
      default:
        return { err: `Command ${cmd} not found` };
    }
  }
}

export { colName, parseRef };
