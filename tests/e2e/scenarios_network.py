"""The program started before the network: the window stays empty until the
network comes up, then shows the platform by itself, in the same process. A
page once shown is never loaded again when the network drops and returns; a
page the system does not trust is not asked for again and again.

The sandbox starts with loopback alone and no default route, so GIO's network
monitor (netlink) reports no network; a default route that appears (through
loopback, on every system alike) is the network coming up. Nothing leaves the
sandbox's network namespace."""

from __future__ import annotations

from harness import (PLATFORM_HOST, Scenario, click, expect_report, expect_single_window, page, settle,
                     type_text)
from steps_network import (count_connection_attempts, expect_attempts_waiting_at_least, expect_no_more_attempts,
                           expect_report_after_network_came_up, mark_attempts, network_comes_up, network_goes_down,
                           platform_answers, platform_name_leads_to)
from steps_webdata import expect_stderr_exactly
from steps_webview import expect_blank_window, expect_request_count, expect_running

LOADED = page(script="report('loaded', 'yes');")

TEXT = "a post being written"
# A field to type into, and a button that reports what the field holds; the
# page also reports the online and offline events WebKit sends it.
WRITING = page(
    body=("<input id='field' style='position:fixed;left:20px;top:20px;width:600px;height:40px;"
          "font:24px sans-serif'>"
          "<button id='ask' style='position:fixed;left:20px;top:100px;width:300px;height:80px'>ask</button>"),
    script="""
        const field = document.getElementById('field');
        document.getElementById('ask').onclick = () => report('typed', field.value);
        addEventListener('offline', () => report('offline', field.value));
        addEventListener('online', () => report('online', field.value));
        report('loaded', 'yes');
    """)

SCENARIOS = [
    Scenario(
        # The platform's name leads to loopback, where nothing listens until
        # the network comes up: each attempt is refused at once.
        name="network_first_page_shows_when_the_network_comes_up",
        hosts_down=[PLATFORM_HOST],
        session_setup=[count_connection_attempts()],
        pages={"/": LOADED},
        steps=[
            expect_attempts_waiting_at_least([]),
            expect_blank_window(),
            # Without word from the system, the program tries again on its
            # timer, waiting longer each time: the next try is 8 s away.
            expect_attempts_waiting_at_least([2.0, 4.0]),
            platform_answers(),
            network_comes_up(),
            # Well before that next try: the system's word brought the page.
            expect_report_after_network_came_up("loaded", "yes", within=5.0),
            expect_request_count("/", 1),
            expect_single_window(),
            expect_running(),
            expect_stderr_exactly([]),
        ]),
    Scenario(
        # Offline, the name does not resolve at all.
        name="network_first_page_shows_when_the_name_resolves",
        hosts_down=[PLATFORM_HOST],
        session_setup=[platform_name_leads_to(None)],
        pages={"/": LOADED},
        steps=[
            settle(3.0),
            expect_blank_window(),
            platform_answers(),
            platform_name_leads_to("127.0.0.1"),
            network_comes_up(),
            expect_report_after_network_came_up("loaded", "yes", within=5.0),
            expect_request_count("/", 1),
            expect_running(),
            expect_stderr_exactly([]),
        ]),
    Scenario(
        name="network_shown_page_is_not_loaded_again_when_the_network_returns",
        session_setup=[network_comes_up()],
        pages={"/": WRITING},
        steps=[
            expect_report("loaded", "yes"),
            click(300, 40),
            type_text(TEXT),
            network_goes_down(),
            expect_report("offline", TEXT),
            settle(1.0),
            network_comes_up(),
            expect_report("online", TEXT),
            # Longer than the program's first two waits would be.
            settle(7.0),
            click(150, 140),
            expect_report("typed", TEXT),
            expect_request_count("/", 1),
            expect_running(),
            expect_stderr_exactly([]),
        ]),
    Scenario(
        name="network_untrusted_certificate_is_not_asked_for_again",
        untrusted_hosts=[PLATFORM_HOST],
        session_setup=[count_connection_attempts()],
        pages={"/": LOADED},
        steps=[
            mark_attempts("by the first load"),
            network_comes_up(),
            settle(3.0),
            network_goes_down(),
            settle(3.0),
            network_comes_up(),
            # Longer than the program's first two waits would be.
            expect_no_more_attempts("by the first load", during=7.0),
            expect_blank_window(),
            expect_request_count("/", 0),
            expect_running(),
            expect_stderr_exactly([]),
        ]),
]
