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
  // This window's first, before anything else could fail.
  var removed = ['RTCPeerConnection', 'webkitRTCPeerConnection', 'RTCIceTransport', 'WebTransport'];
  function takeConstructors(w) {
    for (var i = 0; i < removed.length; ++i) {
      try { delete w[removed[i]]; } catch (e) {}
    }
  }
  takeConstructors(window);
  var apply = Reflect.apply;
  var ownProperty = Object.getOwnPropertyDescriptor;
  var defineProperty = Object.defineProperty;
  var toText = String;
  var textIndexOf = String.prototype.indexOf;
  var textSlice = String.prototype.slice;
  var weakHas = WeakSet.prototype.has;
  var weakAdd = WeakSet.prototype.add;
  var mapGet = WeakMap.prototype.get;
  var mapSet = WeakMap.prototype.set;
  var listen = EventTarget.prototype.addEventListener;
  var Observer = MutationObserver;
  var observe = MutationObserver.prototype.observe;
  function getterOf(holder, name) {
    var property = holder && ownProperty(holder, name);
    return property && property.get;
  }
  var windowDocument = getterOf(window, 'document');
  var windowLength = getterOf(window, 'length');
  var documentView = getterOf(Document.prototype, 'defaultView');
  var createComment = Document.prototype.createComment;
  var nodeKind = getterOf(Node.prototype, 'nodeType');
  var nodeDocument = getterOf(Node.prototype, 'ownerDocument');
  var nodeParent = getterOf(Node.prototype, 'parentNode');
  var replaceChild = Node.prototype.replaceChild;
  var elementMatches = Element.prototype.matches;
  var elementFind = Element.prototype.querySelector;
  var elementFindAll = Element.prototype.querySelectorAll;
  var fragmentFind = DocumentFragment.prototype.querySelector;
  var fragmentFindAll = DocumentFragment.prototype.querySelectorAll;
  var listLength = getterOf(NodeList.prototype, 'length');
  var listItem = NodeList.prototype.item;
  var rangeStart = getterOf(AbstractRange.prototype, 'startContainer');

  var owners = ['HTMLIFrameElement', 'HTMLFrameElement', 'HTMLObjectElement', 'HTMLEmbedElement'];
  var frameSelector = 'iframe, frame';
  // By document: a frame shows a fresh window object with each document.
  var guarded = new WeakSet();
  // What guards the frames of each window, the same each time it is asked for.
  var frameGuards = new WeakMap();

  // The window of a window, a document, a node or a range; null for anything else, and for a
  // window of another origin, which this page cannot reach into.
  function windowOf(thing) {
    if (!thing || (typeof thing !== 'object' && typeof thing !== 'function')) return null;
    try { apply(windowDocument, thing, []); return thing; } catch (e) {}
    try { return apply(documentView, thing, []); } catch (e) {}
    try { return apply(documentView, apply(nodeDocument, thing, []), []); } catch (e) {}
    try { return windowOf(apply(rangeStart, thing, [])); } catch (e) {}
    return null;
  }

  function guard(w) {
    var doc;
    try { doc = apply(windowDocument, w, []); } catch (e) { return; }
    if (!doc || apply(weakHas, guarded, [doc])) return;
    apply(weakAdd, guarded, [doc]);
    takeConstructors(w);
    watch(w, doc);
    try {
      // Frames the parser inserts, before the next script.
      apply(observe, new Observer(frameGuard(w)), [doc, {__proto__: null, childList: true, subtree: true}]);
    } catch (e) {}
    try { guardReaches(w); } catch (e) {}
  }

  function frameGuard(w) {
    var guardFrames = apply(mapGet, frameGuards, [w]);
    if (!guardFrames) {
      guardFrames = function () { guardFramesOf(w); };
      apply(mapSet, frameGuards, [w, guardFrames]);
    }
    return guardFrames;
  }

  // Frames a script inserts, as soon as the insertion is reported; a load event, which a
  // frame's first, empty document sends as it is inserted (before that), goes no further up
  // than the document. Opening a document (document.open(), or a write after it has loaded)
  // takes every listener off it and its window: they are put back after each (the same
  // listener is never added twice).
  function watch(w, doc) {
    var guardFrames = frameGuard(w);
    try {
      apply(listen, w, ['DOMNodeInserted', guardFrames, true]);
      apply(listen, doc, ['load', guardFrames, true]);
    } catch (e) {}
  }

  function watchAgain(doc) {
    var w = windowOf(doc);
    if (w) watch(w, doc);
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

  // Calls original with self and args, then after(self, result), whatever happens.
  function callThen(after) {
    return function (original, self, args) {
      var result;
      try {
        result = apply(original, self, args);
      } finally {
        try { after(self, result); } catch (e) {}
      }
      return result;
    };
  }

  // Markup that a script writes runs its own scripts (and makes its custom elements) as the
  // parser reads it, before the writer goes on: it is written up to each tag at a time, with
  // the frames guarded in between. A write to a document no longer being read opens it first,
  // which takes the listeners off: the empty write puts that first.
  function writeInPieces(write, self, args, ending) {
    var text = '';
    for (var i = 0; i < args.length; ++i) text += toText(args[i]);
    text += ending;
    apply(write, self, ['']);
    watchAgain(self);
    for (var from = 0; from < text.length;) {
      var next = apply(textIndexOf, text, ['<', from + 1]);
      if (next < 0) next = text.length;
      try {
        apply(write, self, [apply(textSlice, text, [from, next])]);
      } finally {
        watchAgain(self);
        guardWindowOf(self);
      }
      from = next;
    }
  }

  function has(node, kind, selector) {
    try {
      return (kind === 1 && apply(elementMatches, node, [selector])) ||
             !!apply(kind === 1 ? elementFind : fragmentFind, node, [selector]);
    } catch (e) {
      return false;
    }
  }

  // A script that an insertion connects runs before the insertion is reported, and could reach
  // a frame that the same insertion makes: such scripts wait (each behind a placeholder) until
  // the insertion is done and its frames guarded.
  function insertHoldingScripts(insert, self, args) {
    var frames = false, scripts = false, i;
    for (i = 0; i < args.length; ++i) {
      var kind = 0;
      try { kind = apply(nodeKind, args[i], []); } catch (e) {}
      if (kind !== 1 && kind !== 11) continue;
      frames = frames || has(args[i], kind, frameSelector);
      scripts = scripts || has(args[i], kind, 'script');
    }
    if (!frames || !scripts) return apply(insert, self, args);
    var nodes = {__proto__: null, length: args.length};
    var held = {__proto__: null, length: 0};
    var marks = {__proto__: null, length: 0};
    var hold = function (script) {
      var mark = apply(createComment, apply(nodeDocument, script, []), ['']);
      var n = marks.length;
      held[n] = script;
      marks[n] = mark;
      held.length = marks.length = n + 1;
      return mark;
    };
    for (i = 0; i < args.length; ++i) {
      var node = args[i];
      var nodeKindHere = 0;
      try { nodeKindHere = apply(nodeKind, node, []); } catch (e) {}
      nodes[i] = node;
      if (nodeKindHere === 1 && apply(elementMatches, node, ['script'])) {
        nodes[i] = hold(node);
      } else if (nodeKindHere === 1 || nodeKindHere === 11) {
        var inside = apply(nodeKindHere === 1 ? elementFindAll : fragmentFindAll, node, ['script']);
        var count = apply(listLength, inside, []);
        for (var j = 0; j < count; ++j) {
          var script = apply(listItem, inside, [j]);
          var mark = hold(script);
          apply(replaceChild, apply(nodeParent, script, []), [mark, script]);
        }
      }
    }
    try {
      return apply(insert, self, nodes);
    } finally {
      guardWindowOf(self);
      for (i = 0; i < marks.length; ++i) {
        var parent = apply(nodeParent, marks[i], []);
        if (parent) apply(replaceChild, parent, [held[i], marks[i]]);
      }
    }
  }

  function replaceMethod(holder, name, call) {
    var property = holder && ownProperty(holder, name);
    if (!property || typeof property.value !== 'function') return;
    var original = property.value;
    defineProperty(holder, name, {
      __proto__: null,
      value: function () { return call(original, this, arguments); },
      writable: property.writable,
      enumerable: property.enumerable,
      configurable: property.configurable
    });
  }

  function replaceAccessor(holder, name, callGet, callSet) {
    var property = holder && ownProperty(holder, name);
    if (!property || typeof property.get !== 'function') return;
    var get = property.get, set = property.set;
    defineProperty(holder, name, {
      __proto__: null,
      get: callGet ? function () { return callGet(get, this, []); } : get,
      set: set && callSet ? function (value) { callSet(set, this, [value]); } : set,
      enumerable: property.enumerable,
      configurable: property.configurable
    });
  }

  function prototypeOf(w, type) {
    var constructor = w[type];
    return constructor && constructor.prototype;
  }

  // The ways a script of the window reaches a window before any event could report it: what a
  // writer has the parser insert, what an insertion runs as it connects, a window that open()
  // opens or finds by name (document.open() with three arguments is window.open()), and a
  // frame reached through its element.
  function guardReaches(w) {
    var documents = prototypeOf(w, 'Document');
    var write = documents && ownProperty(documents, 'write');
    if (write && typeof write.value === 'function') {
      replaceMethod(documents, 'write', function (original, self, args) { writeInPieces(write.value, self, args, ''); });
      replaceMethod(documents, 'writeln', function (original, self, args) { writeInPieces(write.value, self, args, '\n'); });
    }
    var afterOpen = function (self, opened) { guardWindowOf(opened); watchAgain(self); guardWindowOf(self); };
    replaceMethod(documents, 'open', callThen(afterOpen));
    replaceMethod(w, 'open', callThen(function (self, opened) { guardWindowOf(opened); }));
    var afterReach = callThen(function (self, reached) { guardWindowOf(reached); });
    var i;
    for (i = 0; i < owners.length; ++i) {
      var owner = prototypeOf(w, owners[i]);
      replaceAccessor(owner, 'contentWindow', afterReach, null);
      replaceAccessor(owner, 'contentDocument', afterReach, null);
      replaceMethod(owner, 'getSVGDocument', afterReach);
    }
    var insertions = [
      ['Node', 'appendChild'], ['Node', 'insertBefore'], ['Node', 'replaceChild'],
      ['Element', 'append'], ['Element', 'prepend'], ['Element', 'replaceChildren'],
      ['DocumentFragment', 'append'], ['DocumentFragment', 'prepend'], ['DocumentFragment', 'replaceChildren'],
      ['Document', 'append'], ['Document', 'prepend'], ['Document', 'replaceChildren'],
      ['Element', 'before'], ['Element', 'after'], ['Element', 'replaceWith'],
      ['CharacterData', 'before'], ['CharacterData', 'after'], ['CharacterData', 'replaceWith'],
      ['DocumentType', 'before'], ['DocumentType', 'after'], ['DocumentType', 'replaceWith'],
      ['Element', 'insertAdjacentElement'], ['Range', 'insertNode'],
      ['HTMLSelectElement', 'add'], ['HTMLOptionsCollection', 'add']];
    for (i = 0; i < insertions.length; ++i)
      replaceMethod(prototypeOf(w, insertions[i][0]), insertions[i][1], insertHoldingScripts);
    var setters = [['Document', 'body'], ['HTMLTableElement', 'caption'], ['HTMLTableElement', 'tHead'],
                   ['HTMLTableElement', 'tFoot']];
    for (i = 0; i < setters.length; ++i)
      replaceAccessor(prototypeOf(w, setters[i][0]), setters[i][1], null, insertHoldingScripts);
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
