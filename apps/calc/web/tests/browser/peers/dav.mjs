// The connector tests' peers (lighttpd with WebDAV, user "alice" password
// "s3cret", and the canned server) through their helper program, started
// here and stopped by its process id; lighttpd's own id is given so a test
// can stop the server in the middle of a request.
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';

const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..', '..', '..', '..', '..');

export function davPeerPath() {
  const path = process.env.MOLVANE_DAV_PEER || join(repoRoot, 'build', 'test', 'app-common', 'tests', 'connector', 'connector_dav_peer');
  if (!existsSync(path)) throw new Error(`the WebDAV peer ${path} does not exist: build it first (cmake --build build/test --target connector_dav_peer)`);
  return path;
}

/** Starts the peers: {url, root, pid, canned, stop()}. */
export async function startDav() {
  const child = spawn(davPeerPath(), [], { stdio: ['pipe', 'pipe', 'inherit'], env: { ...process.env, MOLVANE_SOURCE_DIR: repoRoot } });
  const exited = new Promise((r) => child.on('exit', r));
  const line = await Promise.race([
    new Promise((r) => createInterface({ input: child.stdout }).once('line', r)),
    exited.then(() => null),
    new Promise((r) => setTimeout(() => r(null), 20000)),
  ]);
  if (!line) {
    child.kill('SIGKILL');
    throw new Error('the WebDAV peers did not start');
  }
  const info = JSON.parse(line);
  return {
    ...info,
    async stop() {
      if (child.exitCode !== null || child.signalCode !== null) return;
      child.stdin.end();
      const timer = setTimeout(() => child.kill('SIGKILL'), 5000);
      await exited;
      clearTimeout(timer);
    },
  };
}
