"""Starting, closing and starting again: the first page, the arguments the
program is given, the exit status and the web data kept between launches."""

from __future__ import annotations

import re

from harness import (ELSEWHERE_HOST, WINDOW_TITLE, Scenario, close_window,
                     expect_arguments_ignored, expect_exit, expect_first_request,
                     expect_no_cookie_on_first_request, expect_no_request,
                     expect_page_view, expect_private_web_data, expect_report,
                     expect_request, expect_single_window, expect_stdout_empty, expect_window,
                     page, remembers, restart)

REPORTS_VIEW_SIZE = """
report('view', innerWidth + 'x' + innerHeight);
"""

# Whatever it is given, the program starts the same: one window on the
# platform's first page, and not a word about its arguments.
ARGUMENT_CASES = [
    ["--help"],
    ["-h"],
    ["--version"],
    ["--gapplication-service"],
    ["--display=:99"],
    [f"https://{ELSEWHERE_HOST}/"],
    ["--help", "--version", "-x", "", "--", "extra"],
]


def slug(args: list[str]) -> str:
    return re.sub(r"[^a-z0-9]+", "_", " ".join(a or "empty" for a in args).lower()).strip("_")


def starts_the_same(args: list[str]) -> Scenario:
    return Scenario(
        name=f"starts_the_same_with_args_{slug(args)}",
        args=args,
        pages={"/": page(script=REPORTS_VIEW_SIZE)},
        steps=[
            expect_window(title=WINDOW_TITLE, content_size=(1280, 860)),
            expect_first_request("GET", "app.tarnwicket.pro", "/"),
            expect_page_view(1280, 860),
            expect_single_window(),
            expect_no_request(ELSEWHERE_HOST, during=0.5),
            expect_arguments_ignored(),
        ])


# The platform sets a lasting cookie and the page keeps a value in its local
# storage: both must be there on the next launch, or the user would have to
# sign in again each time.
REMEMBERS = remembers('kept from the last launch')
SESSION_COOKIE = "tw_session=signed-in-42"

SCENARIOS = [
    Scenario(
        name="first_request_is_platform_base_url",
        pages={"/": page(script=REPORTS_VIEW_SIZE)},
        steps=[
            expect_first_request("GET", "app.tarnwicket.pro", "/"),
            expect_page_view(1280, 860),
            expect_stdout_empty(),
        ]),
    Scenario(
        name="closing_the_window_ends_with_status_0",
        pages={"/": page(script=REPORTS_VIEW_SIZE)},
        steps=[
            expect_window(title=WINDOW_TITLE),
            expect_page_view(1280, 860),
            close_window(),
            expect_exit(0),
            expect_stdout_empty(),
        ]),
    Scenario(
        name="web_data_persists_across_launches",
        pages={"/": page(script=REMEMBERS, headers=[
            ("Set-Cookie", f"{SESSION_COOKIE}; Max-Age=31536000; Path=/; Secure; HttpOnly; "
                           "SameSite=Lax")])},
        steps=[
            expect_first_request("GET", "app.tarnwicket.pro", "/"),
            expect_no_cookie_on_first_request(),
            expect_report("stored", "nothing"),
            expect_private_web_data(),
            close_window(),
            expect_exit(0),
            restart(),
            expect_window(title=WINDOW_TITLE),
            expect_request("app.tarnwicket.pro", "/", cookie=SESSION_COOKIE),
            expect_report("stored", "kept from the last launch"),
        ]),
    *[starts_the_same(args) for args in ARGUMENT_CASES],
]
