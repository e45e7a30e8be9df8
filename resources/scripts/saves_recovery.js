// Undoes a replacement of a game's saved data that did not finish: the
// program ended, or its page went, while the new data was being written.
// The replacement first sets the old data aside under one key and removes
// that key as its last write; the storage writes changes to disk in order,
// so a set-aside copy found here means the new data is not whole. It stays
// until the old data is all back, so this may itself be interrupted and run
// again.
(function (storage) {
  var asideKey = "orvanzev:saves-before";
  var aside = storage.getItem(asideKey);
  if (aside === null) return;
  var old = null;
  try { old = JSON.parse(aside); } catch (e) {}
  if (old && typeof old === "object") {
    var keys = [];
    for (var i = 0; i < storage.length; i++) keys.push(storage.key(i));
    keys.forEach(function (key) { if (key !== asideKey) storage.removeItem(key); });
    Object.keys(old).forEach(function (key) { storage.setItem(key, String(old[key])); });
  }
  storage.removeItem(asideKey);
})
