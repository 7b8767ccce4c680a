// The file manager page: it speaks the server's seven commands and shows every message it sends.
'use strict';

let currentPath = '/';
function $(id) {
  return document.getElementById(id);
}

function joinPath(folder, name) {
  return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

// The folder a path is in, as "/" or "/A/B" however the path was written.
function folderOf(path) {
  const parts = path.split('/').filter(Boolean);
  return '/' + parts.slice(0, -1).join('/');
}

function showMessage(text, info) {
  const box = $('message');
  box.textContent = text;
  box.className = info ? 'info' : '';
  box.hidden = !text;
}

async function command(route, params) {
  const query = Object.entries(params)
    .map(([key, value]) => key + '=' + encodeURIComponent(value)).join('&');
  const response = await fetch(route + '?' + query);
  const reply = JSON.parse(await response.text());
  if (!reply.result && reply.message) {
    showMessage(reply.message);
  }
  return reply;
}

function renderBreadcrumbs() {
  const nav = $('breadcrumbs');
  nav.replaceChildren();
  const parts = currentPath.split('/').filter(Boolean);
  const crumbs = [['Documents', '/']];
  parts.forEach((part, i) => crumbs.push([part, '/' + parts.slice(0, i + 1).join('/')]));
  crumbs.forEach(([label, path], i) => {
    if (i > 0) {
      const slash = document.createElement('span');
      slash.textContent = ' / ';
      nav.append(slash);
    }
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = label;
    button.addEventListener('click', () => open(path));
    nav.append(button);
  });
}

function button(label, kind, action, name) {
  const element = document.createElement('button');
  element.type = 'button';
  element.textContent = label;
  element.className = kind;
  element.title = label + ' ' + name;
  element.addEventListener('click', action);
  return element;
}

function cell(className, text) {
  const element = document.createElement('td');
  element.className = className;
  element.textContent = text;
  return element;
}

function renderRow(entry) {
  const name = entry.label;
  const path = joinPath(currentPath, name);
  const row = document.createElement('tr');
  row.className = 'entry';
  row.dataset.name = name;
  const nameCell = document.createElement('td');
  nameCell.className = 'name';
  nameCell.title = name;
  const label = document.createElement(entry.ext === 'dir' ? 'a' : 'span');
  label.textContent = name;
  if (entry.ext === 'dir') {
    label.className = 'folder';
    label.href = '#';
    label.addEventListener('click', (event) => {
      event.preventDefault();
      open(path);
    });
  }
  nameCell.append(label);
  const actions = document.createElement('td');
  actions.className = 'actions';
  if (entry.ext !== 'dir') {
    actions.append(button('Download', 'secondary', () => {
      window.location.href = '/getfile?path=' + encodeURIComponent(path);
    }, name));
  }
  actions.append(button('Rename', 'secondary', () => rename(path, name), name));
  actions.append(button('Delete', 'danger', () => remove(path, name), name));
  row.append(nameCell, cell('size', entry.ext === 'dir' ? '' : formatSize(entry.size)),
    cell('date', formatDate(Number(entry.modified))), actions);
  return row;
}

async function open(path) {
  const reply = await command('/getcontent', { path, dates: '1' });
  if (!reply.result) {
    return;
  }
  if (path !== currentPath) {
    $('filter').value = '';
    Listing.filter = '';
  }
  currentPath = path;
  renderBreadcrumbs();
  Listing.set(reply.data);
}

async function createFolder() {
  const name = window.prompt('Name of the new folder');
  if (!name) {
    return;
  }
  const folder = currentPath;
  const reply = await command('/createdir', { path: joinPath(folder, name) });
  if (reply.result) {
    showMessage('');
    if (folder === currentPath && !name.includes('/')) {
      Listing.add(makeEntry(name, true, 0, Math.floor(Date.now() / 1000)));
    } else {
      await open(currentPath);
    }
  }
}

// A new name, or a path such as /Movies/name.avi to move the item into another folder.
async function rename(path, name) {
  const answer = window.prompt('New name (or a path from Documents, such as /Movies/' + name + ')', name);
  if (!answer || answer === name) {
    return;
  }
  const newpath = answer.startsWith('/') ? answer : joinPath(currentPath, answer);
  const reply = await command('/rename', { path, newpath });
  if (!reply.result) {
    return;
  }
  showMessage('');
  // Only this row changes: it takes its new name here, or goes when the item moved away.
  const entry = Listing.entries.find((candidate) => candidate.label === name);
  Listing.remove(name);
  const slash = newpath.lastIndexOf('/');
  if (entry && folderOf(newpath) === folderOf(joinPath(currentPath, name))) {
    Listing.add(makeEntry(newpath.slice(slash + 1), entry.ext === 'dir', entry.size, entry.modified));
  }
}

async function remove(path, name) {
  if (!window.confirm('Delete "' + name + '"? A folder is deleted with everything in it.')) {
    return;
  }
  const reply = await command('/delete', { path });
  if (reply.result) {
    showMessage('');
    Listing.remove(name);
  }
}

// Asks before an upload would fail on a name that is taken: another name, or skip the file.
async function freeName(folder, name) {
  let candidate = name;
  for (;;) {
    const exists = await fetch('/fileexists?path=' + encodeURIComponent(joinPath(folder, candidate)));
    const reply = JSON.parse(await exists.text());
    if (!reply.result) {
      return candidate;
    }
    candidate = window.prompt('"' + candidate + '" is already here. Upload it under another name?', 'Copy of ' + candidate);
    if (!candidate) {
      return null;
    }
  }
}

async function upload(files) {
  const folder = currentPath;
  for (const file of files) {
    const name = await freeName(folder, file.name);
    if (name) {
      Uploads.add(file, folder, name);
    }
  }
}

function sortBy(key, ascending) {
  const same = Listing.sort.key === key;
  // Names read best from A, sizes and dates from the biggest and the newest.
  Listing.sort = { key, ascending: ascending ?? (same ? !Listing.sort.ascending : key === 'name') };
  $('sort-order').value = key;
  for (const header of document.querySelectorAll('#listing th')) {
    const sortKey = header.querySelector('button')?.dataset.sort;
    if (sortKey === key) {
      header.setAttribute('aria-sort', Listing.sort.ascending ? 'ascending' : 'descending');
    } else {
      header.removeAttribute('aria-sort');
    }
  }
  Listing.update();
}

Listing.renderRow = renderRow;
Uploads.onLanded = (folder, entry) => {
  if (folder === currentPath) {
    Listing.add(entry);
  }
};
$('new-folder').addEventListener('click', createFolder);
$('picker').addEventListener('change', (event) => {
  upload([...event.target.files]);
  event.target.value = '';
});
// The narrow layout has no date column to click: a list chooses the order there.
$('sort-order').addEventListener('change', (event) => {
  sortBy(event.target.value, event.target.value === 'name');
});
$('filter').addEventListener('input', (event) => {
  Listing.filter = event.target.value;
  Listing.update();
});
for (const header of document.querySelectorAll('#listing th button[data-sort]')) {
  header.addEventListener('click', () => sortBy(header.dataset.sort));
}
let drawing = false;
function drawSoon() {
  if (!drawing) {
    drawing = true;
    requestAnimationFrame(() => {
      drawing = false;
      Listing.draw();
    });
  }
}
window.addEventListener('scroll', drawSoon, { passive: true });
window.addEventListener('resize', () => Listing.relayout());
const zone = $('drop-zone');
for (const type of ['dragenter', 'dragover']) {
  document.addEventListener(type, (event) => {
    event.preventDefault();
    zone.classList.add('over');
  });
}
document.addEventListener('dragleave', () => zone.classList.remove('over'));
document.addEventListener('drop', (event) => {
  event.preventDefault();
  zone.classList.remove('over');
  upload([...event.dataTransfer.files]);
});
open('/');
