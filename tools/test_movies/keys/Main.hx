// Tells its page the code of every key it gets, through the page's title:
// "key:<code>". A game that takes the keyboard without a click shows it.
// A page with a function orvanzevKey hears of every press and release too:
// orvanzevKey("down" or "up", code).
import flash.events.KeyboardEvent;
import flash.external.ExternalInterface;

class Main {
	static function main() {
		var g = flash.Lib.current.graphics;
		g.beginFill(0xe67e22);
		g.drawRect(140, 80, 200, 200);
		g.endFill();
		var tell = "function (t, c) { if (window.orvanzevKey) window.orvanzevKey(t, c); }";
		flash.Lib.current.stage.addEventListener(KeyboardEvent.KEY_DOWN, function(e:KeyboardEvent) {
			ExternalInterface.call("function (c) { document.title = 'key:' + c; }", e.keyCode);
			ExternalInterface.call(tell, "down", e.keyCode);
		});
		flash.Lib.current.stage.addEventListener(KeyboardEvent.KEY_UP, function(e:KeyboardEvent) {
			ExternalInterface.call(tell, "up", e.keyCode);
		});
	}
}
