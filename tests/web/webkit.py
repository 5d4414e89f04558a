#!/usr/bin/python3
# Opens a page in WebKitGTK (Debian's gir1.2-webkit2-4.1), with nothing cached,
# at a phone's size, and prints the page's performance marks as JSON once
# the one named waits for is there (the browser tests run this under Xvfb):
#   webkit.py URL [MARK] [SECONDS-AFTER] [TIMEOUT] [SCRIPT]
# Before it prints, it waits SECONDS-AFTER more (so that what follows the
# mark is asked for too), then runs SCRIPT, the body of an async function,
# and prints what it returns as "value". It exits 1 on a timeout.
#
#   webkit.py --tabs
# Tabs of one browser instead: every tab's view shares one website data
# manager, so they share IndexedDB, Web Locks and BroadcastChannel, and only
# the tab in front is shown, as in a browser's tab strip. Takes one JSON
# command a line on stdin ({"id", "op": open|eval|front|close|loads, "tab", "url",
# "script"}; open answers once the page has loaded; loads gives the navigations
# started and finished) and answers each on stdout as a line "@twofold {id, ok, value,
# error}"; the pages' errors come between, as lines "@error TEXT".
import json
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import GLib, Gtk, WebKit2  # noqa: E402

data = WebKit2.WebsiteDataManager.new_ephemeral()
context = WebKit2.WebContext.new_with_website_data_manager(data)
context.set_cache_model(WebKit2.CacheModel.DOCUMENT_VIEWER)


def new_view(content=None):
    view = WebKit2.WebView(web_context=context, user_content_manager=content) if content else WebKit2.WebView.new_with_context(context)
    settings = view.get_settings()
    settings.set_enable_write_console_messages_to_stdout(True)
    # Sound as after a player's touch: the tests cannot give WebKit a real one.
    settings.set_media_playback_requires_user_gesture(False)
    return view


window = Gtk.Window()
window.set_default_size(390, 844)


def answer(msg, ok, **rest):
    print("@twofold " + json.dumps({"id": msg.get("id"), "ok": ok, **rest}), flush=True)


def serve_tabs():
    tabs = Gtk.Notebook()
    window.add(tabs)
    window.show_all()
    views = {}
    # The pages' errors (console.error, uncaught exceptions and rejections),
    # each a line "@error TEXT".
    content = WebKit2.UserContentManager()
    content.register_script_message_handler("twofoldError")
    content.connect("script-message-received::twofoldError",
                    lambda m, result: print("@error " + result.get_js_value().to_string().replace("\n", " "), flush=True))
    content.add_script(WebKit2.UserScript.new(
        """(() => {
          const tell = (text) => window.webkit.messageHandlers.twofoldError.postMessage(location.pathname + ': ' + text);
          const error = console.error.bind(console);
          console.error = (...a) => { tell(a.join(' ')); error(...a); };
          window.addEventListener('error', (e) => tell(String(e.error || e.message)));
          window.addEventListener('unhandledrejection', (e) => tell('unhandled: ' + e.reason));
        })();""",
        WebKit2.UserContentInjectedFrames.ALL_FRAMES, WebKit2.UserScriptInjectionTime.START, None, None))

    def count_load(view, event):
        if event == WebKit2.LoadEvent.STARTED:
            view.loads[0] += 1
        elif event == WebKit2.LoadEvent.FINISHED:
            view.loads[1] += 1

    def command(msg):
        op = msg.get("op")
        view = views.get(msg.get("tab"))
        if op == "open":
            view = new_view(content)
            tab = str(len(views))
            views[tab] = view
            view.loads = [0, 0]  # navigations started, finished
            view.connect("load-changed", lambda v, event: count_load(v, event))
            view.show()
            tabs.set_current_page(tabs.append_page(view, Gtk.Label(label=tab)))
            view.grab_focus()

            # Answered once the page has loaded, as a browser's page.goto().
            def loaded(v, event):
                if event == WebKit2.LoadEvent.FINISHED:
                    v.disconnect(handler)
                    answer(msg, True, value=tab)
            handler = view.connect("load-changed", loaded)
            view.load_uri(msg["url"])
        elif view is None:
            answer(msg, False, error="no tab " + str(msg.get("tab")))
        elif op == "loads":
            answer(msg, True, value=view.loads)
        elif op == "front":
            tabs.set_current_page(tabs.page_num(view))
            view.grab_focus()
            answer(msg, True)
        elif op == "close":
            del views[msg["tab"]]
            tabs.remove_page(tabs.page_num(view))
            view.destroy()
            answer(msg, True)
        elif op == "eval":
            def done(v, res):
                try:
                    answer(msg, True, value=json.loads(v.call_async_javascript_function_finish(res).to_json(0) or "null"))
                except GLib.Error as e:
                    answer(msg, False, error=str(e))
            view.call_async_javascript_function(msg["script"], -1, None, None, None, None, done)
        else:
            answer(msg, False, error="no command " + str(op))

    def read(source, condition):
        line = sys.stdin.readline()
        if not line:
            Gtk.main_quit()
            return False
        if line.strip():
            command(json.loads(line))
        return True

    GLib.io_add_watch(sys.stdin, GLib.PRIORITY_DEFAULT, GLib.IO_IN | GLib.IO_HUP, read)
    Gtk.main()
    sys.exit(0)


if sys.argv[1:] == ["--tabs"]:
    serve_tabs()

url = sys.argv[1]
mark = sys.argv[2] if len(sys.argv) > 2 else "twofold-first-frame"
after = float(sys.argv[3]) if len(sys.argv) > 3 else 0
timeout = float(sys.argv[4]) if len(sys.argv) > 4 else 60
script = sys.argv[5] if len(sys.argv) > 5 else None

view = new_view()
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
