// The page around layrun's canvas. Built into layrun.js ahead of emscripten's
// runtime (--pre-js), after web/storage.js, so that it shares FS with it.
//
// Before main runs it lays out the program's files (src/platform/web/
// web_files.h): the data folder /data, the current directory, filled from
// the browser's storage (web/storage.js); the input script, when the address
// names one, in /page. It keeps the canvas at 4:3 in the window, and fills
// the panel beside it: the layouts in the storage with Download and Upload,
// the printed pages, a script's dumps and the program's messages.
//
// The address may say:
//   script=scripts/NAME[,scripts/NAME...]
//                          play NAME of the scripts/ folder beside the page
//                          as the input script; when the program has ended
//                          the page loads itself again with the rest of the
//                          list. The page as built has no such folder: the
//                          browser test serves its own scripts there. Any
//                          other address is refused, and before a script
//                          plays the visitor is asked: a script types keys,
//                          which may save, delete or print, so a link must
//                          not play one into a visitor's page unasked.
//   report=/PATH/          send each dump, each printed page, the time of the
//                          first picture (first-picture.txt) and at each end
//                          the status and messages (end-SCRIPT.txt) with
//                          PUT /PATH/NAME to the page's own server (what the
//                          browser test reads); PATH must be a folder below
//                          the page's own, and the panel says where the
//                          reports go. Any other place is refused.
'use strict';

