// The page's service worker: it keeps the files of one build of the page in
// the browser (the Cache API), so that the page opens without a connection
// once it has been visited. The build writes it from this file
// (web/make_worker.cmake), putting in the list of the page's files and a
// hash of their bytes: a new build is a new worker, which the browser
// installs at the next visit, and which then replaces the files kept before.
//
// Each folder of a server has a worker of its own (its scope, the page's
// folder), and its cache is named after the folder and the build.
//
// The files come from the network when it answers, as without a worker, so
// that a visit always has the server's current build; from the cache only
// when the network fails. The cache is filled only when a worker is
// installed, with all the files of its build at once, so that what a visit
// without a connection gets is always one build whole (the page's program
// and its data package must match). Everything else (the scripts of a
// script= address, the reports, other folders) passes by untouched.
'use strict';

var BUILD = '@LAYRUN_BUILD@';
var FILES = [@LAYRUN_FILES@];
var PREFIX = 'layrun ' + self.registration.scope + ' ';
var CACHE = PREFIX + BUILD;

self.addEventListener('install', function(event) {
  event.waitUntil(caches.open(CACHE).then(function(cache) {
    // Past the browser's HTTP cache: the files of this build, not older ones.
    return cache.addAll(FILES.map(function(name) { return new Request(name, { cache: 'reload' }); }));
  }).then(function() {
    // The worker before it kept another build: this one takes over at once.
    return self.skipWaiting();
  }));
});

self.addEventListener('activate', function(event) {
  event.waitUntil(caches.keys().then(function(names) {
    return Promise.all(names.filter(function(n) { return n.indexOf(PREFIX) === 0 && n !== CACHE; }).map(function(n) {
      return caches.delete(n);
    }));
  }).then(function() {
    // The page of the first visit, too, is served from now on.
    return self.clients.claim();
  }));
});

// The name among FILES that a request stands for, or null. A visit of the
// folder itself, or of the page with an address (index.html?script=...),
// is the page.
function kept(request) {
  var url = new URL(request.url), scope = new URL(self.registration.scope);
  if (request.method !== 'GET' || url.origin !== scope.origin || url.pathname.indexOf(scope.pathname) !== 0) return null;
  var name = url.pathname.slice(scope.pathname.length);
  if (name === '' && request.mode === 'navigate') name = 'index.html';
  if (name === 'index.html') return name;
  return FILES.indexOf(name) >= 0 && !url.search ? name : null;
}

self.addEventListener('fetch', function(event) {
  var name = kept(event.request);
  if (!name) return;
  event.respondWith(fetch(event.request).catch(function(failure) {
    return caches.open(CACHE).then(function(cache) {
      return cache.match(name);
    }).then(function(response) {
      if (response) return response;
      throw failure;
    });
  }));
});
