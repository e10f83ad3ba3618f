// The page around layrun's canvas. Built into layrun.js ahead of emscripten's
// runtime (--pre-js), so that it shares FS and IDBFS with it.
//
// Before main runs it lays out the program's files (src/platform/web/
// web_files.h): the browser's storage mounted as /data, the current
// directory; the input script, when the address names one, in /page. It keeps
// the canvas at 4:3 in the window, and fills the panel beside it: the layouts
// in the storage with Download and Upload, the printed pages, a script's
// dumps and the program's messages.
//
// The address may say:
//   script=scripts/NAME[,scripts/NAME...]
//                          play NAME of the page's own scripts/ folder as the
//                          input script; when the program has ended the page
//                          loads itself again with the rest of the list. Any
//                          other address is refused: a link must not play
//                          keys into a visitor's page from elsewhere.
//   report=/PATH/          send each dump, each printed page, the time of the
//                          first picture (first-picture.txt) and at each end
//                          the status and messages (end-SCRIPT.txt) with
//                          PUT /PATH/NAME to the page's own server (what the
//                          browser test reads); any other place is refused.
'use strict';

(function() {
  var params = new URLSearchParams(location.search);
  var refusals = [];   // what the address asked for and the page refuses

  // A name of the page's scripts/ folder: no folder above or below it, no
  // scheme, no host.
  var SCRIPT_NAME = /^scripts\/[A-Za-z0-9_-][A-Za-z0-9._-]*$/;
  var scripts = (params.get('script') || '').split(',').filter(function(s) { return s; });
  if (scripts.some(function(s) { return !SCRIPT_NAME.test(s) || s.indexOf('..') >= 0; })) {
    refusals.push('Refused script=' + params.get('script') +
                  ': the page plays only scripts of its own scripts/ folder (script=scripts/NAME).');
    scripts = [];
  }

  // A folder of the page's own server, as a path: nothing leaves for elsewhere.
  function ownFolder(value) {
    if (!/^\/[A-Za-z0-9._~-][A-Za-z0-9._~\/-]*\/$/.test(value) || /\/\/|\.\./.test(value)) return '';
    var url = new URL(value, location.href);
    return url.origin === location.origin ? url.pathname : '';
  }
  var report = '';
  if (params.get('report')) {
    report = ownFolder(params.get('report'));
    if (!report) refusals.push('Refused report=' + params.get('report') +
                               ': the page reports only to a folder of its own server (report=/PATH/).');
  }
  var sending = [];   // reports under way
  var messages = [];
  var ended = false;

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

  // ---- the storage

  var saving = Promise.resolve(1);
  // Brings the browser's storage up to date with /data: 1 when saved, 0
  // when the browser refused. One save at a time, in order.
  Module.layrunSaveStorage = function() {
    saving = saving.then(function() {
      return new Promise(function(resolve) {
        FS.syncfs(false, function(error) {
          if (error) log('The browser did not save the files: ' + error);
          resolve(error ? 0 : 1);
        });
      });
    });
    saving.then(refreshLayouts);
    return saving;
  };

  Module.preRun = (Module.preRun || []).concat([function() {
    FS.mkdir('/data');
    FS.mount(IDBFS, {}, '/data');
    FS.mkdir('/page');
    FS.mkdir('/page/dumps');
    addRunDependency('layrun-storage');
    FS.syncfs(true, function(error) {
      if (error) log('The browser\'s storage cannot be read (' + error + '): files last only while the page is open.');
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
    status(refusals.length ? refusals.join(' ') :
           scripts.length ? 'Playing the script ' + scripts[0] + '.' : 'Click the picture to type; the mouse works in it too.');
    refreshLayouts();
    el('upload').disabled = false;
    canvas.focus();
  };

  // A layout changed since it was last saved or loaded: the browser asks
  // before the page is left (closed, reloaded, another address).
  window.addEventListener('beforeunload', function(e) {
    if (ended || !Module.layrunUnsaved) return;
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

  // Sorts uploaded files into those to store (by their names in upper case)
  // and the refusals, each a sentence. A file is taken as layrun's reader of
  // its kind would take it, and a layout's NAME.LYT and NAME.SCR together.
  function sortUploads(list) {
    var good = {}, bad = {}, refused = [];
    list.forEach(function(f) {
      var m = DOS_NAME.exec(f.name);
      if (!m) {
        refused.push(f.name + ' is not NAME.LYT, NAME.SCR or NAME.ATO with a NAME of up to 8 characters.');
        return;
      }
      var name = (m[1] + '.' + m[2]).toUpperCase();
      if (good[name] || bad[name]) {
        refused.push(name + ' was chosen twice.');
        delete good[name];
        bad[name] = true;
        return;
      }
      var why = programRefuses(name, f.bytes);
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

  // Stores the files whole, each through a temporary file; a name stored in
  // another case keeps its spelling.
  function storeUploads(take) {
    var put = Object.keys(take);
    put.forEach(function(name) {
      var target = stored(name) || name;
      var temp = '/data/' + target + '.upload';
      FS.writeFile(temp, take[name]);
      FS.rename(temp, '/data/' + target);
    });
    if (put.length) Module.layrunSaveStorage();
    return put;
  }

  // Asks whether to replace the stored files `names`; answer(true) replaces.
  function askReplace(names, answer) {
    var box = el('question');
    el('question-text').textContent = 'Replace ' + names.join(', ') + ', kept in this browser, with the uploaded ' +
                                      (names.length > 1 ? 'files' : 'file') + '?';
    box.hidden = false;
    el('upload').disabled = true;
    function reply(yes) {
      box.hidden = true;
      el('upload').disabled = false;
      el('replace').onclick = el('keep').onclick = null;
      answer(yes);
    }
    el('replace').onclick = function() { reply(true); };
    el('keep').onclick = function() { reply(false); };
    el('replace').focus();
  }

  function upload(list) {
    if (ended) {
      filesMessage('layrun has ended: start it again to upload.');
      return;
    }
    var sorted = sortUploads(list);
    var names = Object.keys(sorted.take);
    var replaced = names.filter(function(n) { return stored(n); }).map(function(n) { return stored(n).toUpperCase(); });
    function finish(put) {
      var lines = [];
      if (put.length) lines.push('Uploaded ' + put.join(', ') + '.');
      else if (names.length) lines.push('Nothing uploaded: ' + replaced.join(', ') + ' kept as ' +
                                        (replaced.length > 1 ? 'they were.' : 'it was.'));
      if (sorted.refused.length) lines.push('Not uploaded: ' + sorted.refused.join(' '));
      filesMessage(lines.join('\n'));
    }
    if (!replaced.length) {
      finish(storeUploads(sorted.take));
      return;
    }
    askReplace(replaced, function(yes) { finish(yes ? storeUploads(sorted.take) : []); });
  }

  el('upload').addEventListener('change', function() {
    var files = Array.prototype.slice.call(this.files);
    this.value = '';
    Promise.all(files.map(function(f) {
      return f.arrayBuffer().then(function(b) { return { name: f.name, bytes: new Uint8Array(b) }; });
    })).then(upload);
  });
})();
