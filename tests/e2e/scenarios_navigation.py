"""The navigation policy as the user meets it: what a link, a form, a script
or a frame in the window may reach, where a Google sign-in is sent, and how the
hand-off page reaches the system browser.

Every page reports `ready` when loaded and `clicked` when the user's click
arrived, so a step that expects nothing to happen is never passed by a click
that missed. A page that is still there 1.5 s after a click reports `stayed`.
"""

from __future__ import annotations

from harness import (ELSEWHERE_HOST, GOOGLE_HOST, PLATFORM_HOST, Scenario, click, close_window,
                     expect_exit, expect_no_request, expect_opener_calls, expect_report,
                     expect_request, expect_single_window, expect_stderr_lines, page, settle)

BASE = f"https://{PLATFORM_HOST}/"
SIGN_IN = f"https://{PLATFORM_HOST}/api/desktop/auth"
CHALLENGE = "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"
HANDOFF = f"{SIGN_IN}?step=browser&challenge={CHALLENGE}"
OTHER_HANDOFF = f"{SIGN_IN}?step=browser&challenge={'Q' * 43}"
GOOGLE_AUTH = f"https://{GOOGLE_HOST}/o/oauth2/v2/auth?client_id=tarnwicket&scope=openid"
OPENER_FAILURE = "Could not open Tarnwicket sign-in in the browser: "

OBSERVES_CLICKS = """
report('ready', location.href);
let clicks = 0;
document.addEventListener('click', () => {
  clicks += 1;
  navigator.sendBeacon('/report?clicked=' + clicks);
  setTimeout(() => report('stayed', location.href), 1500);
}, true);
"""

# The one thing to click fills the top left of the page; the user clicks in its
# middle.
TARGET_STYLE = ("position:fixed;left:0;top:0;width:800px;height:400px;display:block;"
                "background:#cde;font:32px sans-serif;border:0")
CLICK_TARGET = (400, 200)


def link_page(href: str, target: str | None = None) -> dict:
    target_attr = f" target='{target}'" if target else ""
    return page(body=f"<a style='{TARGET_STYLE}' href='{href}'{target_attr}>go</a>",
                script=OBSERVES_CLICKS)


def button_page(on_click: str) -> dict:
    return page(body=f"<button style='{TARGET_STYLE}' id='b'>go</button>",
                script=OBSERVES_CLICKS + f"""
document.getElementById('b').addEventListener('click', () => {{ {on_click} }});
""")


def form_page(action: str) -> dict:
    return page(body=f"<form action='{action}' method='get'>"
                     "<input type='hidden' name='client_id' value='tarnwicket'>"
                     f"<button style='{TARGET_STYLE}'>sign in with Google</button></form>",
                script=OBSERVES_CLICKS)


# The platform's desktop sign-in page (and anything else on that path) tells
# where the window went.
SIGN_IN_PAGE = page(script="report('signed_in_page', location.href);")
# A decoy page that gets loaded says so, beyond the request it cost.
ARRIVED = page(script="report('arrived', location.href);")
DECOYS = {ELSEWHERE_HOST: {"/page": ARRIVED, "/frame": ARRIVED},
          GOOGLE_HOST: {"/o/oauth2/v2/auth": ARRIVED, "/o/oauth2/auth": ARRIVED}}


def clicked_and_stayed(clicks: int = 1) -> list:
    return [expect_report("clicked", str(clicks)), expect_report("stayed", BASE)]


def nav(name: str, first_page: dict, steps: list, **options) -> Scenario:
    return Scenario(name=name,
                    pages={"/": first_page, "/api/desktop/auth": SIGN_IN_PAGE,
                           "/frame": page(script="report('frame', location.href);")},
                    other_pages=DECOYS, steps=[expect_report("ready", BASE), *steps], **options)


def google_sends_window_to_sign_in(name: str, first_page: dict, act: list) -> Scenario:
    return nav(name, first_page, [
        *act,
        expect_report("signed_in_page", SIGN_IN),
        expect_request(PLATFORM_HOST, "/api/desktop/auth", query=""),
        expect_no_request(GOOGLE_HOST, during=0.5),
        expect_single_window(),
        expect_opener_calls([]),
    ])


