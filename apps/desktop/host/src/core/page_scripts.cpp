/*
 * Supplies the JavaScript that runs inside the page, held as two raw string literals. The first
 * script sets up the command and event channel to the host. The second turns link clicks into an
 * `opener:open_url` command on that channel. Order matters: the second reads `window.__QUORVEL__`
 * once as it starts and gives up if it is not there yet.
 */
#include "core/page_scripts.h"

namespace quorvel::host {

// `invoke` sends a JSON string and expects one back: `ok` resolves with `value`, anything else
// throws a HostError. Undefined arguments become null because JSON.stringify would drop the key.
// `listen` stores a handler only after the host accepts `event:listen`, and removing the last
// handler of an event sends `event:unlisten`. `deliver` loops over a copy, so handlers may
// unlisten while it runs, and one that throws does not stop the rest.
const char* const kBridgeScript = R"JS((() => {
  'use strict';
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.quorvel;
  if (!channel || window.__QUORVEL__) return;

  class HostError extends Error {
    constructor(kind, message) {
      super(message);
      this.name = 'HostError';
      this.kind = kind;
    }
  }

  function invoke(command, args) {
    return new Promise((resolve) => {
      const message = JSON.stringify({ command: String(command), args: args === undefined ? null : args });
      resolve(channel.postMessage(message));
    }).then((raw) => {
      const reply = JSON.parse(raw);
      if (reply.ok) return reply.value;
      throw new HostError(reply.error.kind, reply.error.message);
    });
  }

  const listeners = new Map();
  let nextListenerId = 1;

  function listen(event, handler) {
    if (typeof handler !== 'function') return Promise.reject(new TypeError('handler must be a function'));
    return invoke('event:listen', { event: String(event) }).then(() => {
      const id = nextListenerId++;
      if (!listeners.has(event)) listeners.set(event, new Map());
      listeners.get(event).set(id, handler);
      return () => {
        const forEvent = listeners.get(event);
        if (forEvent && forEvent.delete(id) && forEvent.size === 0) {
          listeners.delete(event);
          invoke('event:unlisten', { event: String(event) }).catch(() => {});
        }
      };
    });
  }

  function emit(event, payload) {
    return invoke('event:emit', { event: String(event), payload: payload === undefined ? null : payload });
  }

  // Called by the host to deliver an event.
  function deliver(event, payload) {
    const forEvent = listeners.get(event);
    if (!forEvent) return;
    for (const handler of Array.from(forEvent.values())) {
      try {
        handler({ event, payload });
      } catch (error) {
        console.error('[host]', error);
      }
    }
  }

  Object.defineProperty(window, '__QUORVEL__', {
    value: Object.freeze({ invoke, listen, emit, deliver }),
    enumerable: false,
    configurable: false,
    writable: false,
  });
})();
)JS";

const char* const kOpenerScript = R"JS((() => {
  'use strict';
  const bridge = window.__QUORVEL__;
  if (!bridge) return;
  const OPENABLE = ['http:', 'https:', 'mailto:', 'tel:'];

  function linkOf(event) {
    for (const node of event.composedPath()) {
      if (node instanceof Element && node.localName === 'a' && node.hasAttribute('href')) return node;
    }
    return null;
  }

  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const link = linkOf(event);
    if (!link) return;
    const target = typeof link.target === 'string' ? link.target : link.getAttribute('target');
    if (target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    const href = typeof link.href === 'string' ? link.href : link.href && link.href.animVal;
    let url;
    try {
      url = new URL(href, document.baseURI);
    } catch {
      return;
    }
    if (!OPENABLE.includes(url.protocol)) return;
    event.preventDefault();
    bridge.invoke('opener:open_url', { url: url.href }).catch((error) => console.error('[opener]', error));
  });
})();
)JS";

}  // namespace quorvel::host
