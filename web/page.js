// The page around layrun's canvas. Built into layrun.js ahead of emscripten's
// runtime (--pre-js), after web/storage.js, so that it shares FS with it.
//
// Before main runs it lays out the program's files (src/platform/web/
// web_files.h): the data folder /data, the current directory, filled from
// the browser's storage (web/storage.js); the input script, when the address
// names one, in /page. It keeps the canvas at 4:3 in the window, and fills
// the panel beside it (under it on a narrow screen): the layouts in the
// storage with Download and Upload, the printed pages, a script's dumps and
// the program's messages.
//
// The page as people use it: while the canvas has the focus every key is the
// program's, Tab too, and Ctrl+Alt pressed and let go gives the keys back
// (the focus goes to the panel); every control of the panel is a button or
// an input of the tab order; the panel's news go to live regions (alerts
// for what was refused), the Replace question is a dialog, and the canvas's
// label says what the program shows. On a touch screen a finger on the
// canvas is the mouse (src/platform/web/backend_web.cpp), and a row of keys
// under it brings the device's keyboard (a text field whose keys go to the
// program) and the keys a phone's keyboard lacks. A service worker
// (service-worker.js) keeps the page's files for use offline, a manifest
// lets a browser install it, and after the visitor's first file stored the
// page asks the browser to keep the storage. Long words (names, addresses)
// are shortened in the panel, whole in the title attribute.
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

  // A word longer than this (a name, an address) is shortened in the panel.
  var LONG_WORD = 40;

  // `text` for the panel: each long word shortened to its start and its end.
  function shortened(text) {
    return text.replace(new RegExp('\\S{' + (LONG_WORD + 1) + ',}', 'g'), function(w) {
      return w.slice(0, LONG_WORD - 16) + '…' + w.slice(-15);
    });
  }

  // Puts `text` into the element, shortened, and whole in its title.
  function show(element, text) {
    var short = shortened(text);
    element.textContent = short;
    if (short !== text) element.title = text;
    else element.removeAttribute('title');
  }

  // The page's state (a polite live region), and what it refused (an alert).
  function status(text) { show(el('status-said'), text); }
  function statusRefused(text) { show(el('status-refused'), text); }

  function log(text) {
    messages.push(text);
    console.log(text);
    var out = el('log');
    var line = document.createElement('span');
    show(line, text);
    out.appendChild(line);
    out.appendChild(document.createTextNode('\n'));
    out.scrollTop = out.scrollHeight;
  }
  Module.print = log;
  Module.printErr = log;
  window.addEventListener('error', function(e) { log('page error: ' + e.message); });
  refusals.forEach(log);
  notes.forEach(log);
  if (report) {
    show(el('reporting'), 'Reports of this run are sent to ' + location.origin + report + '.');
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
    show(a, name);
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
      if (result.ok && !keep && result.names.length) askToKeep();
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
      filesMessage('', line);
      return 0;
    });
  };

  layrunStorage.listen(refreshLayouts, function(why) {
    var line = 'The browser\'s storage is closed (' + why + '): nothing more can be kept; load the page again.';
    log(line);
    filesMessage('', line);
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
        filesMessage('', line);
      }
      FS.chdir('/data');
      removeRunDependency('layrun-storage');
    });
    if (!scripts.length) return;
    addRunDependency('layrun-script');
    var answered = false;
    fetch(new URL(scripts[0], location.href), { credentials: 'same-origin', redirect: 'error' }).then(function(response) {
      answered = true;
      if (response.status === 404) throw new Error('the server has no such file');
      if (!response.ok) throw new Error('the server refused it (' + response.status + ' ' + response.statusText + ')');
      return response.arrayBuffer();
    }).then(function(bytes) {
      FS.writeFile('/page/input.script', new Uint8Array(bytes));
      removeRunDependency('layrun-script');
    }).catch(function(e) {
      // As the headless program: a script that cannot be read ends the run
      // with status 2, here before it starts. The browser's own words for a
      // failed fetch ("Failed to fetch") say nothing to a visitor.
      console.log('script ' + scripts[0] + ': ' + e);
      log('The script ' + scripts[0] + ' could not be loaded: ' +
          (answered ? e.message : 'the server did not answer (the page may be offline)') + '.');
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
    status('Printed: ' + name + ' is ready to download under Printed pages.');
  };

  Module.layrunFirstPicture = function(ms) {
    console.log('first picture after ' + Math.round(ms) + ' ms');
    send('first-picture.txt', String(Math.round(ms)) + '\n');
  };

  // ---- the end

  // What the end of the program with an exit status means, in words.
  var ENDINGS = {
    0: 'layrun has ended.',
    1: 'layrun has ended: there was not enough memory.',
    2: 'layrun has ended: the script could not be read (see Messages).',
    3: 'layrun has ended: its script came to an end before File > Quit.',
    abort: 'layrun has ended: it stopped on an error (see Messages).'
  };

  function finish(code) {
    if (ended) return;
    ended = true;
    status(ENDINGS[code] || 'layrun has ended (exit code ' + code + ').');
    label('it has ended');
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
    statusRefused(refusals.join(' '));
    status(notes.join(' ') ||
           (scripts.length ? 'Playing the script ' + scripts[0] + '.' :
            touchScreen() ? 'Tap the picture to click; Keyboard under it shows the keyboard.' :
            'Click the picture to give it the keys; the mouse works in it too.'));
    refreshLayouts();
    uploadEnabled(true);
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
    var stage = el('stage'), style = getComputedStyle(stage), gap = parseFloat(style.rowGap) || 0;
    var w = stage.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    var h = stage.clientHeight - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom);
    // What stands under the canvas: the line on the keys, the keys for touch.
    Array.prototype.forEach.call(stage.children, function(c) {
      if (c !== canvas && c.getClientRects().length) h -= c.getBoundingClientRect().height + gap;
    });
    // With the panel under the canvas, the width alone sets its size.
    if (getComputedStyle(document.body).flexDirection === 'column') h = Infinity;
    w = Math.max(w, 160);
    h = Math.max(h, 120);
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

  // ---- what the canvas shows, in words for screen readers

  function label(what) { canvas.setAttribute('aria-label', 'layrun, ' + what); }
  label('loading');
  Module.layrunShowing = label;

  // ---- the keys: Ctrl+Alt gives them back to the page

  // The panel's controls that take the focus, in the tab order.
  function panelControls() {
    var all = document.querySelectorAll('aside button, aside select, aside input, aside a[href], aside [tabindex]');
    return Array.prototype.filter.call(all, function(c) {
      return !c.disabled && c.tabIndex >= 0 && c.getClientRects().length > 0;
    });
  }

  // While the canvas has the focus every key is the program's, Tab too. Ctrl
  // and Alt pressed together and let go with no other key between moves the
  // focus to the panel's first control, as desktop virtual machines do. AltGr,
  // which some systems report as Ctrl+Alt, has the key of its character
  // between and so still types it; a browser that names it AltGraph never
  // counts it here.
  var chord = { held: {}, both: false, spoiled: false };
  canvas.addEventListener('keydown', function(e) {
    if (e.key !== 'Control' && e.key !== 'Alt') {
      chord.spoiled = true;
      return;
    }
    if (!chord.held.Control && !chord.held.Alt) chord.both = chord.spoiled = false;
    chord.held[e.key] = true;
    if (chord.held.Control && chord.held.Alt) chord.both = true;
  }, true);
  canvas.addEventListener('keyup', function(e) {
    if (e.key !== 'Control' && e.key !== 'Alt') return;
    delete chord.held[e.key];
    if (chord.held.Control || chord.held.Alt || !chord.both || chord.spoiled) return;
    chord.both = false;
    var first = panelControls()[0];
    if (first) first.focus();
  }, true);
  canvas.addEventListener('blur', function() {
    chord.held = {};
    chord.both = false;
  });

  // ---- keys for a touch screen

  function touchScreen() { return window.matchMedia('(any-pointer: coarse)').matches; }

  // A key pressed and let go for the program, as the keyboard gives it to
  // the canvas.
  function pressKey(key, code, ctrl) {
    ['keydown', 'keyup'].forEach(function(type) {
      canvas.dispatchEvent(new KeyboardEvent(type, { key: key, code: code || '', ctrlKey: !!ctrl, bubbles: true,
                                                     cancelable: true }));
    });
  }

  // The row's keys. A tap leaves the focus where it is, so that the
  // device's keyboard stays up while they are used.
  Array.prototype.forEach.call(document.querySelectorAll('#touch [data-key]'), function(b) {
    b.addEventListener('pointerdown', function(e) { e.preventDefault(); });
    b.addEventListener('click', function() { pressKey(b.dataset.key, b.dataset.code, b.dataset.ctrl); });
  });

  // The text field that brings the device's keyboard. A key the browser
  // names (a hardware keyboard, or a phone's that says which key it is) goes
  // to the program as it is, and the field keeps nothing the program took;
  // text that a keyboard composes (a word of a phone's keyboard, an input
  // method's character) goes character by character once it is settled.
  var typing = el('typing');
  el('keyboard').addEventListener('click', function() { typing.focus(); });
  function named(e) { return !e.isComposing && e.keyCode !== 229 && ['Unidentified', 'Process', 'Dead'].indexOf(e.key) < 0; }
  function forward(e) {
    if (!named(e)) return;
    var copy = new KeyboardEvent(e.type, { key: e.key, code: e.code, location: e.location, shiftKey: e.shiftKey,
                                           ctrlKey: e.ctrlKey, altKey: e.altKey, metaKey: e.metaKey, repeat: e.repeat,
                                           bubbles: true, cancelable: true });
    if (!canvas.dispatchEvent(copy)) e.preventDefault();
  }
  typing.addEventListener('keydown', forward);
  typing.addEventListener('keyup', forward);
  function typeText() {
    Array.from(typing.value).forEach(function(c) {
      if (c === '\n') pressKey('Enter', 'Enter');
      else pressKey(c, '');
    });
    typing.value = '';
  }
  typing.addEventListener('input', function(e) {
    if (!e.isComposing) typeText();
  });
  typing.addEventListener('compositionend', typeText);
  typing.addEventListener('beforeinput', function(e) {
    // The field is kept empty: what would delete or break a line is the key.
    var key = { deleteContentBackward: 'Backspace', insertLineBreak: 'Enter', insertParagraph: 'Enter' }[e.inputType];
    if (!key) return;
    e.preventDefault();
    pressKey(key, key);
  });
  // A finger on the canvas gives it the focus as a click does, unless the
  // keys come from the text field (the device's keyboard would go).
  canvas.addEventListener('touchstart', function() {
    if (document.activeElement !== typing) canvas.focus();
  }, { passive: true });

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

  // What became of the visitor's files: news (a polite live region), and
  // what was refused (an alert).
  function filesMessage(said, refused) {
    show(el('files-said'), said || '');
    show(el('files-refused'), refused || '');
  }

  function uploadEnabled(on) {
    el('upload').disabled = !on;
    el('upload-button').disabled = !on;
  }
  el('upload-button').addEventListener('click', function() { el('upload').click(); });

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

  // Asks whether to replace the stored files `names` in a dialog (Esc
  // keeps them); answer(true) replaces.
  function askReplace(names, answer) {
    var box = el('question');
    el('question-text').textContent = 'Replace ' + names.join(', ') + ', kept in this browser, with the uploaded ' +
                                      (names.length > 1 ? 'files' : 'file') + '?';
    function reply(yes) {
      el('replace').onclick = el('keep').onclick = box.oncancel = null;
      box.close();
      answer(yes);
    }
    el('replace').onclick = function() { reply(true); };
    el('keep').onclick = function() { reply(false); };
    box.oncancel = function(e) {
      e.preventDefault();
      reply(false);
    };
    box.showModal();
    el('replace').focus();
  }

  // Uploads the chosen files; resolves once the panel says what became of
  // them.
  function upload(list) {
    var sorted = sortUploads(list);
    var names = Object.keys(sorted.take);
    var replaced = names.filter(function(n) { return stored(n); }).map(function(n) { return stored(n).toUpperCase(); });
    function said(lines, refusals) {
      refusals = refusals || [];
      if (sorted.refused.length) refusals.push('Not uploaded: ' + sorted.refused.join(' '));
      filesMessage(lines.join('\n'), refusals.join('\n'));
    }
    function store() {
      if (!names.length) return said([]);
      return storeUploads(sorted.take).then(function(result) {
        refreshLayouts();
        if (result.ok) {
          said(['Uploaded ' + names.join(', ') + '.']);
          askToKeep();
        } else {
          said([], ['Not uploaded: the browser did not keep ' + names.join(', ') + ' (' + result.why + '); nothing stored changed.']);
        }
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
      filesMessage('', 'layrun has ended: start it again to upload.');
      return;
    }
    // One upload at a time.
    uploadEnabled(false);
    readChosen(files).then(upload).catch(function(e) {
      console.log('upload: ' + e);
      filesMessage('', 'Not uploaded: the page could not read the files (' + e.message + ').');
    }).then(function() {
      uploadEnabled(!ended);
    });
  });

  // ---- storage that stays

  // After the visitor's first file stored in a visit, the browser is asked
  // to keep the storage even when it runs short of space, and the panel
  // says whether it will.
  var keepAsked = false;
  function askToKeep() {
    var s = navigator.storage;
    if (keepAsked || !s || !s.persist) return;
    keepAsked = true;
    (s.persisted ? s.persisted() : Promise.resolve(false)).then(function(kept) {
      return kept || s.persist();
    }).catch(function() { return false; }).then(function(kept) {
      show(el('kept'), kept ? 'The browser keeps the files stored here, even when it runs short of space.' :
           'The browser may remove the files stored here when it runs short of space: ' +
           'download the layouts you want to keep.');
    });
  }

  // ---- offline and installable

  // The service worker keeps the page's files of this build, so that the
  // page opens without a connection once it has been visited. Only a secure
  // context has one (https, or this machine's http://localhost and
  // http://127.0.0.1).
  if ('serviceWorker' in navigator && window.isSecureContext) {
    navigator.serviceWorker.register('service-worker.js').then(function(registration) {
      // A worker of a build not kept before: the panel says when it is.
      var worker = registration.installing;
      if (!worker) return;
      worker.addEventListener('statechange', function() {
        if (worker.state === 'activated')
          log('layrun is now kept in this browser: the page opens without a connection too.');
        else if (worker.state === 'redundant' && !registration.active)
          log('The browser did not keep layrun for use without a connection (its storage may be full).');
      });
    }, function(e) {
      console.log('service worker: ' + e);
      log('The browser does not keep layrun for use without a connection here.');
    });
  }
})();
