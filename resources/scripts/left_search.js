// The left view's search: the field "搜索游戏" filters 我的收藏 and 本地游戏
// as one types. Every word typed has to be found in an entry's name (case
// and full-width forms aside), in its pinyin or in the pinyin's initials;
// the program gives the pinyin. Runs in a world of its own.
(function (token) {
  "use strict";
  if (window.__orvanzevLeftSearch) return;
  window.__orvanzevLeftSearch = true;
  var LISTS = ["gamefavorites", "gamelocal"];
  // A name to [its pinyin, the initials, the name folded].
  var known = new Map();
  // Each entry drawn to its name's keys.
  var keysOf = new WeakMap();
  var fold = function (text) { return String(text).normalize("NFKC").toLowerCase(); };
  var nameOf = function (entry) { return entry.dataset.name != null ? entry.dataset.name : entry.textContent; };

  var learn = function (entries) {
    var missing = [], asked = new Set();
    entries.forEach(function (entry) {
      var name = nameOf(entry);
      if (!known.has(name) && !asked.has(name)) {
        asked.add(name);
        missing.push(name);
      }
    });
    if (!missing.length) {
      entries.forEach(function (entry) { keysOf.set(entry, known.get(nameOf(entry))); });
      return;
    }
    var keys = [];
    try {
      keys = JSON.parse(prompt(token + "\nrequest\n" + JSON.stringify({ what: "searchKeys", names: missing })));
    } catch (e) {
      // without the program's answer a name is found by itself only
    }
    missing.forEach(function (name, i) {
      var k = Array.isArray(keys) && Array.isArray(keys[i]) ? keys[i] : [];
      known.set(name, [String(k[0] || ""), String(k[1] || ""), fold(name)]);
    });
    entries.forEach(function (entry) { keysOf.set(entry, known.get(nameOf(entry))); });
  };

  var matches = function (entry, words) {
    var k = keysOf.get(entry);
    if (!k) return false;
    return words.every(function (w) { return k[2].includes(w) || k[0].includes(w) || k[1].includes(w); });
  };

  var apply = function () {
    var field = document.getElementById("search");
    var words = field ? fold(field.value).split(/\s+/).filter(Boolean) : [];
    LISTS.forEach(function (id) {
      var list = document.getElementById(id);
      if (!list) return;
      var shown = 0;
      for (var entry = list.firstElementChild; entry; entry = entry.nextElementSibling) {
        var show = !words.length || matches(entry, words);
        if (entry.hidden === show) entry.hidden = !show;
        if (show) shown++;
      }
      var note = document.querySelector('.nomatch[data-list="' + id + '"]');
      if (note) note.hidden = !(words.length && list.firstElementChild && !shown);
    });
  };

  var start = function () {
    var field = document.getElementById("search");
    if (!field) return;
    var redrawn = function () {
      var entries = [];
      LISTS.forEach(function (id) {
        var list = document.getElementById(id);
        if (list) entries.push.apply(entries, list.children);
      });
      learn(entries);
      apply();
    };
    var observer = new MutationObserver(redrawn);
    LISTS.forEach(function (id) {
      var list = document.getElementById(id);
      if (list) observer.observe(list, { childList: true });
    });
    field.addEventListener("input", apply);
    field.addEventListener("keydown", function (event) {
      if (event.key === "Escape" && field.value) {
        field.value = "";
        apply();
      }
    });
    redrawn();
  };
  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", start);
  else start();
})("%TOKEN%");
