// The listing of one folder: its entries sorted and filtered in the page, and only the rows
// near the view in the table, so that a folder of many thousand files opens and scrolls at once.
'use strict';

// Names in the order people count: "clip 2" before "clip 10", case and accents aside.
const nameOrder = new Intl.Collator(undefined, { numeric: true, sensitivity: 'base' });

function formatSize(bytes) {
  const count = Number(bytes);
  if (count === 1) {
    return '1 byte';
  }
  if (count < 1024) {
    return count + ' bytes';
  }
  const units = ['KiB', 'MiB', 'GiB', 'TiB'];
  let value = count / 1024;
  let unit = 0;
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024;
    unit++;
  }
  return value.toFixed(1) + ' ' + units[unit];
}

const dateFormat = new Intl.DateTimeFormat(undefined, { dateStyle: 'medium', timeStyle: 'short' });

function formatDate(seconds) {
  return seconds ? dateFormat.format(new Date(seconds * 1000)) : '';
}

function entryName(entry) {
  return entry.ext === 'dir' || entry.ext === '' ? entry.name : entry.name + '.' + entry.ext;
}

// An entry as the server lists it, for a file of this name (split at its last dot, as the
// server splits it) or a folder.
function makeEntry(name, isFolder, size, modified) {
  if (isFolder) {
    return { name, ext: 'dir', size: '', modified: String(modified) };
  }
  const dot = name.lastIndexOf('.');
  const split = dot > 0 && dot < name.length - 1;
  return { name: split ? name.slice(0, dot) : name, ext: split ? name.slice(dot + 1) : '',
           size: String(size), modified: String(modified) };
}

const Listing = {
  entries: [],      // the whole folder, as the server listed it (and as changed since)
  shown: [],        // sorted and filtered
  sort: { key: 'name', ascending: true },
  filter: '',
  rowHeight: 0,
  overscan: 12,     // rows rendered above and below the view
  renderRow: null,  // (entry) => <tr>, given by the page
  drawn: { first: -1, last: -1 },

  set(entries) {
    this.entries = entries.map((entry) => ({ ...entry, label: entryName(entry) }));
    this.update();
  },

  add(entry) {
    const label = entryName(entry);
    this.entries = this.entries.filter((other) => other.label !== label);
    this.entries.push({ ...entry, label });
    this.update();
  },

  remove(label) {
    this.entries = this.entries.filter((entry) => entry.label !== label);
    this.update();
  },

  // Folders first, then by the chosen key; ties by name.
  compare(a, b) {
    const aFolder = a.ext === 'dir';
    if (aFolder !== (b.ext === 'dir')) {
      return aFolder ? -1 : 1;
    }
    let order = 0;
    if (this.sort.key === 'size') {
      order = Number(a.size || 0) - Number(b.size || 0);
    } else if (this.sort.key === 'date') {
      order = Number(a.modified || 0) - Number(b.modified || 0);
    }
    if (order === 0) {
      order = nameOrder.compare(a.label, b.label);
    }
    return this.sort.ascending ? order : -order;
  },

  update() {
    const needle = this.filter.trim().toLocaleLowerCase();
    this.shown = this.entries.filter((entry) => !needle ||
      entry.label.toLocaleLowerCase().includes(needle));
    this.shown.sort((a, b) => this.compare(a, b));
    const folders = this.entries.filter((entry) => entry.ext === 'dir').length;
    const files = this.entries.length - folders;
    const total = [folders ? plural(folders, 'folder') : '', files ? plural(files, 'file') : '']
      .filter(Boolean).join(', ') || 'nothing';
    $('count').textContent = needle ? this.shown.length + ' of ' + total : total;
    $('empty').hidden = this.entries.length > 0;
    this.drawn = { first: -1, last: -1 };
    this.draw();
  },

  // Renders the rows that are in the view or near it, with spacers for the rest.
  draw() {
    const body = $('listing').querySelector('tbody');
    if (this.rowHeight === 0 && this.shown.length > 0) {
      body.replaceChildren(this.renderRow(this.shown[0]));
      this.rowHeight = body.firstChild.getBoundingClientRect().height || 46;
    }
    const height = this.rowHeight || 46;
    const top = body.getBoundingClientRect().top + window.scrollY;
    const first = Math.max(0, Math.floor((window.scrollY - top) / height) - this.overscan);
    const last = Math.min(this.shown.length,
      first + Math.ceil(window.innerHeight / height) + 2 * this.overscan);
    if (first === this.drawn.first && last === this.drawn.last) {
      return;
    }
    this.drawn = { first, last };
    const rows = [spacer(first * height)];
    for (let i = first; i < last; i++) {
      rows.push(this.renderRow(this.shown[i]));
    }
    rows.push(spacer((this.shown.length - last) * height));
    body.replaceChildren(...rows);
  },

  // The row height differs between the wide and the narrow layout.
  relayout() {
    this.rowHeight = 0;
    this.drawn = { first: -1, last: -1 };
    this.draw();
  },
};

function plural(count, word) {
  return count.toLocaleString() + ' ' + word + (count === 1 ? '' : 's');
}

function spacer(height) {
  const row = document.createElement('tr');
  row.className = 'spacer';
  row.setAttribute('aria-hidden', 'true');
  const cell = document.createElement('td');
  cell.colSpan = 4;
  cell.style.height = height + 'px';
  row.append(cell);
  return row;
}
