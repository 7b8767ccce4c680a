// Uploads: a few at a time, each with its progress, speed, time left and a cancel button, and
// each file in the listing as soon as it has landed.
'use strict';

const Uploads = {
  parallel: 3,  // one browser has only a few places on the server, and keeps some for the rest
  queue: [],
  running: 0,
  onLanded: null,  // (folder, entry) => void, given by the page

  add(file, folder, name) {
    const job = { file, folder, name, tries: 0, request: null, cancelled: false };
    job.item = document.createElement('li');
    job.label = document.createElement('div');
    job.label.className = 'upload-name';
    job.label.textContent = name;
    job.progress = document.createElement('progress');
    job.progress.max = 1;
    job.progress.value = 0;
    job.state = document.createElement('div');
    job.state.className = 'upload-state';
    job.state.textContent = 'Waiting';
    job.cancel = document.createElement('button');
    job.cancel.type = 'button';
    job.cancel.className = 'secondary';
    job.cancel.textContent = 'Cancel';
    job.cancel.setAttribute('aria-label', 'Cancel the upload of ' + name);
    job.cancel.addEventListener('click', () => this.cancel(job));
    job.item.append(job.label, job.cancel, job.progress, job.state);
    $('uploads').append(job.item);
    this.queue.push(job);
    this.next();
  },

  next() {
    while (this.running < this.parallel && this.queue.length > 0) {
      this.start(this.queue.shift());
    }
  },

  cancel(job) {
    job.cancelled = true;
    const waiting = this.queue.indexOf(job);
    if (waiting >= 0) {
      this.queue.splice(waiting, 1);
      this.finish(job, false, 'Cancelled');
    } else if (job.request) {
      job.request.abort();  // the server drops what arrived of it
    }
  },

  start(job) {
    this.running++;
    job.tries++;
    const request = new XMLHttpRequest();
    job.request = request;
    job.started = performance.now();
    request.open('POST', '/createfile?path=' + encodeURIComponent(joinPath(job.folder, job.name)) +
      '&size=' + job.file.size);
    request.upload.addEventListener('progress', (event) => {
      if (event.lengthComputable) {
        this.showProgress(job, event.loaded, event.total);
      }
    });
    request.addEventListener('load', () => this.ended(job, request));
    request.addEventListener('error', () => this.ended(job, null));
    request.addEventListener('abort', () => this.ended(job, null));
    const form = new FormData();
    form.append('file', job.file, job.name);
    job.state.textContent = '0%';
    request.send(form);
  },

  showProgress(job, loaded, total) {
    const share = total > 0 ? loaded / total : 1;
    job.progress.value = share;
    const seconds = (performance.now() - job.started) / 1000;
    let text = Math.floor(share * 100) + '%';
    if (seconds > 0.2 && loaded > 0) {
      const speed = loaded / seconds;
      text += ' · ' + formatSize(speed) + '/s';
      if (share < 1) {
        text += ' · ' + formatDuration((total - loaded) / speed) + ' left';
      }
    }
    job.state.textContent = text;
  },

  ended(job, request) {
    this.running--;
    job.request = null;
    if (job.cancelled) {
      this.finish(job, false, 'Cancelled');
    } else if (request && request.status === 503 && job.tries < 5) {
      // The server is full for now and says when to come back: the upload waits its turn.
      const wait = Number(request.getResponseHeader('Retry-After')) || 2;
      job.state.textContent = 'The server is busy; trying again in ' + wait + ' s';
      setTimeout(() => {
        if (!job.cancelled) {
          this.queue.unshift(job);
          this.next();
        }
      }, wait * 1000);
    } else {
      let reply = null;
      try {
        reply = request ? JSON.parse(request.responseText) : null;
      } catch (error) {
        reply = null;
      }
      if (reply && reply.result) {
        this.finish(job, true);
      } else {
        this.finish(job, false, (reply && reply.message) || 'The upload did not arrive complete');
      }
    }
    this.next();
  },

  finish(job, landed, message) {
    if (landed) {
      job.item.remove();
      if (this.onLanded) {
        this.onLanded(job.folder, makeEntry(job.name, false, job.file.size,
          Math.floor(Date.now() / 1000)));
      }
      return;
    }
    job.item.classList.add('failed');
    job.progress.remove();
    job.state.textContent = message;
    job.cancel.textContent = 'Dismiss';
    job.cancel.setAttribute('aria-label', 'Dismiss ' + job.name);
    job.cancel.onclick = () => job.item.remove();
  },
};

function formatDuration(seconds) {
  const whole = Math.max(1, Math.round(seconds));
  if (whole < 60) {
    return whole + ' s';
  }
  const minutes = Math.floor(whole / 60);
  if (minutes < 60) {
    return minutes + ' min ' + (whole % 60) + ' s';
  }
  return Math.floor(minutes / 60) + ' h ' + (minutes % 60) + ' min';
}
