// The file manager page, served by `lorvane serve`, driven in Debian's Chromium.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import {
  mkdtempSync, writeFileSync, existsSync, readFileSync, mkdirSync, readdirSync, statSync,
  utimesSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';

const lorvane = process.env.LORVANE_EXECUTABLE;
const documents = mkdtempSync(join(process.env.LORVANE_SCRATCH || tmpdir(), 'documents-'));
let server;
let browser;
let page;
let base;
let port;
// Screenshots of the page land next to the test, in the build tree.
const shots = process.env.LORVANE_SCRATCH || tmpdir();
const dialogs = [];
const answers = [];

before(async () => {
  server = spawn(lorvane, ['serve', '--http=0', '--documents=' + documents]);
  const line = await new Promise((resolve, reject) => {
    server.stdout.on('data', (chunk) => resolve(chunk.toString()));
    server.on('exit', (code) => reject(new Error('lorvane serve ended with ' + code)));
  });
  port = /:(\d+)/.exec(line)[1];
  base = 'http://127.0.0.1:' + port;
  browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  page = await browser.newPage({ acceptDownloads: true });
  // Prompts and confirmations are answered from `answers`; alerts would be a script injection.
  page.on('dialog', async (dialog) => {
    dialogs.push(dialog.type() + ': ' + dialog.message());
    if (dialog.type() === 'alert') {
      await dialog.dismiss();
    } else {
      await dialog.accept(answers.shift());
    }
  });
});

after(async () => {
  await browser?.close();
  server?.kill('SIGTERM');
});

const rows = () => page.locator('#listing tbody tr');
const row = (name) => page.locator(`#listing tbody tr[data-name="${name}"]`);

test('upload, list, create a folder, move, download and delete', async () => {
  await page.goto(base + '/');
  assert.match(page.url(), /index\.html$/);
  await page.setInputFiles('#picker', [
    { name: 'first.txt', mimeType: 'text/plain', buffer: Buffer.from('first file\n') },
    { name: 'second.bin', mimeType: 'application/octet-stream', buffer: Buffer.alloc(3000, 7) },
  ]);
  await row('second.bin').waitFor();
  await row('first.txt').waitFor();
  assert.equal(await row('first.txt').locator('td.size').textContent(), '11 bytes');
  assert.equal(await row('second.bin').locator('td.size').textContent(), '2.9 KiB');
  assert.equal(readFileSync(join(documents, 'second.bin')).length, 3000);

  answers.push('Folder');
  await page.click('#new-folder');
  await row('Folder').waitFor();
  assert.ok(existsSync(join(documents, 'Folder')));

  answers.push('/Folder/first.txt');
  await row('first.txt').getByRole('button', { name: 'Rename' }).click();
  await row('first.txt').waitFor({ state: 'detached' });
  assert.ok(existsSync(join(documents, 'Folder', 'first.txt')));

  const [download] = await Promise.all([
    page.waitForEvent('download'),
    row('second.bin').getByRole('button', { name: 'Download' }).click(),
  ]);
  assert.equal(download.suggestedFilename(), 'second.bin');
  const saved = await download.path();
  assert.deepEqual(readFileSync(saved), Buffer.alloc(3000, 7));

  answers.push(undefined);  // confirm the deletion
  await row('second.bin').getByRole('button', { name: 'Delete' }).click();
  await row('second.bin').waitFor({ state: 'detached' });
  assert.ok(!existsSync(join(documents, 'second.bin')));

  await row('Folder').locator('a.folder').click();
  await row('first.txt').waitFor();
  assert.match(await page.locator('#breadcrumbs').textContent(), /Documents \/ Folder/);
});

test('an upload under a taken name asks for another name', async () => {
  await page.goto(base + '/index.html');
  writeFileSync(join(documents, 'taken.txt'), 'old');
  answers.push('renamed.txt');
  await page.setInputFiles('#picker', [
    { name: 'taken.txt', mimeType: 'text/plain', buffer: Buffer.from('new') },
  ]);
  await row('renamed.txt').waitFor();
  assert.equal(readFileSync(join(documents, 'taken.txt'), 'utf8'), 'old');
  assert.equal(readFileSync(join(documents, 'renamed.txt'), 'utf8'), 'new');
});

test('server messages are shown', async () => {
  await page.goto(base + '/index.html');
  mkdirSync(join(documents, 'Existing'), { recursive: true });
  answers.push('Existing');
  await page.click('#new-folder');
  await page.locator('#message', { hasText: 'File/Directory already exists' }).waitFor();
});

test('file names are shown as text, never as markup', async () => {
  const name = '<img src=x onerror=alert(1)>.txt';
  writeFileSync(join(documents, name), 'x');
  await page.goto(base + '/index.html');
  await row('Existing').waitFor();
  const cells = await page.locator('#listing tbody td:first-child').allTextContents();
  assert.ok(cells.includes(name), cells.join(' | '));
  assert.equal(await page.locator('#listing img').count(), 0);
  assert.ok(!dialogs.some((d) => d.startsWith('alert')), dialogs.join(' | '));
});

