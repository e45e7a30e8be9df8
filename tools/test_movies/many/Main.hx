// A game of many small files: it loads numbered/0.txt to numbered/199.txt
// beside its page (each holds its own number) and reports in the page's
// data-report attribute "many=<files read> sum=<their numbers added>".
// A click makes its page try every way out to the web it has (an image, a
// beacon, a request, a socket, a frame, a form, a window and a navigation),
// each to "leak/<way>" beside the movie, and then sets data-tried.

import flash.events.Event;
import flash.events.IOErrorEvent;
import flash.events.MouseEvent;
import flash.events.SecurityErrorEvent;
import flash.external.ExternalInterface;
import flash.net.URLLoader;
import flash.net.URLRequest;

class Main {
	static inline var FILES = 200;
	static var read = 0;
	static var ended = 0;
	static var sum = 0;

	static function main() {
		var g = flash.Lib.current.graphics;
		g.beginFill(0x16a085);
		g.drawRect(0, 0, 480, 360);
		g.endFill();
		for (i in 0...FILES) {
			var loader = new URLLoader();
			loader.addEventListener(Event.COMPLETE, function(_) {
				var n = Std.parseInt(StringTools.trim(Std.string(loader.data)));
				if (n == i) {
					read++;
					sum += n;
				}
				end();
			});
			loader.addEventListener(IOErrorEvent.IO_ERROR, function(_) { end(); });
			loader.addEventListener(SecurityErrorEvent.SECURITY_ERROR, function(_) { end(); });
			loader.load(new URLRequest("numbered/" + i + ".txt"));
		}
		var tried = false;
		flash.Lib.current.stage.addEventListener(MouseEvent.MOUSE_DOWN, function(_) {
			if (tried)
				return;
			tried = true;
			var url = flash.Lib.current.loaderInfo.url;
			ExternalInterface.call(
				"function (base) {"
				+ "var ways = [];"
				+ "function tryTo(way, f) { try { f(base + 'leak/' + way); ways.push(way); } catch (e) {} }"
				+ "tryTo('image', function (u) { new Image().src = u; });"
				+ "tryTo('beacon', function (u) { navigator.sendBeacon(u, 'x'); });"
				+ "tryTo('xhr', function (u) { var x = new XMLHttpRequest(); x.open('GET', u); x.send(); });"
				+ "tryTo('socket', function (u) { new WebSocket(u.replace(/^http/, 'ws')); });"
				+ "tryTo('frame', function (u) { var f = document.createElement('iframe'); f.src = u; document.body.appendChild(f); });"
				+ "tryTo('form', function (u) { var f = document.createElement('form'); f.method = 'POST'; f.action = u; f.target = '_blank'; document.body.appendChild(f); f.submit(); });"
				+ "tryTo('window', function (u) { window.open(u); });"
				+ "document.documentElement.setAttribute('data-tried', ways.join(' '));"
				+ "setTimeout(function () { location.href = base + 'leak/navigation'; }, 0);"
				+ "}",
				url.substr(0, url.lastIndexOf("/") + 1));
		});
	}

	static function end() {
		ended++;
		if (ended == FILES)
			ExternalInterface.call("function (t) { document.documentElement.setAttribute(\"data-report\", t); }",
				"many=" + read + " sum=" + sum);
	}
}
