"""What the hosted page meets inside the window's web view: WebKit's sandbox,
script dialogs, the shell's bridge and its refusals, the inspector, Tab,
downloads, authentication, the extra mouse buttons, a crashed web content
process, zoom, the file chooser, file drops, the microphone and sound. (A start
without network is in scenarios_network.py.)"""

from __future__ import annotations

import itertools
import time

from harness import (Request, Scenario, ScenarioFailed, Step, click, expect_report, expect_single_window, page,
                     press_key, settle)
from steps_webview import (choose_file_in_dialog, create_file, drag_file_onto_page, expect_no_file_containing,
                           expect_report_changes, expect_request_count, expect_running,
                           expect_reloads_waiting_at_least, expect_web_process_sandboxed, expect_window_count,
                           kill_web_process,
                           kill_web_process_after_each_load, microphone, mouse_button)

FULL_PAGE_LINK = ("position:fixed;left:0;top:0;width:800px;height:400px;display:block;"
                  "background:#cde;font:32px sans-serif")
LOWER_LINK = ("position:fixed;left:0;top:450px;width:800px;height:300px;display:block;"
              "background:#edc;font:32px sans-serif")

# The page's view of itself, reported whenever it changes: a zoom or a docked
# inspector would change it.
REPORTS_VIEW = """
let lastView = '';
function reportView() {
  const view = innerWidth + 'x' + innerHeight + ' scale ' + visualViewport.scale + ' dpr ' + devicePixelRatio;
  if (view !== lastView) { lastView = view; report('view', view); }
}
reportView();
addEventListener('resize', reportView);
visualViewport.addEventListener('resize', reportView);
setInterval(reportView, 200);
"""
UNZOOMED_VIEW = "1280x860 scale 1 dpr 1"

REFUSED = "is not allowed: web content in window `main` is granted no permission for it"


def tiny_pdf() -> bytes:
    """A valid one-page PDF, blank."""
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>",
               b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"]
    out, offsets = b"%PDF-1.4\n", []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n%s\nendobj\n" % (number, body)
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % offset for offset in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return out


# Long enough for the web content process to be ended while the first
# answer is still on its way.
PROCESS_ENDS_WHILE_HELD = 8.0


def first_answer_held(seconds: float, answer: dict):
    """A page whose first request is answered only after `seconds`, the
    others at once."""
    requests = itertools.count(1)

    def respond(request: Request) -> dict:
        if next(requests) == 1:
            time.sleep(seconds)
        return answer
    return respond


def served(content_type: str, body: bytes | str, attachment: str | None = None) -> dict:
    headers = [("Content-Type", content_type)]
    if attachment:
        headers.append(("Content-Disposition", f'attachment; filename="{attachment}"'))
    return {"status": 200, "headers": headers, "body": body}


def shortened(text: str) -> str:
    """A long report as the page shortens it: its beginning and its length."""
    return text if len(text) <= 200 else f"{text[:60]}... {len(text)}"


def history_of_two_pages(second_script: str) -> dict:
    """A first page whose link leads to a second one, which runs second_script."""
    return {
        "/": page(body=f"<a style='{FULL_PAGE_LINK}' href='/second'>on</a>", script="report('at', 'first');"),
        "/second": page(script="report('at', 'second');" + second_script),
    }


# The user follows the link, so the history holds both pages.
ON_SECOND_PAGE = [expect_report("at", "first"), click(400, 200), expect_report("at", "second")]


def expect_no_authorization_sent() -> Step:
    def action(s):
        sent = [r for r in s.current_run_requests() if "authorization" in r.headers]
        if sent:
            raise ScenarioFailed(f"{sent[0].describe()} carried an Authorization header, "
                                 "expected no credentials")
    return Step("no request carries credentials", action)