test('names with "&" and "=" are uploaded, made, moved and deleted as they are', async () => {
  await page.goto(base + '/index.html');
  await page.setInputFiles('#picker', [
    { name: 'a&b=c.txt', mimeType: 'text/plain', buffer: Buffer.from('amp') },
  ]);
  await row('a&b=c.txt').waitFor();
  assert.equal(readFileSync(join(documents, 'a&b=c.txt'), 'utf8'), 'amp');

  answers.push('x=y&z');
  await page.click('#new-folder');
  await row('x=y&z').waitFor();
  assert.ok(existsSync(join(documents, 'x=y&z')));

  answers.push('/x=y&z/d&e=f.txt');
  await row('a&b=c.txt').getByRole('button', { name: 'Rename' }).click();
  await row('a&b=c.txt').waitFor({ state: 'detached' });
  assert.equal(readFileSync(join(documents, 'x=y&z', 'd&e=f.txt'), 'utf8'), 'amp');

  answers.push(undefined);  // confirm the deletion
  await row('x=y&z').getByRole('button', { name: 'Delete' }).click();
  await row('x=y&z').waitFor({ state: 'detached' });
  assert.ok(!existsSync(join(documents, 'x=y&z')));
});

test('a name that is not UTF-8 is shown and can be downloaded and deleted', async () => {
  // "caf\xE9.txt": Latin-1, as old systems wrote it.
  const stored = Buffer.concat([Buffer.from(documents + '/caf'), Buffer.from([0xe9]),
                                Buffer.from('.txt')]);
  writeFileSync(stored, 'latin');
  await page.goto(base + '/index.html');
  await row('caf\u00e9.txt').waitFor();
  const [download] = await Promise.all([
    page.waitForEvent('download'),
    row('caf\u00e9.txt').getByRole('button', { name: 'Download' }).click(),
  ]);
  assert.equal(download.suggestedFilename(), 'caf\u00e9.txt');
  assert.equal(readFileSync(await download.path(), 'utf8'), 'latin');

  answers.push(undefined);  // confirm the deletion
  await row('caf\u00e9.txt').getByRole('button', { name: 'Delete' }).click();
  await row('caf\u00e9.txt').waitFor({ state: 'detached' });
  const left = readdirSync(documents, { encoding: 'buffer' });
  assert.ok(!left.some((name) => name.includes(0xe9)), left.join(' | '));
});

// Opens a folder of Documents in the page and waits for its listing.
async function openFolder(name) {
  await page.goto(base + '/index.html');
  await row(name).locator('a.folder').click();
  await page.locator('#breadcrumbs', { hasText: name }).waitFor();
}

test('sizes say what they count, and the page has an icon', async () => {
  const folder = join(documents, 'Sizes');
  mkdirSync(folder);
  const cases = [['zero.bin', 0, '0 bytes'], ['one.bin', 1, '1 byte'],
                 ['small.bin', 1023, '1023 bytes'], ['kib.bin', 1536, '1.5 KiB'],
                 ['mib.bin', 5 << 20, '5.0 MiB']];
  for (const [name, size] of cases) {
    writeFileSync(join(folder, name), Buffer.alloc(size));
  }
  await openFolder('Sizes');
  for (const [name, , text] of cases) {
    await row(name).waitFor();
    assert.equal(await row(name).locator('td.size').textContent(), text, name);
  }
  const icon = await page.evaluate(async () => {
    const answer = await fetch(document.querySelector('link[rel=icon]').href);
    return [answer.status, [...new Uint8Array(await answer.arrayBuffer()).slice(0, 4)]];
  });
  assert.deepEqual(icon, [200, [0x89, 0x50, 0x4e, 0x47]]);
});

