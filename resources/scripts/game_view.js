// Shows the page's main movie alone, filling the view on black, and gives
// the page back as it was. The program speaks to the top document; a movie
// inside a frame is reached through each frame on the way, by messages.
(function () {
  "use strict";
  if (window.__orvanzevGameView) return;
  var tag = "orvanzev-game-view";
  var framesWithMovies = [];
  var shown = null;

  function area(element) {
    var box = element.getBoundingClientRect();
    return box.width * box.height;
  }
  function frameOf(source) {
    var frames = document.querySelectorAll("iframe, frame");
    for (var i = 0; i < frames.length; i++)
      if (frames[i].contentWindow === source) return frames[i];
    return null;
  }
  // The largest movie the player has loaded, or the largest frame that
  // holds one.
  function mainMovie() {
    var best = null, bestArea = -1;
    var consider = function (element) {
      var a = area(element);
      if (a > bestArea) { best = element; bestArea = a; }
    };
    document.querySelectorAll("ruffle-embed, ruffle-object, ruffle-player").forEach(function (player) {
      if (player.readyState === 2) consider(player);
    });
    framesWithMovies.forEach(function (source) {
      var frame = frameOf(source);
      if (frame) consider(frame);
    });
    return best;
  }

  // The program hears of a movie that loads after its page has, here or
  // in a frame.
  function tellProgram() { console.debug(tag + ":movie"); }
  function tellParent() {
    if (window.parent !== window) window.parent.postMessage({ [tag]: "movie" }, "*");
    else tellProgram();
  }
  document.addEventListener("loadedmetadata", tellParent, true);

  // Inline and important: above anything the page's style sheets say.
  function restyle(element, properties) {
    shown.styles.push([element, element.getAttribute("style")]);
    Object.keys(properties).forEach(function (name) { element.style.setProperty(name, properties[name], "important"); });
  }
  // The movie as large as the view lets it be at its own shape, in the
  // middle; a frame the whole view.
  function fill(element) {
    var width = 0, height = 0;
    try { width = element.metadata.width; height = element.metadata.height; } catch (e) {}
    if (!(width > 0 && height > 0)) {
      var box = element.getBoundingClientRect();
      width = box.width; height = box.height;
    }
    var ratio = !element.contentWindow && width > 0 && height > 0 ? width / height : 0;
    return {
      position: "fixed", left: "0", top: "0", right: "0", bottom: "0", margin: "auto",
      width: ratio ? "min(100vw, calc(100vh * " + ratio + "))" : "100vw",
      height: ratio ? "min(100vh, calc(100vw / " + ratio + "))" : "100vh",
      "min-width": "0", "min-height": "0", "max-width": "none", "max-height": "none", padding: "0",
      border: "0", "box-sizing": "border-box", "z-index": "2147483647", display: "block", visibility: "visible",
      background: "#000", transform: "none", opacity: "1", filter: "none", "clip-path": "none"
    };
  }
  // What would make an element on the way the frame of a fixed element,
  // or keep it under the page.
  var free = {
    transform: "none", filter: "none", perspective: "none", contain: "none", "will-change": "auto",
    "backdrop-filter": "none", "clip-path": "none", mask: "none", opacity: "1", "mix-blend-mode": "normal",
    isolation: "auto", "z-index": "auto", visibility: "visible"
  };
  var hideRest = "html[data-" + tag + "] body *:not([data-" + tag + "]) { visibility: hidden !important; }";

  function show() {
    if (shown) return true;
    var movie = mainMovie();
    if (!movie) return false;
    var root = document.scrollingElement || document.documentElement;
    shown = { movie: movie, styles: [], scroll: [root.scrollLeft, root.scrollTop], sheet: document.createElement("style") };
    shown.sheet.textContent = hideRest;
    (document.head || document.documentElement).appendChild(shown.sheet);
    for (var e = movie.parentElement; e && e !== document.documentElement; e = e.parentElement) restyle(e, free);
    restyle(document.documentElement, { overflow: "hidden", background: "#000" });
    if (document.body) restyle(document.body, { overflow: "hidden", background: "#000" });
    restyle(movie, fill(movie));
    document.documentElement.setAttribute("data-" + tag, "");
    movie.setAttribute("data-" + tag, "");
    if (movie.contentWindow) movie.contentWindow.postMessage({ [tag]: "show" }, "*");
    movie.focus();
    return true;
  }
  function hide() {
    if (!shown) return;
    var was = shown;
    shown = null;
    if (was.movie.contentWindow) was.movie.contentWindow.postMessage({ [tag]: "hide" }, "*");
    was.movie.removeAttribute("data-" + tag);
    document.documentElement.removeAttribute("data-" + tag);
    was.styles.reverse().forEach(function (kept) {
      if (kept[1] === null) kept[0].removeAttribute("style");
      else kept[0].setAttribute("style", kept[1]);
    });
    was.sheet.remove();
    var root = document.scrollingElement || document.documentElement;
    root.scrollLeft = was.scroll[0];
    root.scrollTop = was.scroll[1];
  }

  window.addEventListener("message", function (event) {
    var word = event.data && typeof event.data === "object" ? event.data[tag] : undefined;
    if (word === "movie" && frameOf(event.source)) {
      if (framesWithMovies.indexOf(event.source) >= 0) return;
      framesWithMovies.push(event.source);
      tellParent();
    } else if (event.source === window.parent && window.parent !== window) {
      if (word === "show") show();
      else if (word === "hide") hide();
    }
  });

  Object.defineProperty(window, "__orvanzevGameView", {
    value: Object.freeze({
      show: show,
      hide: hide,
      // Whether the shown movie is still in its page.
      showing: function () { return !!shown && shown.movie.isConnected; },
      plays: function () { return mainMovie() !== null; },
      // Where the movie is in the view: [left, top, width, height].
      box: function () {
        var movie = shown ? shown.movie : mainMovie();
        if (!movie) return null;
        var r = movie.getBoundingClientRect();
        return [r.left, r.top, r.width, r.height];
      }
    })
  });
})();
