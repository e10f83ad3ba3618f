// The page's storage: the files of the program's data folder (/data, see
// src/platform/web/web_files.h) kept in the browser's IndexedDB between
// visits. Built into layrun.js ahead of page.js (--pre-js), which uses it
// through layrunStorage.
//
// Each folder of a server has a storage of its own: the database, the lock
// and the channel are named after the page's folder, so that a copy of the
// page at /app2/ does not see what the page at /app/ keeps.
//
// Several tabs of the page may run at once, each with the data folder in its
// own memory. None of them writes its whole folder back. Each remembers what
// it last knew the storage to hold (`known`, each file with the version it
// was stored as), and an exchange with the storage, under the browser's lock
// (navigator.locks) and in one transaction, reads what is stored, writes only
// what this tab changed or deleted since, and takes into the data folder what
// other tabs stored or deleted meanwhile. After a write the other tabs are
// told (BroadcastChannel) and take the news at once.
//
// A write counts only once its transaction has completed. When the storage
// refuses it (its quota, an error), the data folder is put back as the
// storage holds it: the program's write fails as on a full disk, and nothing
// the page shows is unsaved. When the storage cannot be used at all (not
// opened, or closed by the browser, as when the site's data is cleared), a
// change still fails for the program but stays in the data folder for this
// visit only, so that it can be downloaded.
'use strict';