SCENARIOS = [
    Scenario(
        # A page that a flaw in WebKit lets run code still meets the sandbox's
        # walls, here and on every system the suite runs on.
        name="webview_content_process_in_sandbox",
        pages={"/": page(script="report('loaded', 'yes');")},
        steps=[
            expect_report("loaded", "yes"),
            expect_web_process_sandboxed(),
        ]),
    Scenario(
        name="webview_script_dialogs_answer_at_once",
        pages={"/": page(script="""
            const started = performance.now();
            alert('Shown to nobody');
            report('alert', performance.now() - started < 2000 ? 'returned' : 'waited');
            report('confirm', String(confirm('Sure?')));
            report('prompt', String(prompt('Your name?', 'a default')));
        """)},
        steps=[
            expect_report("alert", "returned"),
            expect_report("confirm", "false"),
            expect_report("prompt", "null"),
            expect_single_window(),
        ]),
    Scenario(
        name="webview_before_unload_lets_navigation_go_on",
        pages={
            "/": page(body=f"<a style='{FULL_PAGE_LINK}' href='/next'>leave</a>", script="""
                addEventListener('beforeunload', (e) => { e.preventDefault(); e.returnValue = 'stay?'; });
                report('at', 'first');
            """),
            "/next": page(script="report('at', 'next');"),
        },
        steps=[
            expect_report("at", "first"),
            click(400, 200),
            expect_report("at", "next"),
            expect_single_window(),
        ]),
    Scenario(
        name="webview_bridge_marker_in_main_frame_only",
        pages={
            "/": page(body="<iframe src='/frame'></iframe>", script="""
                const d = Object.getOwnPropertyDescriptor(window, '__TARNWICKET__');
                report('marker', `${window.__TARNWICKET__} writable ${d && d.writable}`);
                try { window.__TARNWICKET__ = false; } catch (e) {}
                report('marker after writing', String(window.__TARNWICKET__));
                const bridge = window.__TARNWICKET_BRIDGE__;
                report('labels', `${bridge.windowLabel}/${bridge.webviewLabel}`);
                addEventListener('message', (e) => {
                  if (e.data === 'frame reported') location.assign('/second');
                });
            """),
            "/frame": page(script="""
                report('frame', `${typeof window.__TARNWICKET__} ${typeof window.__TARNWICKET_BRIDGE__}`)
                    .then(() => parent.postMessage('frame reported', '*'));
            """),
            "/second": page(script="report('after navigation', String(window.__TARNWICKET__));"),
        },
        steps=[
            expect_report("marker", "true writable false"),
            expect_report("marker after writing", "true"),
            expect_report("labels", "main/main"),
            expect_report("frame", "undefined undefined"),
            expect_report("after navigation", "true"),
        ]),
    Scenario(
        name="webview_bridge_calls_are_refused",
        pages={"/": page(script="""
            const bridge = window.__TARNWICKET_BRIDGE__;
            const outcome = (p) => p.then((v) => 'resolved ' + v, (e) => 'rejected ' + e);
            (async () => {
              await report('unknown', await outcome(bridge.call('no_such_command')));
              await report('unknown again', await outcome(bridge.call('no_such_command')));
              await report('own', await outcome(bridge.call('window.close')));
              await report('event', await outcome(bridge.event.emit('greeting', {to: 'shell'})));
              await report('path', await outcome(bridge.path.resolveDirectory('home')));
              await report('print', await outcome(window.print()));
            })();
        """)},
        steps=[
            expect_report("unknown", "rejected Command no_such_command not found"),
            expect_report("unknown again", "rejected Command no_such_command not found"),
            expect_report("own", f"rejected Command window.close {REFUSED}"),
            expect_report("event", f"rejected Command event.emit {REFUSED}"),
            expect_report("path", f"rejected Command path.resolve_directory {REFUSED}"),
            expect_report("print", f"rejected Command webview.print {REFUSED}"),
            settle(1.0),
            expect_single_window(),
        ]),
    Scenario(
        name="webview_bridge_settles_every_call",
        pages={"/": page(script="""
            const bridge = window.__TARNWICKET_BRIDGE__;
            let nested = 0;
            for (let i = 0; i < 30000; i++) nested = [nested];
            const calls = [
              ['function', () => bridge.call('x', () => 1)],
              ['symbol', () => bridge.call('x', Symbol('s'))],
              ['typed array', () => bridge.call('x', new Uint8Array(1 << 20))],
              ['long array', () => bridge.call('x', new Array(1 << 20).fill(0))],
              ['long text', () => bridge.call('x', 'a'.repeat(1 << 24))],
              ['deep nesting', () => bridge.call('x', nested)],
              ['node', () => bridge.call('x', {target: document.body})],
              ['long name', () => bridge.call('n'.repeat(1 << 20))],
              ['nul', () => bridge.call('a\\u0000b')],
              ['nul after own', () => bridge.call('window.close\\u0000x')],
              ['lone surrogate', () => bridge.call('\\uDC00first')],
              ['own with a function', () => bridge.call('window.close', {then: () => 1})],
            ];
            // Each call must settle by itself; a call left hanging shows as 'unsettled'.
            const times = [];
            (async () => {
              for (const [what, start] of calls) {
                const began = performance.now();
                const settled = await Promise.race([
                  start().then((v) => 'resolved ' + v, (e) => 'rejected ' + e),
                  new Promise((done) => setTimeout(() => done('unsettled'), 10000))]);
                times.push(`${what} ${Math.round(performance.now() - began)} ms`);
                await report(what, settled.length > 200 ? `${settled.slice(0, 60)}... ${settled.length}` : settled);
              }
              // Kept in the run's observations: how long each call took.
              await report('times', times.join(', '));
              await report('same page', 'yes');
            })();
        """)},
        steps=[
            expect_report("function", "rejected Command x not found"),
            expect_report("symbol", "rejected Command x not found"),
            expect_report("typed array", "rejected Command x not found"),
            expect_report("long array", "rejected Command x not found"),
            expect_report("long text", "rejected Command x not found"),
            expect_report("deep nesting", "rejected Command x not found"),
            expect_report("node", "rejected Command x not found"),
            expect_report("long name", shortened("rejected Command " + "n" * (1 << 20) + " not found")),
            expect_report("nul", "rejected Command a\0b not found"),
            expect_report("nul after own", "rejected Command window.close\0x not found"),
            expect_report("lone surrogate", "rejected Command \ufffdfirst not found"),
            expect_report("own with a function", f"rejected Command window.close {REFUSED}"),
            expect_report("same page", "yes"),
            # No call ended the web content process: the page was never loaded again.
            expect_request_count("/", 1),
            expect_running(),
        ]),
    Scenario(
        name="webview_inspector_shortcut_opens_nothing",
        pages={"/": page(script=REPORTS_VIEW + """
            addEventListener('keydown', (e) => {
              if (e.code === 'KeyI' && e.ctrlKey && e.shiftKey) report('shortcut', 'seen');
            });
        """)},
        steps=[
            expect_report("view", UNZOOMED_VIEW),
            press_key("ctrl+shift+i"),
            expect_report("shortcut", "seen"),
            settle(2.0),
            expect_single_window(),
            expect_report("view", UNZOOMED_VIEW),
        ]),
    Scenario(
        name="webview_tab_moves_through_links_and_fields",
        pages={"/": page(body="<input id='field'> <a id='link' href='/elsewhere'>a link</a> <input id='last'>",
                         script="""
            document.getElementById('field').focus();
            addEventListener('focusin', (e) => report('focus', e.target.id));
            report('ready', 'yes');
        """)},
        steps=[
            expect_report("ready", "yes"),
            press_key("Tab"),
            expect_report("focus", "link"),
            press_key("Tab"),
            expect_report("focus", "last"),
        ]),
    Scenario(
        name="webview_context_menu_opens_the_inspector",
        pages={"/": page(script=REPORTS_VIEW)},
        steps=[
            expect_report("view", UNZOOMED_VIEW),
            mouse_button(3, 400, 300),
            settle(1.0),
            # The menu opens at the pointer; its last entry is "Inspect Element".
            mouse_button(1, 470, 456),
            # The Web Inspector docks below the page, which gets shorter.
            expect_report_changes("view", UNZOOMED_VIEW),
        ]),
    Scenario(
        name="webview_downloads_save_nothing",
        pages={
            "/": page(body=f"<a style='{FULL_PAGE_LINK}' href='/report.csv' download>download</a>"
                           f"<a style='{LOWER_LINK}' href='/attachment'>attachment</a>",
                      script="report('at', 'first');"),
            "/report.csv": {"status": 200, "headers": [("Content-Type", "text/csv")],
                            "body": "downloaded-by-link-7f3a\n"},
            "/attachment": page(
                script="report('at', 'attachment');",
                body="attachment-content-91c2",
                headers=[("Content-Disposition", "Attachment; filename=\"kept.html\"")]),
        },
        steps=[
            expect_report("at", "first"),
            click(400, 200),
            settle(2.0),
            expect_report("at", "first"),
            click(400, 600),
            # Let through as an ordinary load: the page shows in the window.
            expect_report("at", "attachment"),
            settle(1.0),
            expect_single_window(),
            expect_no_file_containing("downloaded-by-link-7f3a"),
            expect_no_file_containing("attachment-content-91c2"),
        ]),
    Scenario(
        name="webview_pdf_frames_let_the_page_finish_loading",
        pages={
            "/": page(body="<iframe src='/shown.pdf'></iframe><iframe src='/attached.pdf'></iframe>",
                      script="""
                addEventListener('load', () => {
                  report('load', `fired, ${document.readyState}, history ${history.length}`)
                      .then(() => location.assign('/second'));
                });
            """),
            "/shown.pdf": served("application/pdf", tiny_pdf()),
            "/attached.pdf": served("application/pdf", tiny_pdf(), attachment="kept.pdf"),
            # A page that has finished loading adds its own history entry for
            # the next page; one still loading would be replaced by it.
            "/second": page(script="report('second', `history ${history.length}`);"),
        },
        steps=[
            expect_report("load", "fired, complete, history 1"),
            expect_report("second", "history 2"),
        ]),
    Scenario(
        name="webview_unshowable_response_leaves_the_page",
        pages={
            "/": page(body=f"<a style='{FULL_PAGE_LINK}' href='/export.bin'>export</a>",
                      script="report('at', 'platform page');"),
            "/export.bin": served("application/octet-stream", "exported-bytes-5e1d\n" * 50,
                                  attachment="export.bin"),
        },
        steps=[
            expect_report("at", "platform page"),
            click(400, 200),
            expect_request_count("/export.bin", 1),
            settle(1.0),
            # Still the platform page, which a script can still reach: its
            # link, clicked again, asks for the bytes again.
            click(400, 200),
            expect_request_count("/export.bin", 2),
            expect_no_file_containing("exported-bytes-5e1d"),
            # A crash reloads the platform page, not the bytes.
            kill_web_process(),
            expect_request_count("/", 2),
            expect_request_count("/export.bin", 2),
            expect_single_window(),
        ]),
    Scenario(
        name="webview_http_authentication_shows_server_page",
        pages={
            "/": page(script="report('at', 'first'); location.assign('/members');"),
            "/members": page(status=401, headers=[("WWW-Authenticate", 'Basic realm="members"')],
                             script="report('at', 'members refused');",
                             body="Sign in on the platform first."),
        },
        steps=[
            expect_report("at", "members refused"),
            settle(1.0),
            expect_single_window(),
            expect_no_authorization_sent(),
        ]),
    Scenario(
        name="webview_back_and_forward_mouse_buttons",
        pages=history_of_two_pages("""
            for (const type of ['mousedown', 'mouseup'])
              addEventListener(type, (e) => report(type, `${e.button} at ${e.clientX},${e.clientY}`
                                                          + ` shift ${e.shiftKey}`));
        """),
        steps=[
            *ON_SECOND_PAGE,
            mouse_button(8, 300, 250, with_keys="shift"),
            expect_report("mousedown", "3 at 300,250 shift true"),
            expect_report("mouseup", "3 at 300,250 shift true"),
            expect_report("at", "first"),
            mouse_button(9),
            expect_report("at", "second"),
        ]),
    Scenario(
        name="webview_cancelled_mouseup_keeps_the_page",
        pages=history_of_two_pages("""
            addEventListener('mouseup', (e) => { e.preventDefault(); report('cancelled', e.button); });
        """),
        steps=[
            *ON_SECOND_PAGE,
            mouse_button(8),
            expect_report("cancelled", "3"),
            settle(1.5),
            expect_report("at", "second"),
            expect_request_count("/", 1),
        ]),
    Scenario(
        name="webview_killed_web_process_reloads_the_page",
        pages={"/": page(script="report('loaded', 'yes');")},
        steps=[
            expect_report("loaded", "yes"),
            kill_web_process(),
            expect_request_count("/", 2),
            expect_running(),
            expect_single_window(),
        ]),
    Scenario(
        # Nothing has committed yet, so there is nothing to reload: the page
        # the view was on its way to is loaded again.
        name="webview_killed_web_process_before_the_first_page_loads_it",
        pages={"/": first_answer_held(PROCESS_ENDS_WHILE_HELD, page(script="report('loaded', 'yes');"))},
        steps=[
            expect_request_count("/", 1),
            kill_web_process(),
            expect_report("loaded", "yes"),
            expect_request_count("/", 2),
            expect_running(),
            expect_single_window(),
        ]),
    Scenario(
        name="webview_crash_loop_backs_off",
        pages={"/": page(script="report('loaded', 'yes');")},
        steps=[
            kill_web_process_after_each_load(4, "loaded"),
            # At once (no lower bound), then 1 s, 2 s and 4 s at least.
            expect_reloads_waiting_at_least("/", [0, 1, 2, 4]),
            expect_running(),
            expect_single_window(),
        ]),
    Scenario(
        name="webview_zoom_keys_and_wheel_do_nothing",
        pages={"/": page(script=REPORTS_VIEW)},
        steps=[
            expect_report("view", UNZOOMED_VIEW),
            press_key("ctrl+plus"),
            press_key("ctrl+equal"),
            press_key("ctrl+minus"),
            mouse_button(4, with_keys="ctrl"),
            mouse_button(4, with_keys="ctrl"),
            press_key("ctrl+0"),
            mouse_button(5, with_keys="ctrl"),
            settle(1.5),
            expect_report("view", UNZOOMED_VIEW),
        ]),
    Scenario(
        name="webview_file_chooser_gives_page_the_chosen_file",
        pages={"/": page(body="<input type='file' id='f' style='position:fixed;left:0;top:0;"
                              "width:800px;height:400px;font:32px sans-serif'>",
                         script="""
            const input = document.getElementById('f');
            input.addEventListener('change', async () => {
              const names = [...input.files].map((f) => f.name).join(',');
              const text = input.files.length ? await input.files[0].text() : '';
              report('chosen', `${names}: ${text.trim()}`);
            });
            report('ready', 'yes');
        """)},
        steps=[
            create_file("upload.txt", "platform upload 42\n"),
            expect_report("ready", "yes"),
            click(400, 200),
            expect_window_count(2),
            settle(1.0),
            choose_file_in_dialog("upload.txt", opened_by=(400, 200)),
            expect_report("chosen", "upload.txt: platform upload 42"),
            expect_window_count(1),
        ]),
    Scenario(
        name="webview_file_drop_reaches_the_page",
        pages={"/": page(body="<div id='drop' style='position:fixed;left:0;top:0;width:1280px;height:860px;"
                              "background:#dfe'>drop here</div>",
                         script="""
            const zone = document.getElementById('drop');
            zone.addEventListener('dragover', (e) => e.preventDefault());
            zone.addEventListener('drop', (e) => {
              e.preventDefault();
              report('dropped', [...e.dataTransfer.types].join(','));
            });
            report('ready', 'yes');
        """)},
        steps=[
            create_file("notes.txt", "dropped on the platform 7\n"),
            expect_report("ready", "yes"),
            drag_file_onto_page("notes.txt", 640, 430),
            # The page, not the shell, takes the drop: its DOM drop event
            # arrives carrying the file's URI list, and the window stays.
            expect_report("dropped", "text/uri-list,text/html"),
            expect_window_count(2),  # the program's one window and the drag source
            expect_request_count("/", 1),
        ]),
    Scenario(
        name="webview_microphone_granted_sound_plays_notifications_denied",
        session_setup=[microphone()],
        pages={"/": page(script="""
            navigator.mediaDevices.getUserMedia({audio: true}).then(
                (stream) => report('microphone', stream.getAudioTracks().length + ' track'),
                (e) => report('microphone', e.name + ': ' + e.message));
            Notification.requestPermission().then((answer) => report('notifications', answer));
            // A short silent sound, started with no click: media needs no user gesture here.
            const rate = 8000, samples = 800, wav = new DataView(new ArrayBuffer(44 + samples));
            [[0, 0x52494646], [8, 0x57415645], [12, 0x666d7420], [36, 0x64617461]]
                .forEach(([at, word]) => wav.setUint32(at, word));
            wav.setUint32(4, 36 + samples, true); wav.setUint32(16, 16, true); wav.setUint16(20, 1, true);
            wav.setUint16(22, 1, true); wav.setUint32(24, rate, true); wav.setUint32(28, rate, true);
            wav.setUint16(32, 1, true); wav.setUint16(34, 8, true); wav.setUint32(40, samples, true);
            for (let i = 0; i < samples; i++) wav.setUint8(44 + i, 128);
            const audio = new Audio(URL.createObjectURL(new Blob([wav], {type: 'audio/wav'})));
            audio.play().then(() => report('autoplay', 'playing'), (e) => report('autoplay', e.name));
        """)},
        steps=[
            expect_report("microphone", "1 track"),
            expect_report("notifications", "denied"),
            expect_report("autoplay", "playing"),
            expect_single_window(),
        ]),
]
