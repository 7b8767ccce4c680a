// The file manager page: it speaks the server's seven commands and shows every message it sends.
'use strict';

let currentPath = '/';
const $ = (id) => document.getElementById(id);

function joinPath(folder, name) {
  return folder.endsWith('/') ? folder + name : folder + '/' + name;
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

function formatSize(bytes) {
  const units = ['bytes', 'KB', 'MB', 'GB', 'TB'];
  let value = Number(bytes);
  let unit = 0;
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024;
    unit++;
  }
  return (unit === 0 ? value : value.toFixed(1)) + ' ' + units[unit];
}

function entryName(entry) {
  return entry.ext === 'dir' || entry.ext === '' ? entry.name : entry.name + '.' + entry.ext;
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

function button(label, kind, action) {
  const element = document.createElement('button');
  element.type = 'button';
  element.textContent = label;
  element.className = kind;
  element.addEventListener('click', action);
  return element;
}

function renderListing(entries) {
  const body = $('listing').querySelector('tbody');
  body.replaceChildren();
  entries.sort((a, b) => (a.ext === 'dir') !== (b.ext === 'dir')
    ? (a.ext === 'dir' ? -1 : 1) : entryName(a).localeCompare(entryName(b)));
  for (const entry of entries) {
    const name = entryName(entry);
    const path = joinPath(currentPath, name);
    const row = document.createElement('tr');
    row.dataset.name = name;
    const nameCell = document.createElement('td');
    if (entry.ext === 'dir') {
      const link = document.createElement('a');
      link.className = 'folder';
      link.textContent = name;
      link.addEventListener('click', () => open(path));
      nameCell.append(link);
    } else {
      nameCell.textContent = name;
    }
    const typeCell = document.createElement('td');
    typeCell.textContent = entry.ext === 'dir' ? 'Folder' : (entry.ext || 'File').toUpperCase();
    const sizeCell = document.createElement('td');
    sizeCell.className = 'size';
    sizeCell.textContent = entry.ext === 'dir' ? '' : formatSize(entry.size);
    const actions = document.createElement('td');
    actions.className = 'actions';
    if (entry.ext !== 'dir') {
      actions.append(button('Download', 'secondary', () => {
        window.location.href = '/getfile?path=' + encodeURIComponent(path);
      }));
    }
    actions.append(button('Rename', 'secondary', () => rename(path, name)));
    actions.append(button('Delete', 'danger', () => remove(path, name)));
    row.append(nameCell, typeCell, sizeCell, actions);
    body.append(row);
  }
  $('empty').hidden = entries.length > 0;
}

async function open(path) {
  const reply = await command('/getcontent', { path });
  if (!reply.result) {
    return;
  }
  currentPath = path;
  renderBreadcrumbs();
  renderListing(reply.data);
}

async function refresh() {
  await open(currentPath);
}

async function createFolder() {
  const name = window.prompt('Name of the new folder');
  if (!name) {
    return;
  }
  const reply = await command('/createdir', { path: joinPath(currentPath, name) });
  if (reply.result) {
    showMessage('');
    await refresh();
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
  if (reply.result) {
    showMessage('');
    await refresh();
  }
}

async function remove(path, name) {
  if (!window.confirm('Delete "' + name + '"? A folder is deleted with everything in it.')) {
    return;
  }
  const reply = await command('/delete', { path });
  if (reply.result) {
    showMessage('');
    await refresh();
  }
}

function sendFile(file, path, progress) {
  return new Promise((resolve) => {
    const request = new XMLHttpRequest();
    request.open('POST', '/createfile?path=' + encodeURIComponent(path) + '&size=' + file.size);
    request.upload.addEventListener('progress', (event) => {
      if (event.lengthComputable) {
        progress.value = event.loaded / event.total;
      }
    });
    request.addEventListener('load', () => {
      try {
        resolve(JSON.parse(request.responseText));
      } catch (error) {
        resolve({ result: false, message: 'The upload of ' + file.name + ' failed.' });
      }
    });
    request.addEventListener('error', () => resolve({ result: false, message: 'The upload of ' + file.name + ' failed.' }));
    const form = new FormData();
    form.append('file', file, file.name);
    request.send(form);
  });
}

// Asks before an upload would fail on a name that is taken: another name, or skip the file.
async function freeName(name) {
  let candidate = name;
  for (;;) {
    const exists = await fetch('/fileexists?path=' + encodeURIComponent(joinPath(currentPath, candidate)));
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
  const list = $('uploads');
  const jobs = [];
  for (const file of files) {
    if (file.size === 0) {
      showMessage('Empty files cannot be uploaded: ' + file.name);
      continue;
    }
    const name = await freeName(file.name);
    if (!name) {
      continue;
    }
    const item = document.createElement('li');
    const label = document.createElement('div');
    label.textContent = name;
    const progress = document.createElement('progress');
    progress.max = 1;
    progress.value = 0;
    item.append(label, progress);
    list.append(item);
    jobs.push(sendFile(file, joinPath(folder, name), progress).then((reply) => {
      if (reply.result) {
        item.remove();
      } else {
        label.textContent = name + ': ' + (reply.message || 'the upload did not arrive complete.');
        progress.remove();
      }
    }));
  }
  await Promise.all(jobs);
  if (folder === currentPath) {
    await refresh();
  }
}

$('new-folder').addEventListener('click', createFolder);
$('picker').addEventListener('change', (event) => {
  upload([...event.target.files]);
  event.target.value = '';
});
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
