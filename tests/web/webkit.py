#!/usr/bin/python3
# Opens a page in WebKitGTK (Debian's gir1.2-webkit2-4.1), with nothing cached,
# at a phone's size, and prints the page's performance marks as JSON once
# the one named waits for is there (the browser tests run this under Xvfb):
#   webkit.py URL [MARK] [SECONDS-AFTER] [TIMEOUT] [SCRIPT]
# Before it prints, it waits SECONDS-AFTER more (so that what follows the
# mark is asked for too), then runs SCRIPT, the body of an async function,
# and prints what it returns as "value". It exits 1 on a timeout.
import json
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import GLib, Gtk, WebKit2  # noqa: E402

url = sys.argv[1]
mark = sys.argv[2] if len(sys.argv) > 2 else "twofold-first-frame"
after = float(sys.argv[3]) if len(sys.argv) > 3 else 0
timeout = float(sys.argv[4]) if len(sys.argv) > 4 else 60
script = sys.argv[5] if len(sys.argv) > 5 else None

data = WebKit2.WebsiteDataManager.new_ephemeral()
context = WebKit2.WebContext.new_with_website_data_manager(data)
context.set_cache_model(WebKit2.CacheModel.DOCUMENT_VIEWER)
view = WebKit2.WebView.new_with_context(context)
settings = view.get_settings()
settings.set_enable_write_console_messages_to_stdout(True)
# Sound as after a player's touch: the tests cannot give WebKit a real one.
settings.set_media_playback_requires_user_gesture(False)
window = Gtk.Window()
window.set_default_size(390, 844)
window.add(view)
window.show_all()

result = {"ok": False}
READ = ("JSON.stringify(Object.fromEntries(performance.getEntriesByType('mark').map((m) => [m.name, m.startTime])))")


def finish(ok):
    result["ok"] = ok
    Gtk.main_quit()
    return False


def read_marks(then):
    def done(v, res):
        try:
            value = v.evaluate_javascript_finish(res)
            then(json.loads(value.to_string()))
        except GLib.Error:
            then({})
    view.evaluate_javascript(READ, -1, None, None, None, done)


def run_script():
    if script is None:
        finish(True)
        return

    def done(v, res):
        try:
            result["value"] = json.loads(v.call_async_javascript_function_finish(res).to_json(0))
            finish(True)
        except GLib.Error as e:
            result["error"] = str(e)
            finish(False)
    view.call_async_javascript_function(script, -1, None, None, None, None, done)


def poll():
    def seen(marks):
        if mark in marks:
            result["marks"] = marks
            GLib.timeout_add(int(after * 1000), lambda: read_marks(lambda m: (result.update(marks=m), run_script())) and False)
        else:
            GLib.timeout_add(50, poll)
    read_marks(seen)
    return False


GLib.timeout_add(int(timeout * 1000), lambda: finish(False))
view.load_uri(url)
GLib.timeout_add(50, poll)
Gtk.main()
print(json.dumps(result), flush=True)
sys.exit(0 if result["ok"] else 1)