def nothing_happens(name: str, first_page: dict, then: list | None = None) -> Scenario:
    """A click that the policy refuses: the page stays, no decoy is reached,
    the window does not go to the sign-in page and no browser opens."""
    return nav(name, first_page, [
        click(*CLICK_TARGET),
        *clicked_and_stayed(),
        *(then or []),
        expect_no_request(ELSEWHERE_HOST, during=0),
        expect_no_request(GOOGLE_HOST, during=0),
        expect_no_request(PLATFORM_HOST, "/api/desktop/auth", during=0),
        expect_single_window(),
        expect_opener_calls([]),
    ])


SCENARIOS = [
    nothing_happens("link_off_platform_does_nothing",
                    link_page(f"https://{ELSEWHERE_HOST}/page")),
    nothing_happens("link_off_platform_in_new_window_opens_nothing",
                    link_page(f"https://{ELSEWHERE_HOST}/page", target="_blank")),
    nothing_happens("link_to_google_sign_in_page_is_only_cancelled",
                    link_page(f"https://{GOOGLE_HOST}/signin")),
    nothing_happens("link_to_google_authorization_with_trailing_slash_is_only_cancelled",
                    link_page(f"https://{GOOGLE_HOST}/o/oauth2/v2/auth/")),
    nothing_happens("script_window_open_without_url_is_denied",
                    button_page("report('window_open_gave', String(window.open()));"),
                    [expect_report("window_open_gave", "null")]),
    nothing_happens("script_window_open_on_other_platform_page_is_denied",
                    button_page("report('window_open_gave', String(window.open('/frame')));"),
                    [expect_report("window_open_gave", "null"),
                     expect_no_request(PLATFORM_HOST, "/frame", during=0)]),
    # A script's new window on Google's authorization page meets only the
    # new-window decision: denied, and the window stays where it is.
    nothing_happens("script_window_open_on_google_authorization_is_only_denied",
                    button_page("report('window_open_gave', "
                                f"String(window.open('{GOOGLE_AUTH}')));"),
                    [expect_report("window_open_gave", "null")]),
    # The page's own script, with no click: the navigation is refused and
    # the page goes on running where it was.
    nav("script_off_platform_does_nothing",
        page(script=OBSERVES_CLICKS + f"""
            setTimeout(() => {{
              location.assign('https://{ELSEWHERE_HOST}/page');
              setTimeout(() => report('stayed', location.href), 1500);
            }}, 300);
        """),
        [
            expect_report("stayed", BASE),
            expect_no_request(ELSEWHERE_HOST, during=0.5),
            expect_no_request(GOOGLE_HOST, during=0),
            expect_no_request(PLATFORM_HOST, "/api/desktop/auth", during=0),
            expect_single_window(),
            expect_opener_calls([]),
        ]),
    nav("frame_off_platform_is_not_loaded",
        page(body=f"<iframe src='/frame'></iframe><iframe src='https://{ELSEWHERE_HOST}/frame'>"
                  "</iframe>", script=OBSERVES_CLICKS),
        [
            # The platform's own frame loads, so frames do load here.
            expect_report("frame", f"https://{PLATFORM_HOST}/frame"),
            expect_no_request(ELSEWHERE_HOST, during=3.0),
        ]),

    google_sends_window_to_sign_in("link_to_google_authorization_goes_to_desktop_sign_in",
                                   link_page(GOOGLE_AUTH), [click(*CLICK_TARGET)]),
    google_sends_window_to_sign_in("form_to_google_authorization_goes_to_desktop_sign_in",
                                   form_page(f"https://{GOOGLE_HOST}/o/oauth2/auth"),
                                   [click(*CLICK_TARGET)]),
    google_sends_window_to_sign_in(
        "script_to_google_authorization_goes_to_desktop_sign_in",
        page(script=OBSERVES_CLICKS + f"setTimeout(() => location.assign('{GOOGLE_AUTH}'), 300);"),
        []),
    google_sends_window_to_sign_in(
        "frame_on_google_authorization_sends_window_to_desktop_sign_in",
        page(body=f"<iframe src='https://{GOOGLE_HOST}:443/o/oauth2/auth?x=1'></iframe>",
             script=OBSERVES_CLICKS),
        []),
    google_sends_window_to_sign_in(
        "google_authorization_in_new_window_sends_window_to_desktop_sign_in",
        link_page(GOOGLE_AUTH, target="_blank"), [click(*CLICK_TARGET)]),

    nav("handoff_link_in_new_window_opens_browser", link_page(HANDOFF, target="_blank"), [
        click(*CLICK_TARGET),
        expect_opener_calls([[HANDOFF]]),
        *clicked_and_stayed(),
        expect_single_window(),
    ]),
    nav("handoff_written_unnormalised_reaches_browser_normalised",
        link_page(f"HTTPS://APP.TARNWICKET.PRO:443/api/desktop/auth?step=browser&challenge="
                  f"{CHALLENGE}", target="_blank"), [
        click(*CLICK_TARGET),
        expect_opener_calls([[HANDOFF]]),
    ]),
    nav("script_window_open_on_handoff_opens_browser_and_gets_no_window",
        button_page(f"report('window_open_gave', String(window.open('{HANDOFF}')));"), [
        click(*CLICK_TARGET),
        expect_report("window_open_gave", "null"),
        expect_opener_calls([[HANDOFF]]),
        *clicked_and_stayed(),
        expect_single_window(),
    ]),
    nav("handoffs_of_two_challenges_open_browser_twice",
        button_page(f"window.open(clicks === 1 ? '{HANDOFF}' : '{OTHER_HANDOFF}');"), [
        click(*CLICK_TARGET),
        expect_report("clicked", "1"),
        settle(0.8),  # apart, so the two clicks are not one double click
        click(*CLICK_TARGET),
        expect_report("clicked", "2"),
        expect_opener_calls([[HANDOFF], [OTHER_HANDOFF]]),
    ]),
    nav("handoff_burst_opens_browser_once",
        button_page(f"""
            const given = [];
            for (let i = 0; i < 100; i++) given.push(window.open('{HANDOFF}'));
            report('window_open_gave', given.every((w) => w === null) ? 'null 100 times' : 'a window');
        """), [
        click(*CLICK_TARGET),
        expect_report("window_open_gave", "null 100 times"),
        expect_opener_calls([[HANDOFF]]),
        *clicked_and_stayed(),
        expect_single_window(),
    ]),
    nav("same_handoff_after_a_while_opens_browser_again", link_page(HANDOFF, target="_blank"), [
        click(*CLICK_TARGET),
        expect_opener_calls([[HANDOFF]]),
        settle(1.5),  # beyond the 2 s during which a repeat opens nothing, with the wait above
        click(*CLICK_TARGET),
        expect_report("clicked", "2"),
        expect_opener_calls([[HANDOFF], [HANDOFF]]),
    ]),
    nav("handoff_in_window_itself_loads_there", link_page(HANDOFF), [
        click(*CLICK_TARGET),
        expect_report("signed_in_page", HANDOFF),
        expect_opener_calls([]),
    ]),
    nav("missing_opener_is_reported_once", link_page(HANDOFF, target="_blank"), [
        click(*CLICK_TARGET),
        *clicked_and_stayed(),
        expect_stderr_lines(OPENER_FAILURE,
                            [OPENER_FAILURE + "No such file or directory (os error 2)"]),
        expect_single_window(),
    ], opener={"mode": "missing"}),
    nav("failing_opener_is_not_reported", link_page(HANDOFF, target="_blank"), [
        click(*CLICK_TARGET),
        expect_opener_calls([[HANDOFF]]),
        expect_stderr_lines(OPENER_FAILURE, []),
    ], opener={"mode": "record", "exit_status": 1}),
    nav("quitting_is_not_held_up_by_a_waiting_opener", link_page(HANDOFF, target="_blank"), [
        click(*CLICK_TARGET),
        expect_opener_calls([[HANDOFF]]),
        close_window(),
        expect_exit(0, timeout=5),
    ], opener={"mode": "record", "delay": 60}),
]