(function() {
  // ---- the address

  var params = new URLSearchParams(location.search);
  var refusals = [];   // what the address asked for and the page refuses
  var notes = [];      // what the panel says of the address besides

  // A name of the page's scripts/ folder: no folder above or below it, no
  // scheme, no host.
  var SCRIPT_NAME = /^scripts\/[A-Za-z0-9_-][A-Za-z0-9._-]*$/;
  var SCRIPT_QUESTION = 'This link plays a recorded script that may change your stored layouts. Play it?';
  // The rest of a list the visitor agreed to, for the page's next load.
  var AGREED = 'layrun ' + layrunStorage.folder + ' script=';
  var scripts = (params.get('script') || '').split(',').filter(function(s) { return s; });
  if (scripts.some(function(s) { return !SCRIPT_NAME.test(s) || s.indexOf('..') >= 0; })) {
    refusals.push('Refused script=' + params.get('script') +
                  ': the page plays only scripts of its own scripts/ folder (script=scripts/NAME).');
    scripts = [];
  }

  // The tab's session storage: with a value, sets `name`; without, takes
  // what `name` held (null for nothing) and removes it.
  function session(name, value) {
    try {
      if (value === undefined) {
        var had = sessionStorage.getItem(name);
        sessionStorage.removeItem(name);
        return had;
      }
      sessionStorage.setItem(name, value);
    } catch (e) {
      // Without the tab's session storage the visitor is asked again.
    }
    return null;
  }

  // Any script may change stored files (a script is keys, and keys save,
  // delete and print), so every script= link asks, once for its whole list.
  // After No the page is as at any visit: nothing of the link's is played,
  // and nothing is reported.
  var declined = scripts.length > 0 && session(AGREED) !== scripts.join(',') && !window.confirm(SCRIPT_QUESTION);
  if (declined) {
    notes.push('The script ' + scripts.join(', ') + ' was not played.');
    scripts = [];
  }

  // A folder below the page's own, as a path: nothing leaves for elsewhere,
  // nor for another folder of the same server.
  function reportFolder(value) {
    if (!/^\/[A-Za-z0-9._~-][A-Za-z0-9._~\/-]*\/$/.test(value) || /\/\/|\.\./.test(value)) return '';
    var url = new URL(value, location.href);
    var below = url.pathname.length > layrunStorage.folder.length && url.pathname.indexOf(layrunStorage.folder) === 0;
    return url.origin === location.origin && url.pathname === value && below ? url.pathname : '';
  }
  var report = '';
  if (params.get('report') && !declined) {
    report = reportFolder(params.get('report'));
    if (!report) refusals.push('Refused report=' + params.get('report') + ': the page reports only to a folder below its own (report=' +
                               layrunStorage.folder + 'NAME/).');
  }
  var sending = [];   // reports under way
  var messages = [];
  var ended = false;

  // ---- the panel

  function el(id) { return document.getElementById(id); }
  var canvas = el('screen');
  Module.canvas = canvas;
  Module.layrunScriptName = scripts[0] || '';

  function status(text) { el('status').textContent = text; }

  function log(text) {
    messages.push(text);
    console.log(text);
    var out = el('log');
    out.textContent += text + '\n';
    out.scrollTop = out.scrollHeight;
  }
  Module.print = log;
  Module.printErr = log;
  window.addEventListener('error', function(e) { log('page error: ' + e.message); });
  refusals.forEach(log);
  notes.forEach(log);
  if (report) {
    el('reporting').textContent = 'Reports of this run are sent to ' + location.origin + report + '.';
    el('reporting').hidden = false;
  }

  // Sends a file where report= says; the promise of its sending.
  function send(name, body) {
    if (!report) return Promise.resolve();
    sending.push(fetch(report + encodeURIComponent(name), { method: 'PUT', body: body }).catch(function(e) {
      console.log('report ' + name + ': ' + e);
    }));
    return sending[sending.length - 1];
  }
  Module.layrunSend = send;   // for the recordings (record.js)

  function link(list, name, bytes, type) {
    var a = document.createElement('a');
    a.href = URL.createObjectURL(new Blob([bytes], { type: type }));
    a.download = name;
    a.textContent = name;
    var item = document.createElement('li');
    item.appendChild(a);
    el(list).appendChild(item);
    el(list).parentNode.hidden = false;
    return a;
  }

  // ---- the storage (web/storage.js)

  // The program's changes of the data folder, kept: 1 once the browser
  // confirmed the write, 0 when it did not (then the panel says so, and the
  // data folder is as the storage holds it, unless `keep`).
  Module.layrunSaveStorage = function(keep) {
    return layrunStorage.save(keep).then(function(result) {
      refreshLayouts();
      if (result.ok) return 1;
      var what = result.names.join(', ');
      if (keep) {
        log('The browser did not keep the sample files (' + result.why + '): they serve this visit only.');
        return 0;
      }
      var line = result.kept ?
        'The browser\'s storage cannot be used (' + result.why + '): ' + what +
          ' last only until the page is closed; download them to keep them.' :
        'The browser did not keep ' + what + ' (' + result.why + '): ' +
          (result.names.length > 1 ? 'they are as they were.' : 'it is as it was.');
      log(line);
      filesMessage(line);
      return 0;
    });
  };

  layrunStorage.listen(refreshLayouts, function(why) {
    var line = 'The browser\'s storage is closed (' + why + '): nothing more can be kept; load the page again.';
    log(line);
    filesMessage(line);
  });

  Module.preRun = (Module.preRun || []).concat([function() {
    FS.mkdir('/data');
    FS.mkdir('/page');
    FS.mkdir('/page/dumps');
    addRunDependency('layrun-storage');
    layrunStorage.start().then(function(why) {
      if (why) {
        var line = 'The browser\'s storage cannot be used (' + why + '): nothing is kept after the page is closed.';
        log(line);
        filesMessage(line);
      }
      FS.chdir('/data');
      removeRunDependency('layrun-storage');
    });
    if (!scripts.length) return;
    addRunDependency('layrun-script');
    fetch(new URL(scripts[0], location.href), { credentials: 'same-origin', redirect: 'error' }).then(function(response) {
      if (!response.ok) throw new Error(response.status + ' ' + response.statusText);
      return response.arrayBuffer();
    }).then(function(bytes) {
      FS.writeFile('/page/input.script', new Uint8Array(bytes));
      removeRunDependency('layrun-script');
    }).catch(function(e) {
      // As the headless program: a script that cannot be read ends the run
      // with status 2, here before it starts.
      log('layrun: cannot read the script ' + scripts[0] + ': ' + e.message);
      finish(2);
    });
  }]);

  // ---- the program's files for the page

  Module.layrunDumpWritten = function(path) {
    var name = path.split('/').pop();
    var bytes = FS.readFile(path);
    link('dumps', name, bytes, /\.png$/.test(name) ? 'image/png' : 'text/plain');
    send(name, bytes);
  };

  Module.layrunOfferDownload = function(path) {
    var name = path.split('/').pop();
    var bytes = FS.readFile(path);
    link('printed', name, bytes, 'image/png');
    send(name, bytes);
    status('Printed: ' + name + ' is ready to download.');
  };

  Module.layrunFirstPicture = function(ms) {
    console.log('first picture after ' + Math.round(ms) + ' ms');
    send('first-picture.txt', String(Math.round(ms)) + '\n');
  };

  // ---- the end

  function finish(code) {
    if (ended) return;
    ended = true;
    status('layrun has ended (status ' + code + ').');
    el('again').hidden = false;
    var script = scripts[0] ? scripts[0].split('/').pop() : 'page';
    // The pictures of the canvas still being encoded come first.
    Promise.all(Module.layrunPending || []).then(function() {
      send('end-' + script + '.txt', 'status ' + code + '\n' + messages.join('\n') + '\n');
      return Promise.all(sending);
    }).then(function() {
      if (scripts.length < 2) return;
      // The visitor agreed to the whole list.
      session(AGREED, scripts.slice(1).join(','));
      params.set('script', scripts.slice(1).join(','));
      location.replace('?' + params.toString());
    });
  }
  Module.onExit = finish;
  // The end of the program unwinds through a sleep's promise as ExitStatus.
  window.addEventListener('unhandledrejection', function(e) {
    if (e.reason && e.reason.name === 'ExitStatus') e.preventDefault();
  });
  Module.onAbort = function(what) {
    log('layrun stopped: ' + what);
    finish('abort');
  };
  Module.onRuntimeInitialized = function() {
    status(refusals.concat(notes).join(' ') ||
           (scripts.length ? 'Playing the script ' + scripts[0] + '.' : 'Click the picture to type; the mouse works in it too.'));
    refreshLayouts();
    el('upload').disabled = false;
    canvas.focus();
  };

  // A layout changed since it was last saved or loaded, or files that only
  // this visit holds: the browser asks before the page is left (closed,
  // reloaded, another address).
  window.addEventListener('beforeunload', function(e) {
    if ((ended || !Module.layrunUnsaved) && !layrunStorage.unkept().length) return;
    e.preventDefault();
    e.returnValue = '';
  });
  el('again').addEventListener('click', function() {
    params.delete('script');
    location.replace('?' + params.toString());
  });

  // ---- the canvas: 4:3 in the space beside the panel, at the display's pixels

  function fit() {
    var stage = el('stage');
    var w = Math.max(stage.clientWidth, 160), h = Math.max(stage.clientHeight, 120);
    var cw = Math.min(w, Math.floor(h * 4 / 3)), ch = Math.floor(cw * 3 / 4);
    canvas.style.width = cw + 'px';
    canvas.style.height = ch + 'px';
    var ratio = window.devicePixelRatio || 1;
    var pw = Math.round(cw * ratio), ph = Math.round(ch * ratio);
    if (canvas.width === pw && canvas.height === ph) return;
    canvas.width = pw;
    canvas.height = ph;
    if (Module.redrawPicture) Module.redrawPicture();
  }
  new ResizeObserver(fit).observe(el('stage'));
  window.addEventListener('resize', fit);
  fit();
  canvas.addEventListener('contextmenu', function(e) { e.preventDefault(); });
  canvas.addEventListener('mousedown', function() { canvas.focus(); });

  // ---- layouts in and out: NAME.LYT and NAME.SCR, and a sequence NAME.ATO

  var KINDS = ['LYT', 'SCR', 'ATO'];
  var DOS_NAME = /^([A-Za-z0-9_!#$%&'()@^{}~-]{1,8})\.(lyt|scr|ato)$/i;

  function dataNames() {
    try {
      return FS.readdir('/data').filter(function(n) { return n !== '.' && n !== '..'; });
    } catch (e) {
      return [];
    }
  }

  // The name in /data that `name` stands for without regard to case, as the
  // program's file lookups match, or null.
  function stored(name) {
    var names = dataNames();
    if (names.indexOf(name) >= 0) return name;
    for (var i = 0; i < names.length; ++i)
      if (names[i].toUpperCase() === name.toUpperCase()) return names[i];
    return null;
  }

  function refreshLayouts() {
    var select = el('layouts');
    var keep = select.value;
    var found = {};
    dataNames().forEach(function(n) {
      var m = DOS_NAME.exec(n);
      if (m) found[m[1].toUpperCase()] = true;
    });
    var names = Object.keys(found).sort();
    select.textContent = '';
    names.forEach(function(n) { select.appendChild(new Option(n, n)); });
    if (found[keep]) select.value = keep;
    el('download').disabled = names.length === 0;
  }
  el('layouts').addEventListener('focus', refreshLayouts);

  function filesMessage(text) { el('files-message').textContent = text; }

  el('download').addEventListener('click', function() {
    var base = el('layouts').value;
    var taken = [];
    KINDS.forEach(function(kind) {
      var name = stored(base + '.' + kind);
      if (!name) return;
      var a = document.createElement('a');
      a.href = URL.createObjectURL(new Blob([FS.readFile('/data/' + name)], { type: 'application/octet-stream' }));
      a.download = name.toUpperCase();
      document.body.appendChild(a);
      a.click();
      a.remove();
      setTimeout(function() { URL.revokeObjectURL(a.href); }, 60000);
      taken.push(name.toUpperCase());
    });
    filesMessage(taken.length ? 'Downloading ' + taken.join(', ') + '.' : 'Nothing to download.');
  });

  // The program's own check of a file (layrun_check_file): '' when its
  // reader would take the bytes as the file `name`, else why not.
  function programRefuses(name, bytes) {
    var WHY = 160;
    var at = Module._malloc(name.length + 1 + bytes.length + WHY);
    if (!at) return 'cannot be checked: no memory';
    try {
      stringToUTF8(name, at, name.length + 1);
      HEAPU8.set(bytes, at + name.length + 1);
      var why = at + name.length + 1 + bytes.length;
      HEAPU8[why] = 0;
      var taken = Module._layrun_check_file(at, at + name.length + 1, bytes.length, why, WHY);
      return taken ? '' : UTF8ToString(why) || 'is refused';
    } finally {
      Module._free(at);
    }
  }

  // The sizes of layrun's files, by kind: an upload of another size is
  // refused before it is read (a reader would take what it needs of a longer
  // file, and the storage would keep the rest).
  var SIZES = { LYT: 1227, SCR: 32129, ATO: 18089 };
  var KIND_NAMES = { LYT: 'a layout file', SCR: 'a picture file', ATO: 'a sequence file' };

  // The chosen files, each as { chosen: its name, name: NAME.EXT in upper
  // case or '', bytes } or with `why` instead of bytes. A file is read only
  // when its name and its size are those of one of layrun's files, and no
  // further than that size.
  function readChosen(files) {
    return Promise.all(files.map(function(f) {
      var m = DOS_NAME.exec(f.name);
      if (!m) return { chosen: f.name, name: '' };
      var name = (m[1] + '.' + m[2]).toUpperCase(), size = SIZES[m[2].toUpperCase()];
      if (f.size !== size)
        return { chosen: f.name, name: name, why: 'is ' + f.size + ' bytes long, and ' + KIND_NAMES[m[2].toUpperCase()] + ' has ' + size };
      return f.slice(0, size).arrayBuffer().then(function(b) {
        return b.byteLength === size ? { chosen: f.name, name: name, bytes: new Uint8Array(b) } :
                                       { chosen: f.name, name: name, why: 'changed while it was read' };
      }, function(e) {
        return { chosen: f.name, name: name, why: 'cannot be read (' + e.message + ')' };
      });
    }));
  }

  // Sorts the chosen files (readChosen) into those to store (by their names
  // in upper case) and the refusals, each a sentence. A file is taken as
  // layrun's reader of its kind would take it, and a layout's NAME.LYT and
  // NAME.SCR together.
  function sortUploads(list) {
    var good = {}, bad = {}, refused = [];
    list.forEach(function(f) {
      if (!f.name) {
        refused.push(f.chosen + ' is not NAME.LYT, NAME.SCR or NAME.ATO with a NAME of up to 8 characters.');
        return;
      }
      var name = f.name;
      if (good[name] || bad[name]) {
        refused.push(name + ' was chosen twice.');
        delete good[name];
        bad[name] = true;
        return;
      }
      var why = f.why || programRefuses(name, f.bytes);
      if (why) {
        refused.push(name + ' ' + why + '.');
        bad[name] = true;
      } else {
        good[name] = f.bytes;
      }
    });
    var take = {};
    Object.keys(good).sort().forEach(function(name) {
      var kind = name.slice(-3);
      var other = name.slice(0, -3) + (kind === 'LYT' ? 'SCR' : 'LYT');
      if (kind === 'ATO' || good[other]) take[name] = good[name];
      else if (bad[other]) refused.push(name + ' is not taken without ' + other + '.');
      else refused.push(name + ' came without ' + other + ': a layout is uploaded as its two files together.');
    });
    return { take: take, refused: refused };
  }

  // Stores the files whole; a name stored in another case keeps its
  // spelling. Resolves to the storage's result (web/storage.js): only once
  // the browser keeps them are they in the data folder.
  function storeUploads(take) {
    var files = {};
    Object.keys(take).forEach(function(name) { files[stored(name) || name] = take[name]; });
    return layrunStorage.upload(files);
  }

  // Asks whether to replace the stored files `names`; answer(true) replaces.
  function askReplace(names, answer) {
    var box = el('question');
    el('question-text').textContent = 'Replace ' + names.join(', ') + ', kept in this browser, with the uploaded ' +
                                      (names.length > 1 ? 'files' : 'file') + '?';
    box.hidden = false;
    function reply(yes) {
      box.hidden = true;
      el('replace').onclick = el('keep').onclick = null;
      answer(yes);
    }
    el('replace').onclick = function() { reply(true); };
    el('keep').onclick = function() { reply(false); };
    el('replace').focus();
  }

  // Uploads the chosen files; resolves once the panel says what became of
  // them.
  function upload(list) {
    var sorted = sortUploads(list);
    var names = Object.keys(sorted.take);
    var replaced = names.filter(function(n) { return stored(n); }).map(function(n) { return stored(n).toUpperCase(); });
    function said(lines) {
      if (sorted.refused.length) lines.push('Not uploaded: ' + sorted.refused.join(' '));
      filesMessage(lines.join('\n'));
    }
    function store() {
      if (!names.length) return said([]);
      return storeUploads(sorted.take).then(function(result) {
        refreshLayouts();
        said([result.ok ? 'Uploaded ' + names.join(', ') + '.' :
              'Not uploaded: the browser did not keep ' + names.join(', ') + ' (' + result.why + '); nothing stored changed.']);
      });
    }
    if (!replaced.length) return store();
    return new Promise(function(resolve) {
      askReplace(replaced, function(yes) {
        if (yes) return resolve(store());
        said(['Nothing uploaded: ' + replaced.join(', ') + ' kept as ' + (replaced.length > 1 ? 'they were.' : 'it was.')]);
        resolve();
      });
    });
  }

  el('upload').addEventListener('change', function() {
    var input = this;
    var files = Array.prototype.slice.call(input.files);
    input.value = '';
    if (ended) {
      filesMessage('layrun has ended: start it again to upload.');
      return;
    }
    // One upload at a time.
    input.disabled = true;
    readChosen(files).then(upload).catch(function(e) {
      filesMessage('Not uploaded: ' + e.message);
    }).then(function() {
      input.disabled = ended;
    });
  });
})();