var layrunStorage = (function() {
  var DATA = '/data';
  var FOLDER = location.pathname.replace(/[^\/]*$/, '');
  var NAME = 'layrun ' + FOLDER;   // of the database, the lock and the channel
  var STORE = 'files';             // the name in upper case -> { name, version, bytes }
  // Where emscripten's IDBFS kept the data folder before, for the whole
  // origin: its files are taken over once, when a folder's storage is new.
  var OLD_DATABASE = '/data', OLD_STORE = 'FILE_DATA';

  // Files in the making: the program's temporary files and the records of
  // files taking their places together (NAME.tmp-ID, NAME.pair-ID and the
  // printer's .tmp-print-ID and .pair-print-ID, see
  // src/platform/file_commit.h), and the page's own. They are never kept,
  // nor taken from another tab: each tab's are its own until they take
  // their places. (A commit left half done, which in the page's memory only
  // a failed rename could leave, is finished by the folder's next use in
  // this visit.)
  var MAKING = /\.(tmp|pair)-[^.]*$/;

  var db = null;
  var unusable = 'it is not open yet';   // why the storage cannot be used; '' while it can
  // What this tab knows the storage to hold, by key: { name, version, bytes };
  // a file kept for this visit only has `local` instead of a version: 'copy'
  // for a sample copied in, 'unkept' for a change the storage did not take.
  var known = {};
  var tab = Date.now().toString(36) + Math.random().toString(36).slice(2);
  var writes = 0;
  var queue = Promise.resolve();
  var channel = typeof BroadcastChannel === 'function' ? new BroadcastChannel(NAME) : null;
  var listeners = { news: function() {}, lost: function() {} };

  function keyOf(name) { return name.toUpperCase(); }

  // Why the browser's storage failed, in plain words for the panel (the
  // browser's own words go to the console).
  function plain(e, otherwise) {
    if (!e) return otherwise;
    console.log('storage: ' + e.name + (e.message ? ': ' + e.message : ''));
    switch (e.name) {
    case 'QuotaExceededError': return 'there is no room left in the browser\'s storage for this page';
    case 'InvalidStateError': return 'the browser\'s storage was closed';
    case 'SecurityError': return 'the browser does not let this page store files';
    case 'AbortError': return 'the browser gave up the write';
    case 'UnknownError': return 'the browser could not read or write its storage';
    case 'VersionError': return 'a newer copy of the page uses the storage; load the page again';
    default: return 'the browser\'s storage failed (' + (e.message || e.name) + ')';
    }
  }

  function same(a, b) {
    if (a.length !== b.length) return false;
    for (var i = 0; i < a.length; ++i)
      if (a[i] !== b[i]) return false;
    return true;
  }

  // ---- the data folder

  // Its files, by key: { name, bytes }.
  function folderFiles() {
    var files = {};
    FS.readdir(DATA).forEach(function(name) {
      var path = DATA + '/' + name;
      if (name === '.' || name === '..' || MAKING.test(name) || !FS.isFile(FS.stat(path).mode)) return;
      files[keyOf(name)] = { name: name, bytes: FS.readFile(path) };
    });
    return files;
  }

  // Removes the file of key `key`, in whatever case it is spelled.
  function drop(key) {
    FS.readdir(DATA).forEach(function(name) {
      if (name !== '.' && name !== '..' && !MAKING.test(name) && keyOf(name) === key) FS.unlink(DATA + '/' + name);
    });
  }

  // Puts a file in place through a temporary file, as the program's own
  // writes do, so that a reader of the old file keeps the old one; a name
  // spelled in another case gives way.
  function place(name, bytes) {
    var temp = DATA + '/' + name + '.tmp-page';
    FS.writeFile(temp, bytes);
    FS.readdir(DATA).forEach(function(n) {
      if (n !== name && !MAKING.test(n) && keyOf(n) === keyOf(name)) FS.unlink(DATA + '/' + n);
    });
    FS.rename(temp, DATA + '/' + name);
  }

  // What the data folder holds that the storage, as this tab knows it, does
  // not: by key, { name, bytes }, or null for a file deleted.
  function changes(files) {
    var out = {};
    Object.keys(files).forEach(function(k) {
      var was = known[k];
      if (!was || was.name !== files[k].name || !same(was.bytes, files[k].bytes)) out[k] = files[k];
    });
    Object.keys(known).forEach(function(k) {
      if (!files[k]) out[k] = null;
    });
    return out;
  }

  // The data folder as the storage holds it, for the files of `changed`.
  function putBack(changed) {
    Object.keys(changed).forEach(function(k) {
      if (known[k]) place(known[k].name, known[k].bytes);
      else drop(k);
    });
  }

  // The files of `changed` stay for this visit only.
  function keepForVisit(changed, how) {
    Object.keys(changed).forEach(function(k) {
      if (changed[k]) known[k] = { name: changed[k].name, bytes: changed[k].bytes, local: how };
      else delete known[k];
    });
  }

  function namesOf(files) {
    return Object.keys(files).map(function(k) { return files[k] ? files[k].name : known[k] ? known[k].name : k; }).sort();
  }

  // ---- exchanges

  // One exchange at a time in this tab, and in all tabs of the folder when
  // the browser has Web Locks.
  function serial(work) {
    var run = function() { return navigator.locks ? navigator.locks.request(NAME, work) : work(); };
    var done = queue.then(run, run);
    queue = done.catch(function() {});
    return done;
  }

  // One exchange with the storage (see the top). how.own: this tab's
  // changes in the data folder are written; how.keep: when the storage does
  // not take them, they stay for this visit (the samples copied in);
  // how.put: files to store (by key, { name, bytes }) that go into the data
  // folder only once the storage has them (an upload's). Resolves to
  // { ok, why, names (what was to be written), came, went (what other tabs
  // stored or deleted), kept (for this visit only) }.
  function exchange(how) {
    return serial(function() {
      return new Promise(function(resolve) {
        var mine = changes(folderFiles());
        var put = {};
        if (how.own) Object.keys(mine).forEach(function(k) { put[k] = mine[k]; });
        Object.keys(how.put || {}).forEach(function(k) { put[k] = how.put[k]; });
        var writing = Object.keys(put).length > 0;
        var result = { ok: false, why: '', names: namesOf(put), came: [], went: [], kept: false };

        function failed(why, usable) {
          result.why = why;
          if (how.own && (how.keep || !usable)) {
            keepForVisit(mine, how.keep ? 'copy' : 'unkept');
            result.kept = true;
          } else if (how.own) {
            putBack(mine);
          }
          resolve(result);
        }

        if (!db) {
          if (!writing) {
            result.ok = true;
            return resolve(result);
          }
          return failed(unusable, false);
        }
        var tx;
        try {
          tx = db.transaction(STORE, writing ? 'readwrite' : 'readonly');
        } catch (e) {
          return failed(plain(e), !!db);
        }
        var store = tx.objectStore(STORE);
        var stored = {};
        var wrote = {};
        store.openCursor().onsuccess = function(e) {
          var cursor = e.target.result;
          if (cursor) {
            stored[cursor.key] = cursor.value;
            cursor.continue();
            return;
          }
          Object.keys(put).forEach(function(k) {
            if (put[k]) {
              wrote[k] = { name: put[k].name, version: tab + ':' + ++writes, bytes: put[k].bytes };
              store.put(wrote[k], k);
            } else {
              wrote[k] = null;
              if (stored[k]) store.delete(k);
            }
          });
        };
        tx.onabort = function() {
          failed(plain(tx.error, 'the browser gave up the write'), !!db);
        };
        tx.oncomplete = function() {
          Object.keys(wrote).forEach(function(k) {
            if (wrote[k]) known[k] = wrote[k];
            else delete known[k];
          });
          Object.keys(how.put || {}).forEach(function(k) {
            if (how.put[k]) place(how.put[k].name, how.put[k].bytes);
            else drop(k);
          });
          // What other tabs did meanwhile; a change of this tab's not
          // written now is the program's, on its way, and stays.
          Object.keys(stored).forEach(function(k) {
            var was = known[k], now = stored[k];
            if (k in wrote || k in mine || MAKING.test(now.name) || (was && !was.local && was.version === now.version))
              return;
            place(now.name, now.bytes);
            known[k] = now;
            result.came.push(now.name);
          });
          Object.keys(known).forEach(function(k) {
            if (stored[k] || k in wrote || k in mine || known[k].local) return;
            drop(k);
            result.went.push(known[k].name);
            delete known[k];
          });
          if (writing && channel) channel.postMessage({ from: tab });
          result.ok = true;
          resolve(result);
          if (result.came.length || result.went.length) listeners.news(result);
        };
      });
    });
  }

  // ---- opening

  function lost() {
    db = null;
    unusable = 'the browser closed the storage, as it does when the site\'s data is cleared';
    listeners.lost(unusable);
  }

  // Opens the folder's database: resolves to true when it is new.
  function open() {
    return new Promise(function(resolve) {
      var request;
      try {
        request = indexedDB.open(NAME, 1);
      } catch (e) {
        unusable = plain(e);
        return resolve(false);
      }
      var fresh = false;
      request.onupgradeneeded = function() {
        request.result.createObjectStore(STORE);
        fresh = true;
      };
      request.onsuccess = function() {
        db = request.result;
        unusable = '';
        db.onclose = lost;
        db.onversionchange = function() {
          db.close();
          lost();
        };
        resolve(fresh);
      };
      request.onerror = function(e) {
        unusable = plain(request.error, 'the browser refused it');
        e.preventDefault();
        resolve(false);
      };
    });
  }

  // The files that IDBFS kept before (one database for the whole origin),
  // by key, as versions of their own.
  function oldFiles() {
    if (!indexedDB.databases) return Promise.resolve({});
    return indexedDB.databases().then(function(list) {
      if (!list.some(function(d) { return d.name === OLD_DATABASE; })) return {};
      return new Promise(function(resolve) {
        var request = indexedDB.open(OLD_DATABASE);
        request.onupgradeneeded = function() { request.transaction.abort(); };
        request.onerror = function(e) {
          e.preventDefault();
          resolve({});
        };
        request.onsuccess = function() {
          var old = request.result, files = {};
          if (!old.objectStoreNames.contains(OLD_STORE)) {
            old.close();
            return resolve(files);
          }
          var tx = old.transaction(OLD_STORE, 'readonly');
          tx.objectStore(OLD_STORE).openCursor().onsuccess = function(e) {
            var cursor = e.target.result;
            if (!cursor) return;
            var m = /^\/data\/([^\/]+)$/.exec(String(cursor.key)), v = cursor.value;
            if (m && !MAKING.test(m[1]) && v && v.contents instanceof Uint8Array && FS.isFile(v.mode))
              files[keyOf(m[1])] = { name: m[1], version: 'before', bytes: v.contents };
            cursor.continue();
          };
          tx.oncomplete = function() {
            old.close();
            resolve(files);
          };
          tx.onabort = function() {
            old.close();
            resolve({});
          };
        };
      });
    }).catch(function() { return {}; });
  }

  // Takes over what IDBFS kept, beside what the new storage holds already.
  function takeOver() {
    return oldFiles().then(function(files) {
      if (!db || !Object.keys(files).length) return;
      return new Promise(function(resolve) {
        var tx = db.transaction(STORE, 'readwrite'), store = tx.objectStore(STORE);
        Object.keys(files).forEach(function(k) {
          store.get(k).onsuccess = function(e) {
            if (e.target.result === undefined) store.put(files[k], k);
          };
        });
        tx.oncomplete = tx.onabort = function() { resolve(); };
      });
    });
  }

  return {
    // Opens the storage and fills the data folder from it: resolves to ''
    // or why the storage cannot be used.
    start: function() {
      return open().then(function(fresh) { return fresh ? takeOver() : null; }).then(function() {
        // From now on the other tabs' news are taken as they come.
        if (channel) channel.onmessage = function() { exchange({}); };
        return exchange({});
      }).then(function() { return unusable; });
    },
    // Keeps the data folder's changes (see exchange's how.own and how.keep).
    save: function(keep) { return exchange({ own: true, keep: keep }); },
    // Stores `files` (by name: bytes), then puts them into the data folder.
    upload: function(files) {
      var put = {};
      Object.keys(files).forEach(function(name) { put[keyOf(name)] = { name: name, bytes: files[name] }; });
      return exchange({ put: put });
    },
    // Files of the data folder that the storage did not take and that only
    // this visit holds (not the samples copied in).
    unkept: function() {
      return Object.keys(known).filter(function(k) { return known[k].local === 'unkept'; }).map(function(k) {
        return known[k].name;
      }).sort();
    },
    usable: function() { return !unusable; },
    folder: FOLDER,
    // news(result): other tabs stored or deleted files (result.came, result.went).
    // lost(why): the browser closed the storage.
    listen: function(news, lostStorage) {
      listeners.news = news;
      listeners.lost = lostStorage;
    }
  };
})();
