// The file manager page, served by `lorvane serve`, driven in Debian's Chromium.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import {
  mkdtempSync, writeFileSync, existsSync, readFileSync, mkdirSync, readdirSync,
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
const dialogs = [];
const answers = [];

before(async () => {
  server = spawn(lorvane, ['serve', '--http=0', '--documents=' + documents]);
  const line = await new Promise((resolve, reject) => {
    server.stdout.on('data', (chunk) => resolve(chunk.toString()));
    server.on('exit', (code) => reject(new Error('lorvane serve ended with ' + code)));
  });
  const port = /:(\d+)/.exec(line)[1];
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
  assert.equal(await row('second.bin').locator('td.size').textContent(), '2.9 KB');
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
