"""Which of the shared scenarios run on macOS (platform_macos.py), and why
each of the others does not. Every scenario of the scenarios_*.py files is in
exactly one of RUNS and SKIPPED; check_macos_layer.py holds the two to that.

A scenario that runs may still be skipped on a given Mac: one that needs a
page the system trusts, where the test CA cannot be trusted; one that needs
synthetic input or Accessibility, where the system answers that the runner
does not grant it. Such a skip says why, and counts among the Mac skips
printed at the end of a run. Those that need no trusted page run whatever
happens to trust, and the release waits for them on every Mac.
"""

from __future__ import annotations

import dataclasses

from harness import PLATFORM_HOST, Scenario, Step


@dataclasses.dataclass(frozen=True)
class OnMac:
    # "open": started through LaunchServices, as a user starts it from the
    # Finder, which proves the bundle and its Info.plist; "direct": its
    # executable, so that the harness has its exit status and standard error.
    launch: str = "direct"
    # Needs the stand-ins' certificate to be trusted (every page that loads).
    trust: bool = True
    # Needs synthetic key and mouse events (clicks, Command-Q).
    input: bool = False
    # Needs Accessibility (resizing the window, its close button).
    accessibility: bool = False
    # Opens the default browser, which is quit again after the scenario.
    handoff: bool = False


PAGE = OnMac()
INPUT = OnMac(input=True)
HANDOFF = OnMac(input=True, handoff=True)
WINDOW_CONTROL = OnMac(accessibility=True)

RUNS: dict[str, OnMac] = {
    # The first request, the page shown and what it sees.
    "first_request_is_platform_base_url": OnMac(launch="open"),
    "window_opens_titled_at_creation_size": PAGE,
    "page_title_does_not_become_window_title": PAGE,
    "webview_bridge_marker_in_main_frame_only": PAGE,
    "webview_bridge_calls_are_refused": PAGE,
    "webview_bridge_settles_every_call": PAGE,
    "webview_script_dialogs_answer_at_once": PAGE,
    "webview_pdf_frames_let_the_page_finish_loading": PAGE,
    "webview_http_authentication_shows_server_page": PAGE,
    **{f"starts_the_same_with_args_{tail}": PAGE for tail in (
        "help", "h", "version", "gapplication_service", "display_99", "https_elsewhere_example",
        "help_version_x_empty_extra")},
    # The content size and the minimum size, from the window list.
    "window_cannot_be_made_smaller_than_minimum": WINDOW_CONTROL,
    "closing_the_window_ends_with_status_0": WINDOW_CONTROL,
    # The navigation policy: scripts and frames need no input, links do.
    "script_off_platform_does_nothing": PAGE,
    "frame_off_platform_is_not_loaded": PAGE,
    "script_to_google_authorization_goes_to_desktop_sign_in": PAGE,
    "frame_on_google_authorization_sends_window_to_desktop_sign_in": PAGE,
    "link_off_platform_does_nothing": INPUT,
    "link_off_platform_in_new_window_opens_nothing": INPUT,
    "link_to_google_sign_in_page_is_only_cancelled": INPUT,
    "link_to_google_authorization_with_trailing_slash_is_only_cancelled": INPUT,
    "script_window_open_without_url_is_denied": INPUT,
    "script_window_open_on_other_platform_page_is_denied": INPUT,
    "script_window_open_on_google_authorization_is_only_denied": INPUT,
    "link_to_google_authorization_goes_to_desktop_sign_in": INPUT,
    "form_to_google_authorization_goes_to_desktop_sign_in": INPUT,
    "google_authorization_in_new_window_sends_window_to_desktop_sign_in": INPUT,
    # The hand-off: the default browser's own request for the hand-off URL
    # at the stand-in is what shows that /usr/bin/open ran with it. WebKit
    # opens a new window only on a user's gesture, hence a click.
    "handoff_link_in_new_window_opens_browser": HANDOFF,
    "handoff_written_unnormalised_reaches_browser_normalised": HANDOFF,
    "script_window_open_on_handoff_opens_browser_and_gets_no_window": HANDOFF,
    "handoffs_of_two_challenges_open_browser_twice": HANDOFF,
    "handoff_burst_opens_browser_once": HANDOFF,
    "same_handoff_after_a_while_opens_browser_again": HANDOFF,
    "handoff_in_window_itself_loads_there": HANDOFF,
    # The lifecycle: signals, a second open, the keys of the application menu.
    "lifecycle_sigterm_ends_with_status_0_and_keeps_web_data": PAGE,
    "lifecycle_sigint_ends_with_status_0_and_keeps_web_data": PAGE,
    "lifecycle_sighup_ends_with_status_0_and_keeps_web_data": PAGE,
    "web_data_sign_in_kept_after_sigkill_a_second_later": PAGE,
    "lifecycle_second_launch_makes_no_window_and_ends_with_status_0": PAGE,
    "lifecycle_second_launch_leaves_a_minimised_window_minimised": INPUT,
    "lifecycle_ctrl_q_ends_with_status_0": INPUT,
    "lifecycle_quit_keeps_web_data": INPUT,
    "lifecycle_ctrl_w_ends_with_status_0": INPUT,
    "menu_ctrl_m_minimises": INPUT,
    # The page's process ended, after and before the first page committed,
    # and again and again: both shells back off alike.
    "webview_killed_web_process_reloads_the_page": PAGE,
    "webview_killed_web_process_before_the_first_page_loads_it": PAGE,
    "webview_crash_loop_backs_off": PAGE,
    # Only the connection: the scenario the Mac runs where trust cannot be set.
    "macos_first_connection_names_the_platform": OnMac(trust=False),
}

