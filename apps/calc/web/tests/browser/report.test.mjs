// The problem report against a fake report service on loopback, started by
// the test: what the dialog shows under "Show exactly what is sent" is what
// arrives, and nothing at all arrives without consent or without an address.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { artifact, openWindow, until, useBrowser } from './harness.mjs';

/** Records every request (preflights too) and answers POSTs as a report service does. */
const service = { requests: [], url: '', origin: '', server: undefined, next: 1 };

async function startService() {
  service.server = createServer((req, res) => {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', () => {
      const body = Buffer.concat(chunks).toString('utf8');
      service.requests.push({ method: req.method, headers: req.headers, body });
      const cors = {
        'access-control-allow-origin': req.headers.origin ?? '*',
        'access-control-allow-methods': 'POST',
        'access-control-allow-headers': 'content-type',
      };
      if (req.method === 'OPTIONS') {
        res.writeHead(204, cors);
        return res.end();
      }
      const number = service.next++;
      res.writeHead(201, { ...cors, 'content-type': 'application/json' });
      res.end(JSON.stringify({ number, url: `https://issues.example.org/${number}` }));
    });
  });
  await new Promise((resolve) => service.server.listen(0, '127.0.0.1', resolve));
  service.origin = `http://127.0.0.1:${service.server.address().port}`;
  service.url = `${service.origin}/reports`;
}
after(() => new Promise((resolve) => (service.server ? service.server.close(resolve) : resolve())));

// The page is served with connections widened to the service, as a build with that address answers.
const env = useBrowser(async () => {
  await startService();
  return { connect: service.origin };
});

const withAddress = () => [`Object.defineProperty(window, '__MOLVANE_REPORT_URL__', { value: ${JSON.stringify(service.url)}, writable: false, configurable: false });`];

async function openReport(page) {
  await page.click('[data-testid=help-menu]');
  await page.click('.mv-menu-item[data-id=reportProblem]');
  await page.waitForSelector('[data-testid=report-dialog]');
}

async function shownBody(page) {
  const details = page.locator('[data-testid=report-exact]');
  if (!(await details.evaluate((d) => d.open))) await details.locator('summary').click();
  return JSON.parse(await page.locator('[data-testid=report-exact-json]').textContent());
}

test('the report that arrives holds exactly the members shown; the consent box gates the request', async () => {
  const { page, errors } = await openWindow(env.browser.context, env.server.url, { scripts: withAddress() });
  await page.waitForSelector('[data-calc-grid]');
  await openReport(page);
  await page.fill('[data-testid=report-title]', 'Totals row shows the wrong sum');
  await page.fill('[data-testid=report-description]', 'too short');
  await page.fill('[data-testid=report-steps]', '1. Open a new document\n2. Type 1 and 2\n3. Sum them');
  await page.fill('[data-testid=report-email]', 'someone@example.org');

  // Without consent Submit stays disabled and a forced click sends nothing.
  assert.equal(await page.isDisabled('[data-testid=report-submit]'), true);
  await page.click('[data-testid=report-submit]', { force: true });
  // A failing check keeps the report on the page too.
  await page.check('[data-testid=report-understood]');
  await page.click('[data-testid=report-submit]');
  await page.waitForSelector('[data-testid=report-fail-description]');
  assert.equal(service.requests.length, 0);

  await page.fill('[data-testid=report-description]', 'The sum of the totals row counts the header as zero and then drifts.');
  await page.click('[data-testid=report-capture]');
  await until(async () => (await page.locator('[data-testid=report-shots] li').count()) === 1, 'the capture is added', 15000);
  const shown = await shownBody(page);
  await page.screenshot({ path: await artifact('report-dialog.png') });
  assert.match(shown.instanceId, /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  assert.deepEqual(Object.keys(shown), ['app', 'appVersion', 'platform', 'os', 'locale', 'instanceId', 'kind', 'title', 'description', 'screenshots', 'steps', 'email', 'diagnostics']);
  assert.equal(shown.appVersion, '3.14159.0');
  assert.equal(await page.evaluate(() => localStorage.getItem('molvane.report.instance')), shown.instanceId);

  await page.click('[data-testid=report-submit]');
  await page.waitForSelector('[data-testid=report-success]');
  const posts = service.requests.filter((r) => r.method === 'POST');
  assert.equal(posts.length, 1);
  assert.equal(posts[0].headers['content-type'], 'application/json');
  assert.equal(posts[0].headers.cookie, undefined);
  assert.equal(posts[0].headers.referer, undefined);
  const got = JSON.parse(posts[0].body);
  // Pictures are shown by size; everything else exactly as sent.
  const [pic] = got.screenshots;
  assert.match(pic.name, /^window-\d{4}-\d\d-\d\d-\d\d-\d\d-\d\d\.(png|jpg)$/);
  const bytes = Buffer.from(pic.dataBase64, 'base64');
  assert.equal(shown.screenshots[0].dataBase64, `(${bytes.length} bytes of image data)`);
  assert.ok(bytes.subarray(0, 4).equals(Buffer.from([0x89, 0x50, 0x4e, 0x47])) || bytes[0] === 0xff, 'a PNG or JPEG');
  assert.deepEqual({ ...got, screenshots: got.screenshots.map((s) => ({ ...s, dataBase64: shown.screenshots[0].dataBase64 })) }, shown);
  assert.equal(JSON.stringify(got).includes('"cells"'), true, 'counts only');

  // Within the hour the dialog waits and sends nothing more.
  await page.click('[data-testid=report-dialog] .mv-dialog-footer button');
  await openReport(page);
  await page.waitForSelector('[data-testid=report-wait]');
  assert.match(await page.locator('[data-testid=report-wait]').textContent(), /in 60 min/);
  await page.fill('[data-testid=report-title]', 'Another one');
  await page.check('[data-testid=report-understood]');
  assert.equal(await page.isDisabled('[data-testid=report-submit]'), true);
  assert.equal(service.requests.filter((r) => r.method === 'POST').length, 1);
  assert.deepEqual(errors, []);
  await page.close();
});

test('without a report address there is no entry and no request at all', async () => {
  const before = service.requests.length;
  const { page, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await page.click('[data-testid=help-menu]');
  await page.waitForSelector('.mv-menu-item[data-id=shortcuts]');
  assert.equal(await page.locator('.mv-menu-item[data-id=reportProblem]').count(), 0);
  await page.keyboard.press('Escape');
  await page.click('[data-testid=file-button]');
  await page.waitForSelector('[data-testid=backstage]');
  assert.equal(await page.locator('[data-bs=report]').count(), 0);
  assert.equal(await page.locator('[data-testid=privacy-report]').count(), 0);
  assert.equal(await page.evaluate(() => typeof window.__MOLVANE_REPORT_URL__), 'undefined');
  assert.equal(service.requests.length, before);
  assert.deepEqual(errors, []);
  await page.close();
});
