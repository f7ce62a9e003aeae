'use strict';
// Keeps the page's own files for a phone that starts the page from its home screen on a
// slow network. Only these files: the log-in, the lights and every write go to the service
// each time, and so does every load of the page itself, so that a session that ended shows
// the log-in page, never an old view of the lights.
const CACHE = 'luvento-page-v1';
const FILES = ['/app.js', '/app.css', '/manifest.webmanifest', '/icon-192.png', '/icon-512.png'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
                      .then((names) => Promise.all(names.filter((n) => n !== CACHE).map((n) => caches.delete(n))))
                      .then(() => self.clients.claim()));
});

// The service's copy when it answers (kept for next time), the kept one when it does not.
self.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  if (event.request.method !== 'GET' || url.origin !== self.location.origin || !FILES.includes(url.pathname)) return;
  event.respondWith(fetch(event.request)
                        .then((response) => {
                          if (response.ok) {
                            const copy = response.clone();
                            event.waitUntil(caches.open(CACHE).then((cache) => cache.put(url.pathname, copy)));
                          }
                          return response;
                        })
                        .catch(() => caches.match(url.pathname).then((kept) => kept || Response.error())));
});
