"""The application menu and the application's life as a person meets them:
the menu bar and its keys, About, quitting, closing, and launching again
while the program runs."""

from __future__ import annotations

from harness import (ELSEWHERE_HOST, WINDOW_TITLE, Scenario, click, expect_exit,
                     expect_no_request, expect_page_view, expect_report, expect_single_window, expect_window, page,
                     press_key, remembers, restart, screenshot, settle, type_text)
from steps_menu import (expect_active, expect_only_logo_coloured, expect_running, expect_window_titled,
                        expect_wm_state, open_menu_bar, press_key_in, press_keys_in_turn, second_launch,
                        send_signal)

ABOUT_TITLE = "About Tarnwicket Preview"

REPORTS_VIEW_SIZE = """
report('view', innerWidth + 'x' + innerHeight);
"""

# A text field that has the focus and tells the stand-in its value after each change.
TEXT_FIELD = page(
    body="<input id='field' autocomplete='off' style='font-size:24px;width:600px'>",
    script="""
const field = document.getElementById('field');
field.focus();
field.addEventListener('input', () => report('value', field.value));
field.addEventListener('select', () =>
  report('selected', field.value.substring(field.selectionStart, field.selectionEnd)));
let clipboardEvents = 0;
for (const kind of ['copy', 'cut'])
  document.addEventListener(kind, () => report('clipboard', kind + ' ' + (++clipboardEvents)));
report('ready', document.activeElement === field ? 'focused' : 'not focused');
""")

# The page keeps a value in its local storage; Quit must let WebKit write it out.
REMEMBERS = remembers('kept through Quit')

SCENARIOS = [
    Scenario(
        name="menu_bar_shown_above_the_page_in_the_active_window",
        pages={"/": page(script=REPORTS_VIEW_SIZE)},
        steps=[
            expect_window(title=WINDOW_TITLE, content_size=(1280, 860)),
            expect_page_view(1280, 860),
            expect_active(),
            expect_single_window(),
            settle(1.0),
            screenshot("menu-bar"),
        ]),
    Scenario(
        name="menu_f11_toggles_full_screen",
        pages={"/": page(script=REPORTS_VIEW_SIZE)},
        steps=[
            expect_page_view(1280, 860),
            expect_wm_state("FULLSCREEN", present=False),
            press_key("F11"),
            expect_wm_state("FULLSCREEN"),
            press_key("F11"),
            expect_wm_state("FULLSCREEN", present=False),
            expect_window(content_size=(1280, 860)),
        ]),
    Scenario(
        name="menu_ctrl_m_minimises",
        pages={"/": page(script=REPORTS_VIEW_SIZE)},
        steps=[
            expect_page_view(1280, 860),
            expect_wm_state("HIDDEN", present=False),
            press_key("ctrl+m"),
            expect_wm_state("HIDDEN"),
            expect_running(),
        ]),
    Scenario(
        name="menu_about_opens_from_the_menu_bar_and_ctrl_w_closes_only_it",
        pages={"/": page(script=REPORTS_VIEW_SIZE)},
        steps=[
            expect_page_view(1280, 860),
            open_menu_bar(),
            press_keys_in_turn("Return"),
            expect_window_titled(ABOUT_TITLE),
            settle(1.0),
            expect_only_logo_coloured(ABOUT_TITLE),
            screenshot("about"),
            press_key_in(ABOUT_TITLE, "ctrl+w"),
            expect_window_titled(ABOUT_TITLE, present=False),
            expect_running(),
            expect_single_window(),
            expect_window(title=WINDOW_TITLE, content_size=(1280, 860)),
        ]),
    Scenario(
        name="menu_editing_keys_edit_a_text_field",
        pages={"/": TEXT_FIELD},
        steps=[
            expect_report("ready", "focused"),
            click(300, 20),
            type_text("hello"),
            expect_report("value", "hello"),
            # Select all and copy, put the caret at the end, paste.
            press_key("ctrl+a"),
            expect_report("selected", "hello"),
            press_key("ctrl+c"),
            expect_report("clipboard", "copy 1"),
            # The page hands the text to the clipboard after its copy event.
            settle(0.5),
            press_key("End"),
            press_key("ctrl+v"),
            expect_report("value", "hellohello"),
            press_key("ctrl+z"),
            expect_report("value", "hello"),
            press_key("shift+ctrl+z"),
            expect_report("value", "hellohello"),
            # Cut everything, then paste it back.
            press_key("ctrl+a"),
            expect_report("selected", "hellohello"),
            press_key("ctrl+x"),
            expect_report("clipboard", "cut 2"),
            expect_report("value", ""),
            settle(0.5),
            press_key("ctrl+v"),
            expect_report("value", "hellohello"),
            # Edit > Paste from the menu bar, with the keyboard.
            open_menu_bar(),
            press_keys_in_turn("Right", "Right", "Down", "Down", "Down", "Down", "Return"),
            expect_report("value", "hellohellohellohello"),
        ]),
    Scenario(
        name="lifecycle_ctrl_q_ends_with_status_0",
        pages={"/": page(script=REPORTS_VIEW_SIZE)},
        steps=[
            expect_page_view(1280, 860),
            press_key("ctrl+q"),
            expect_exit(0),
        ]),
    Scenario(
        name="lifecycle_quit_keeps_web_data",
        pages={"/": page(script=REMEMBERS)},
        steps=[
            expect_report("stored", "nothing"),
            press_key("ctrl+q"),
            expect_exit(0),
            restart(),
            expect_report("stored", "kept through Quit"),
        ]),
    Scenario(
        name="lifecycle_ctrl_w_ends_with_status_0",
        pages={"/": page(script=REPORTS_VIEW_SIZE)},
        steps=[
            expect_page_view(1280, 860),
            press_key("ctrl+w"),
            expect_exit(0),
        ]),
    Scenario(
        name="lifecycle_second_launch_makes_no_window_and_ends_with_status_0",
        pages={"/": page(script=REPORTS_VIEW_SIZE)},
        steps=[
            expect_page_view(1280, 860),
            second_launch(args=[f"https://{ELSEWHERE_HOST}/", "--new-window"]),
            settle(1.0),
            expect_single_window(),
            expect_window(title=WINDOW_TITLE, content_size=(1280, 860)),
            expect_wm_state("HIDDEN", present=False),
            expect_no_request(ELSEWHERE_HOST, during=0.5),
            expect_running(),
        ]),
    Scenario(
        name="lifecycle_second_launch_leaves_a_minimised_window_minimised",
        pages={"/": page(script=REPORTS_VIEW_SIZE)},
        steps=[
            expect_page_view(1280, 860),
            press_key("ctrl+m"),
            expect_wm_state("HIDDEN"),
            second_launch(),
            settle(1.5),
            expect_wm_state("HIDDEN", timeout=0.5),
            expect_single_window(),
            expect_running(),
        ]),
]

# The system's quit by signal (log-out, kill, a terminal's interrupt or
# hang-up) ends the program as Quit does: status 0, web data kept.
SCENARIOS += [
    Scenario(
        name=f"lifecycle_{name.lower()}_ends_with_status_0_and_keeps_web_data",
        pages={"/": page(script=REMEMBERS)},
        steps=[
            expect_report("stored", "nothing"),
            send_signal(name),
            expect_exit(0),
            restart(),
            expect_report("stored", "kept through Quit"),
        ])
    for name in ("SIGTERM", "SIGINT", "SIGHUP")
]