OPENER = ("/usr/bin/open cannot be replaced on macOS (it lies on the sealed system volume), so an opener "
          "that is missing, fails or waits cannot be staged; the browser's own request shows the opener ran")
GTK_ONLY = "its steps drive GTK's own parts"
NO_ROUTE = ("it takes the default route away and brings it back; on a runner that cuts the runner off "
            "from GitHub, and a Mac's network monitor follows more than a route")

SKIPPED: dict[str, str] = {
    "accessibility_window_menus_and_about_announced_by_name":
        "reads the accessible tree through AT-SPI, Linux's accessibility bus",
    "accessibility_page_reachable_in_the_web_view":
        "reads the accessible tree through AT-SPI, Linux's accessibility bus",
    **{name: "switches the desktop's appearance through the XDG settings portal, which macOS has not" for name in (
        "appearance_dark_at_start_then_follows_each_switch", "appearance_light_without_a_settings_portal",
        "appearance_light_when_the_settings_portal_never_answers",
        "appearance_wayland_dark_at_start_then_follows_each_switch",
        "appearance_wayland_light_without_a_settings_portal",
        "appearance_a_switch_before_the_first_answer_outlives_it")},
    "install_launch_from_entry_then_remove_keeps_web_data": "installs and removes the Debian package",
    "menu_bar_shown_above_the_page_in_the_active_window":
        "the Mac's menu bar is the system's, at the top of the screen, not a bar in the window",
    "menu_f11_toggles_full_screen": "F11 is GTK's full-screen key; AppKit's is Control-Command-F",
    "menu_about_opens_from_the_menu_bar_and_ctrl_w_closes_only_it":
        f"opens the menu bar with F10, which is GTK's key; {GTK_ONLY}",
    "menu_editing_keys_edit_a_text_field": f"walks the menu bar with F10 and the arrow keys; {GTK_ONLY}",
    "missing_opener_is_reported_once": OPENER,
    "failing_opener_is_not_reported": OPENER,
    "quitting_is_not_held_up_by_a_waiting_opener": OPENER,
    **{name: NO_ROUTE for name in (
        "network_first_page_shows_when_the_network_comes_up", "network_first_page_shows_when_the_name_resolves",
        "network_shown_page_is_not_loaded_again_when_the_network_returns",
        "network_untrusted_certificate_is_not_asked_for_again")},
    "web_data_persists_across_launches":
        "checks the XDG folders of the GTK shell's web data; on the Mac the SIGTERM and SIGKILL scenarios "
        "show web data kept across a relaunch",
    **{name: "damages a database file of WebKitGTK's own layout, which WebKit on macOS does not share" for name in (
        "web_data_damaged_cookie_database_is_mended", "web_data_damaged_hsts_database_is_mended",
        "web_data_damaged_indexeddb_database_is_mended", "web_data_damaged_local_storage_database_is_mended")},
    "web_data_read_only_folder_keeps_this_session_only":
        "makes the data folder read-only with a bind mount, which needs Linux's mount namespace",
    "web_data_full_folder_keeps_this_session_only":
        "fills the data folder with a small tmpfs, which needs Linux's mount namespace",
    "window_grows_beyond_creation_size":
        "asks for 1050 points of content height, which with the title bar and the menu bar needs a screen over "
        "1100 points high; a runner's display is 1080",
    "render_window_draws_the_page": "chooses among GTK's drawing paths on this machine's GL",
    "webview_before_unload_lets_navigation_go_on": "its page and click are laid out for the GTK window",
    "webview_content_process_in_sandbox":
        "reads Linux namespaces (/proc/PID/ns) as bubblewrap makes them; a Mac's WebKit sandbox is the system's",
    "webview_inspector_shortcut_opens_nothing": "Control-Shift-I is WebKitGTK's inspector key",
    "webview_tab_moves_through_links_and_fields":
        "Tab reaches links on macOS only with the system's keyboard navigation setting on",
    "webview_context_menu_opens_the_inspector": "presses X mouse buttons by number, which a Mac has not",
    "webview_downloads_save_nothing": "looks for downloaded files under /tmp, where WebKitGTK would put them",
    "webview_unshowable_response_leaves_the_page":
        "looks for saved files under /tmp, where WebKitGTK would put them",
    "webview_back_and_forward_mouse_buttons": "presses X mouse buttons 8 and 9, which a Mac has not",
    "webview_cancelled_mouseup_keeps_the_page": "presses X mouse button 8, which a Mac has not",
    "webview_zoom_keys_and_wheel_do_nothing": "presses X wheel buttons by number, which a Mac has not",
    "webview_file_chooser_gives_page_the_chosen_file": f"types into GTK's file chooser; {GTK_ONLY}",
    "webview_file_drop_reaches_the_page": "drags from a GTK window of the tests' own",
    "spelling_misspelt_word_underlined_and_corrected_from_the_context_menu":
        "opens WebKit's context menu with X mouse button 3 and chooses a guess through AT-SPI, Linux's "
        "accessibility bus",
    "spelling_not_checked_in_a_language_without_a_dictionary":
        "sets the user's languages through LANGUAGE, which the Mac's spell checker does not read: it checks "
        "in the languages of the system's own settings",
    "webview_microphone_granted_sound_plays_notifications_denied":
        "gives the desktop a microphone through a PulseAudio server, which macOS has not",
}


def _expect_first_hello(host: str) -> Step:
    def action(s):
        s.expect_first_hello(host)
    return Step(f"the first TLS connection names {host}", action)


# The Mac's own scenario: where the runner refuses to trust the test CA, no
# page loads, but the program's first connection still shows where it goes.
# Linux always trusts the CA and proves more with the first request; it does
# not list this one (scenarios_*.py hold only scenarios of both systems).
MAC_ONLY = [
    Scenario(name="macos_first_connection_names_the_platform",
             steps=[_expect_first_hello(PLATFORM_HOST)]),
]
