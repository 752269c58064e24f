"""The main window as a person meets it: its title, its size and how far it
can be resized.

What holds on both systems: the window's content is 1280 x 860 and cannot be
made smaller than 900 x 620, and the page's view is that content less what
the system lays over its top. On Linux that is nothing: the content is counted
below the window's own menu bar. On a Mac the content runs under the title bar
(the window's frame is its content), and WebKit lays the page out below it;
how far is the system's to say, and the harness asks the system."""

from __future__ import annotations

from harness import (WINDOW_TITLE, Scenario, expect_page_view, expect_report, expect_single_window, expect_window,
                     page, resize_window, settle)

# The page tells the stand-in how large its view is, now and after each resize.
REPORTS_VIEW_SIZE = """
let lastView = '';
function reportView() {
  const view = innerWidth + 'x' + innerHeight;
  if (view !== lastView) { lastView = view; report('view', view); }
}
reportView();
addEventListener('resize', reportView);
"""

SCENARIOS = [
    Scenario(
        name="window_opens_titled_at_creation_size",
        pages={"/": page(script=REPORTS_VIEW_SIZE)},
        steps=[
            expect_window(title=WINDOW_TITLE, content_size=(1280, 860)),
            expect_single_window(),
            expect_page_view(1280, 860),
        ]),
    Scenario(
        name="window_cannot_be_made_smaller_than_minimum",
        pages={"/": page(script=REPORTS_VIEW_SIZE)},
        steps=[
            expect_page_view(1280, 860),
            resize_window(500, 400),
            expect_window(content_size=(900, 620)),
            expect_page_view(900, 620),
            # Below the minimum in one direction only: that side stops at the
            # minimum, the other follows the request.
            resize_window(1100, 300),
            expect_window(content_size=(1100, 620)),
            expect_page_view(1100, 620),
        ]),
    Scenario(
        name="window_grows_beyond_creation_size",
        pages={"/": page(script=REPORTS_VIEW_SIZE)},
        steps=[
            expect_page_view(1280, 860),
            resize_window(1700, 1050),
            expect_window(content_size=(1700, 1050)),
            expect_page_view(1700, 1050),
        ]),
    Scenario(
        name="page_title_does_not_become_window_title",
        pages={"/": page(title="Tarnwicket platform", script="""
            document.title = 'Something else';
            report('title', document.title);
        """)},
        steps=[
            expect_report("title", "Something else"),
            # Give a title change time to travel to the window before looking.
            settle(1.0),
            expect_window(title=WINDOW_TITLE),
        ]),
]
