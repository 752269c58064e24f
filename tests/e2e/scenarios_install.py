"""Installed from its Debian package: started from the launcher entry, the
window carries the class the entry names and its icon comes from the icon
theme; removing the package leaves the user's web data, and the user is still
signed in at the next start."""

from __future__ import annotations

from harness import (WINDOW_TITLE, Scenario, expect_report, expect_request, expect_window, page,
                     remembers)
from steps_install import (close_launched_window, expect_window_class, expect_window_icon,
                           install_package, launch_from_launcher, start_build, uninstall_package)

# The platform signs the user in with a lasting cookie, and the page keeps a
# value in local storage: both must outlive the package.
REMEMBERS = remembers('kept from the installed program')
SESSION_COOKIE = "tw_session=installed-7"

SCENARIOS = [
    Scenario(
        name="install_launch_from_entry_then_remove_keeps_web_data",
        start_program=False,
        pages={"/": page(script=REMEMBERS, headers=[
            ("Set-Cookie", f"{SESSION_COOKIE}; Max-Age=31536000; Path=/; Secure; HttpOnly; "
                           "SameSite=Lax")])},
        steps=[
            install_package(),
            launch_from_launcher(),
            expect_window_class(title=WINDOW_TITLE),
            expect_report("stored", "nothing"),
            expect_window_icon("theme"),
            close_launched_window(),
            uninstall_package(),
            start_build(),
            expect_window(title=WINDOW_TITLE),
            expect_request("app.tarnwicket.pro", "/", cookie=SESSION_COOKIE),
            expect_report("stored", "kept from the installed program"),
            expect_window_icon("stored"),
        ]),
]
