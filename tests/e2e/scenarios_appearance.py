"""The desktop's light or dark appearance: the window's menu bar and the
page's prefers-color-scheme follow what the settings portal says at start and
every switch while the program runs; without a portal, or with one that never
answers, the program starts light and says nothing. That none of this holds
the start up is shown by bench/startup.py --settings-portal, not here."""

from __future__ import annotations

import dataclasses

from harness import Scenario, expect_first_request, expect_no_report, expect_report, expect_stdout_empty, page
from steps_appearance import (PREFER_DARK, PREFER_LIGHT, WRONG_TYPE, capture_window, desktop_switches_to,
                              expect_menu_bar, expect_portal_asked, expect_stderr_silent_about,
                              portal_answers, settings_portal)

# A page with a dark style of its own, which reports what its first script
# finds and every change after.
FOLLOWS_APPEARANCE = page(
    title="Tarnwicket stand-in",
    body=("<style>:root{color-scheme:light dark}body{font:20px sans-serif;padding:32px}"
          "@media (prefers-color-scheme: dark){body{background:#1c2226;color:#e6eaed}}</style>"
          "<h1>Tarnwicket stand-in</h1><p>This page has a light and a dark style.</p>"),
    script="""
const dark = matchMedia('(prefers-color-scheme: dark)');
report('dark-at-first-script', dark.matches);
dark.addEventListener('change', (event) => report('dark-changed', event.matches));
""")

QUIET_ABOUT = ("portal", "color-scheme", "appearance", "org.freedesktop")

ON_X11 = [
    Scenario(
        name="appearance_dark_at_start_then_follows_each_switch",
        pages={"/": FOLLOWS_APPEARANCE},
        session_setup=[settings_portal(PREFER_DARK)],
        steps=[
            expect_report("dark-at-first-script", "true"),
            expect_menu_bar("dark"),
            capture_window("window-dark"),
            desktop_switches_to(PREFER_LIGHT),
            expect_report("dark-changed", "false"),
            expect_menu_bar("light"),
            capture_window("window-light"),
            desktop_switches_to(PREFER_DARK),
            expect_report("dark-changed", "true"),
            expect_menu_bar("dark"),
            # A value of the wrong type is no preference for dark.
            desktop_switches_to(WRONG_TYPE),
            expect_report("dark-changed", "false"),
            expect_menu_bar("light"),
            expect_stdout_empty(),
            expect_stderr_silent_about(*QUIET_ABOUT),
        ]),
    Scenario(
        name="appearance_light_without_a_settings_portal",
        pages={"/": FOLLOWS_APPEARANCE},
        steps=[
            expect_first_request("GET", path="/"),
            expect_report("dark-at-first-script", "false"),
            expect_menu_bar("light"),
            expect_stderr_silent_about(*QUIET_ABOUT),
        ]),
    Scenario(
        name="appearance_light_when_the_settings_portal_never_answers",
        pages={"/": FOLLOWS_APPEARANCE},
        session_setup=[settings_portal(None)],
        steps=[
            expect_portal_asked("Read"),
            expect_first_request("GET", path="/"),
            expect_report("dark-at-first-script", "false"),
            expect_menu_bar("light"),
            expect_stderr_silent_about(*QUIET_ABOUT),
        ]),
]

# The same on a headless Wayland compositor (wayland.py). A portal that never
# answers is left out there: GTK 4.8's Wayland backend reads the portal's
# settings itself, synchronously and without a time limit, so there it stops
# every GTK program, with this feature or without it.
SCENARIOS = ON_X11 + [
    dataclasses.replace(scenario, name=scenario.name.replace("appearance_", "appearance_wayland_", 1),
                        display="wayland")
    for scenario in ON_X11 if scenario.name != "appearance_light_when_the_settings_portal_never_answers"
]

# The desktop switched while the program's first question was on its way: the
# switch is newer than the answer that comes after it, which changes nothing.
SCENARIOS.append(Scenario(
    name="appearance_a_switch_before_the_first_answer_outlives_it",
    pages={"/": FOLLOWS_APPEARANCE},
    session_setup=[settings_portal(PREFER_DARK, late=True)],
    steps=[
        expect_portal_asked("Read"),
        expect_report("dark-at-first-script", "false"),
        desktop_switches_to(PREFER_LIGHT),
        portal_answers(),
        expect_no_report("dark-changed", during=1.5),
        expect_menu_bar("light", timeout=1.0),
    ]))
