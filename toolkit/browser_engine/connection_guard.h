// The script that takes from every window of a page the constructors that reach a host and port
// past every request the engine lets the program see: WebRTC's peer connection (STUN, TURN,
// connectivity checks) and WebTransport. WebTransport is switched off in the engine itself and
// WebRTC sends no UDP there (see SetEngineSwitches); this script takes WebTransport too, in case.
// WebRTC's TCP (TURN over TCP, connectivity checks over TCP) has no switch: it finds its way
// through the proxy settings that every page load uses, so refusing it there would refuse the
// web as well. Only this script keeps a page from it.
//
// It has to run in the page's own script world, the only one whose constructors the page's
// scripts use. So it takes everything it calls before any script of the page runs and later
// calls nothing the page could have replaced (an array or WeakSet method, Reflect, Object,
// Function's call and apply, a DOM method or getter); the objects it hands to built-ins have no
// prototype, so that nothing a page adds to Object.prototype is read from them.
//
// The engine runs it at the start of every document, before the document's own scripts; each
// document comes with constructors of its own. A window that a script makes (a frame, a new
// window) first shows an empty document that the engine does not run it in, and that the maker
// can reach at once: the maker's guard takes that window's constructors before the maker's
// script can reach it.
#pragma once

namespace tk {

inline constexpr char kConnectionGuardScript[] = R"js(
(function () {
  'use strict';
  var apply = Reflect.apply;
  var ownProperty = Object.getOwnPropertyDescriptor;
  var defineProperty = Object.defineProperty;
  var weakHas = WeakSet.prototype.has;
  var weakAdd = WeakSet.prototype.add;
  var listen = EventTarget.prototype.addEventListener;
  var Observer = MutationObserver;
  var observe = MutationObserver.prototype.observe;
  var windowDocument = ownProperty(window, 'document').get;
  var windowLength = ownProperty(window, 'length').get;
  var documentView = ownProperty(Document.prototype, 'defaultView').get;

  var removed = ['RTCPeerConnection', 'webkitRTCPeerConnection', 'RTCIceTransport', 'WebTransport'];
  var owners = ['HTMLIFrameElement', 'HTMLFrameElement', 'HTMLObjectElement', 'HTMLEmbedElement'];
  // By document: a frame shows a fresh window object with each document.
  var guarded = new WeakSet();

  // The window of a window or a document; null for anything else, and for a window of
  // another origin, which this page cannot reach into.
  function windowOf(thing) {
    if (!thing || (typeof thing !== 'object' && typeof thing !== 'function')) return null;
    try { apply(windowDocument, thing, []); return thing; } catch (e) {}
    try { return apply(documentView, thing, []); } catch (e) {}
    return null;
  }

  function guard(w) {
    var doc;
    try { doc = apply(windowDocument, w, []); } catch (e) { return; }
    if (!doc || apply(weakHas, guarded, [doc])) return;
    apply(weakAdd, guarded, [doc]);
    for (var i = 0; i < removed.length; ++i) {
      try { delete w[removed[i]]; } catch (e) {}
    }
    var guardFrames = function () { guardFramesOf(w); };
    try {
      // Frames a script inserts, at once; a load event, which a frame's first, empty document
      // sends as it is inserted (before the insertion is reported), goes no further up than the
      // document.
      apply(listen, w, ['DOMNodeInserted', guardFrames, true]);
      apply(listen, doc, ['load', guardFrames, true]);
      // Frames the parser inserts, before the next script.
      apply(observe, new Observer(guardFrames), [doc, {__proto__: null, childList: true, subtree: true}]);
    } catch (e) {}
    try { guardReaches(w); } catch (e) {}
  }

  // Every frame of a window, at any depth (frames in shadow trees are reached through their
  // element or by name only).
  function guardFramesOf(w) {
    var count;
    try { count = apply(windowLength, w, []); } catch (e) { return; }
    for (var i = 0; i < count; ++i) {
      var frame;
      try { frame = w[i]; } catch (e) { continue; }
      guard(frame);
      guardFramesOf(frame);
    }
  }

  function guardWindowOf(thing) {
    var w = windowOf(thing);
    if (!w) return;
    guard(w);
    guardFramesOf(w);
  }

  function replaceMethod(holder, name, after) {
    var property = holder && ownProperty(holder, name);
    if (!property || typeof property.value !== 'function') return;
    var original = property.value;
    defineProperty(holder, name, {
      __proto__: null,
      value: function () {
        var result;
        try {
          result = apply(original, this, arguments);
        } finally {
          try { after(this, result); } catch (e) {}
        }
        return result;
      },
      writable: property.writable,
      enumerable: property.enumerable,
      configurable: property.configurable
    });
  }

  function replaceGetter(holder, name, after) {
    var property = holder && ownProperty(holder, name);
    if (!property || typeof property.get !== 'function') return;
    var get = property.get;
    defineProperty(holder, name, {
      __proto__: null,
      get: function () {
        var got = apply(get, this, []);
        try { after(this, got); } catch (e) {}
        return got;
      },
      set: property.set,
      enumerable: property.enumerable,
      configurable: property.configurable
    });
  }

  function prototypeOf(w, type) {
    var constructor = w[type];
    return constructor && constructor.prototype;
  }

  // The ways a script reaches a window before any event could report it: what a writer has
  // the parser insert, a window that open() opens or finds by name (document.open() with
  // three arguments is window.open()), and a frame reached through its element.
  function guardReaches(w) {
    var documents = prototypeOf(w, 'Document');
    var afterWrite = function (self) { guardWindowOf(self); };
    replaceMethod(documents, 'write', afterWrite);
    replaceMethod(documents, 'writeln', afterWrite);
    replaceMethod(documents, 'open', function (self, opened) { guardWindowOf(opened); guardWindowOf(self); });
    replaceMethod(w, 'open', function (self, opened) { guardWindowOf(opened); });
    var afterReach = function (self, reached) { guardWindowOf(reached); };
    for (var i = 0; i < owners.length; ++i) {
      var owner = prototypeOf(w, owners[i]);
      replaceGetter(owner, 'contentWindow', afterReach);
      replaceGetter(owner, 'contentDocument', afterReach);
      replaceMethod(owner, 'getSVGDocument', afterReach);
    }
  }

  guard(window);
  guardFramesOf(window);
})();
)js";

// An object or embed element makes its frame as the page is laid out, which a script can ask
// for at any time and which no event reports, so the guard above could not reach that frame
// first. A document not loaded from the web therefore shows no object or embed: a policy the
// document cannot lift says so from its start, before its own markup is read (frames that a
// document makes inherit it). The policy goes in through a head of its own, taken out again at
// once, so the document's markup stays as its file has it.
inline constexpr char kObjectPolicyScript[] = R"js(
(function () {
  if (/^https?:/.test(self.origin)) return;
  var xhtml = 'http://www.w3.org/1999/xhtml';
  function addPolicy() {
    var root = document.documentElement;
    if (!root) return false;
    var head = document.createElementNS(xhtml, 'head');
    var policy = document.createElementNS(xhtml, 'meta');
    policy.setAttribute('http-equiv', 'Content-Security-Policy');
    policy.setAttribute('content', "object-src 'none'");
    head.appendChild(policy);
    root.appendChild(head);
    root.removeChild(head);
    return true;
  }
  // The document may have no root element yet: then as soon as the parser has made it, which
  // is before any script or layout of the document.
  if (addPolicy()) return;
  var waiting = new MutationObserver(function () {
    if (addPolicy()) waiting.disconnect();
  });
  waiting.observe(document, {childList: true});
})();
)js";

}  // namespace tk
