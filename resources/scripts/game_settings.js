// What the player chose for the game of this tab: keys the movie sees as
// other keys, the player's quality and scale, and its sound. The program
// writes them in here; it hands changes to the top document, which passes
// them on to its frames.
(function () {
  "use strict";
  if (window.__orvanzevGameSettings) return;
  var tag = "orvanzev-game-settings";
  var settings = %SETTINGS%;

  // For the players made from now on.
  function configure() {
    window.RufflePlayer = window.RufflePlayer || {};
    var config = window.RufflePlayer.config = window.RufflePlayer.config || {};
    if (settings.quality) config.quality = settings.quality;
    else if (config.quality === configured.quality) delete config.quality;
    if (settings.scale) { config.scale = settings.scale; config.forceScale = true; }
    else if (config.scale === configured.scale) { delete config.scale; delete config.forceScale; }
    configured = { quality: settings.quality, scale: settings.scale };
  }
  var configured = {};
  configure();

  function players() {
    return document.querySelectorAll("ruffle-embed, ruffle-object, ruffle-player");
  }
  function setVolume(player) {
    try { player.volume = settings.muted ? 0 : 1; } catch (e) {}
  }
  // A movie's player has its sound once the movie has loaded.
  document.addEventListener("loadedmetadata", function (event) {
    if (settings.muted) setVolume(event.target);
  }, true);

  // What a page's keyboard event says of a key, from the key's code.
  var named = {
    ArrowLeft: ["ArrowLeft", 37], ArrowUp: ["ArrowUp", 38], ArrowRight: ["ArrowRight", 39], ArrowDown: ["ArrowDown", 40],
    Space: [" ", 32], Enter: ["Enter", 13], Tab: ["Tab", 9], Escape: ["Escape", 27], Backspace: ["Backspace", 8],
    ShiftLeft: ["Shift", 16, 1], ShiftRight: ["Shift", 16, 2], ControlLeft: ["Control", 17, 1],
    ControlRight: ["Control", 17, 2], AltLeft: ["Alt", 18, 1], AltRight: ["Alt", 18, 2],
    Insert: ["Insert", 45], Delete: ["Delete", 46], Home: ["Home", 36], End: ["End", 35],
    PageUp: ["PageUp", 33], PageDown: ["PageDown", 34], Minus: ["-", 189], Equal: ["=", 187],
    BracketLeft: ["[", 219], BracketRight: ["]", 221], Semicolon: [";", 186], Quote: ["'", 222],
    Comma: [",", 188], Period: [".", 190], Slash: ["/", 191], Backslash: ["\\", 220], Backquote: ["`", 192]
  };
  function describe(code, shift) {
    var m;
    if ((m = /^Key([A-Z])$/.exec(code))) return [shift ? m[1] : m[1].toLowerCase(), m[1].charCodeAt(0), 0];
    if ((m = /^Digit([0-9])$/.exec(code))) return [m[1], 48 + +m[1], 0];
    if ((m = /^Numpad([0-9])$/.exec(code))) return [m[1], 96 + +m[1], 3];
    if ((m = /^F([0-9]+)$/.exec(code))) return [code, 111 + +m[1], 0];
    var n = named[code];
    return n ? [n[0], n[1], n[2] || 0] : null;
  }
  function playerIn(path) {
    for (var i = 0; i < path.length; i++) {
      var name = path[i].localName;
      if (name === "ruffle-embed" || name === "ruffle-object" || name === "ruffle-player") return path[i];
    }
    return null;
  }
  // A key the movie has gets there as the key it is mapped to, on press,
  // repeat and release; a key switched off gets nowhere. Other elements of
  // the page get the keys as they are.
  function remap(event) {
    if (!event.isTrusted || !Object.prototype.hasOwnProperty.call(settings.keys || {}, event.code)) return;
    var path = event.composedPath();
    if (!playerIn(path)) return;
    event.stopImmediatePropagation();
    event.preventDefault();
    var to = settings.keys[event.code];
    var key = to && event.type !== "keypress" ? describe(to, event.shiftKey) : null;
    if (!key) return;
    var mapped = new KeyboardEvent(event.type, {
      key: key[0], code: to, location: key[2], repeat: event.repeat, bubbles: true, cancelable: true, composed: true,
      shiftKey: event.shiftKey, ctrlKey: event.ctrlKey, altKey: event.altKey, metaKey: event.metaKey
    });
    Object.defineProperty(mapped, "keyCode", { value: key[1] });
    Object.defineProperty(mapped, "which", { value: key[1] });
    path[0].dispatchEvent(mapped);
  }
  ["keydown", "keyup", "keypress"].forEach(function (type) { window.addEventListener(type, remap, true); });

  function apply(changed) {
    var wasMuted = settings.muted;
    settings = changed;
    configure();
    if (wasMuted || settings.muted) players().forEach(setVolume);
    var frames = document.querySelectorAll("iframe, frame");
    for (var i = 0; i < frames.length; i++) {
      try { frames[i].contentWindow.postMessage({ [tag]: changed }, "*"); } catch (e) {}
    }
  }
  window.addEventListener("message", function (event) {
    var changed = event.data && typeof event.data === "object" ? event.data[tag] : undefined;
    if (changed && typeof changed === "object" && event.source === window.parent && window.parent !== window) apply(changed);
  });
  Object.defineProperty(window, "__orvanzevGameSettings", { value: Object.freeze({ apply: apply }) });
})();