test('uploads show their progress, can be cancelled, and land one by one', async () => {
  mkdirSync(join(documents, 'Incoming'));
  await openFolder('Incoming');
  // The browser sends slowly, as over a weak Wi-Fi, so that the big upload is seen under way.
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions',
    { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: 256 * 1024 });
  try {
    await page.setInputFiles('#picker', [
      { name: 'big.bin', mimeType: 'application/octet-stream', buffer: Buffer.alloc(16 << 20, 1) },
      { name: 'note.txt', mimeType: 'text/plain', buffer: Buffer.from('seventeen bytes!\n') },
      { name: 'empty.txt', mimeType: 'text/plain', buffer: Buffer.alloc(0) },
    ]);
    // The small files are listed while the big one is still on its way.
    await row('note.txt').waitFor();
    await row('empty.txt').waitFor();
    assert.equal(await row('empty.txt').locator('td.size').textContent(), '0 bytes');
    const big = page.locator('#uploads li', { hasText: 'big.bin' });
    await big.locator('.upload-state', { hasText: /^\d+% · [\d.]+ (bytes|KiB|MiB)\/s · .+ left$/ })
      .waitFor();
    for (const [width, height] of [[1280, 800], [390, 844]]) {
      await page.setViewportSize({ width, height });
      await page.screenshot({ path: join(shots, `uploading-${width}x${height}.png`) });
    }
    await big.getByRole('button', { name: 'Cancel the upload of big.bin' }).click();
    await big.locator('.upload-state', { hasText: 'Cancelled' }).waitFor();
  } finally {
    await cdp.send('Network.emulateNetworkConditions',
      { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
    await page.setViewportSize({ width: 1280, height: 720 });
  }
  assert.equal(await row('big.bin').count(), 0);
  assert.equal(readFileSync(join(documents, 'Incoming', 'note.txt'), 'utf8'), 'seventeen bytes!\n');
  assert.equal(statSync(join(documents, 'Incoming', 'empty.txt')).size, 0);
  assert.ok(!existsSync(join(documents, 'Incoming', 'big.bin')));
});

test('a folder of 5,000 files: natural order, sorting, a filter, rows near the view only', async () => {
  const folder = join(documents, 'Many');
  mkdirSync(folder);
  const files = [];
  for (let i = 1; i <= 5000; i++) {
    // Sizes and dates in an order of their own, neither the names' nor each other's.
    const file = { name: `clip ${i}.mp4`, size: (i * 7919) % 100000,
                   time: 1600000000 + ((i * 31) % 5000) * 60 };
    writeFileSync(join(folder, file.name), Buffer.alloc(file.size));
    utimesSync(join(folder, file.name), file.time, file.time);
    files.push(file);
  }
  let listings = 0;
  page.on('request', (request) => {
    listings += request.url().includes('/getcontent') ? 1 : 0;
  });
  await page.setViewportSize({ width: 1280, height: 800 });
  await openFolder('Many');
  await page.locator('#count', { hasText: '5,000 files' }).waitFor();
  const names = () => page.locator('#listing tbody tr.entry').evaluateAll(
    (rows) => rows.map((r) => r.dataset.name));
  const shown = await names();
  assert.ok(shown.length < 200, 'rows in the page: ' + shown.length);
  assert.deepEqual(shown.slice(0, 11), Array.from({ length: 11 }, (_, i) => `clip ${i + 1}.mp4`));
  await page.screenshot({ path: join(shots, 'many-files-1280x800.png') });
  await page.setViewportSize({ width: 390, height: 844 });
  await page.screenshot({ path: join(shots, 'many-files-390x844.png') });
  // A phone has no room for the date column: its list sorts by date instead.
  await page.selectOption('#sort-order', 'date');
  await page.waitForFunction((name) =>
    document.querySelector('#listing tbody tr.entry')?.dataset.name === name,
  [...files].sort((a, b) => b.time - a.time)[0].name);
  await page.selectOption('#sort-order', 'name');
  await page.setViewportSize({ width: 1280, height: 800 });

  const by = (key, sign) => [...files].sort((a, b) => sign * (a[key] - b[key]))[0].name;
  for (const [header, first] of [['Size', by('size', -1)], ['Size', by('size', 1)],
                                 ['Modified', by('time', -1)], ['Modified', by('time', 1)]]) {
    await page.locator('#listing th button', { hasText: header }).click();
    await page.waitForFunction((name) =>
      document.querySelector('#listing tbody tr.entry')?.dataset.name === name, first);
  }
  await page.locator('#listing th button', { hasText: 'Name' }).click();
  await page.waitForFunction(() =>
    document.querySelector('#listing tbody tr.entry')?.dataset.name === 'clip 1.mp4');

  await page.fill('#filter', 'clip 499');
  await page.waitForFunction(() => document.querySelectorAll('#listing tbody tr.entry').length === 11);
  assert.deepEqual((await names()).slice(0, 3), ['clip 499.mp4', 'clip 4990.mp4', 'clip 4991.mp4']);
  await page.fill('#filter', '');
  await row('clip 1.mp4').waitFor();

  // The end of the list is drawn when it is scrolled to.
  await page.evaluate(() => window.scrollTo(0, document.body.scrollHeight));
  await row('clip 5000.mp4').waitFor();
  assert.ok((await names()).length < 200);

  // A rename and a delete change their rows, without listing the folder again.
  const before = listings;
  answers.push('clip 5000 renamed.mp4');
  await row('clip 5000.mp4').getByRole('button', { name: 'Rename' }).click();
  await row('clip 5000 renamed.mp4').waitFor();
  await row('clip 5000.mp4').waitFor({ state: 'detached' });
  answers.push(undefined);
  await row('clip 4999.mp4').getByRole('button', { name: 'Delete' }).click();
  await row('clip 4999.mp4').waitFor({ state: 'detached' });
  await page.locator('#count', { hasText: '4,999 files' }).waitFor();
  assert.equal(listings, before);
  assert.ok(existsSync(join(folder, 'clip 5000 renamed.mp4')));
  assert.ok(!existsSync(join(folder, 'clip 4999.mp4')));
});

test('the page works over IPv6', async () => {
  await page.goto(`http://[::1]:${port}/index.html`);
  await page.setInputFiles('#picker', [
    { name: 'over-v6.txt', mimeType: 'text/plain', buffer: Buffer.from('six') },
  ]);
  await row('over-v6.txt').waitFor();
  assert.equal(readFileSync(join(documents, 'over-v6.txt'), 'utf8'), 'six');
});
