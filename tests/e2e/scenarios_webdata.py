"""Web data that survives faults: a kill right after signing in, a damaged
database, a data folder that cannot be written or has no room. Each time the
page shows, the program keeps running, standard error carries one line at
most (no stream of warnings), and once the store can be written again a new
sign-in is still there at the next launch."""

from __future__ import annotations

import dataclasses
import itertools
import json
import re

from harness import (Request, Scenario, Step, close_window, expect_exit, expect_report, expect_request,
                     page, restart, settle)
from steps_menu import expect_running, send_signal
from steps_webdata import (damage_file, expect_set_aside, expect_stderr_exactly, fill_disk, make_folder,
                           make_read_only, undo_mount)

COOKIE_DATABASE = "{data}/cookies.sqlite"
HSTS_DATABASE = "{cache}/HSTS/hsts-storage.sqlite"
LOCAL_STORAGE = "{data}/storage/*/*/LocalStorage/localstorage.sqlite3"
INDEXEDDB = "{data}/storage/*/*/IndexedDB/*/IndexedDB.sqlite3"
KEPT = "kept from start 1"
STAMP = r"\d{8}T\d{6}Z"
SESSION_ONLY = r"web data is kept only while the application runs, so the sign-in will not be kept after quitting\."


# The page keeps a value of the start in its local storage and in an
# IndexedDB database, and reports what the last start left there (`stored`,
# `indexed`: 'nothing' at first).
KEEPS_IN_STORAGE = """
const before = localStorage.getItem('tarnwicket-e2e');
localStorage.setItem('tarnwicket-e2e', VALUE);
report('stored', before === null ? 'nothing' : before);
const opening = indexedDB.open('tarnwicket-e2e', 1);
opening.onupgradeneeded = () => opening.result.createObjectStore('kept');
opening.onerror = () => report('indexed', 'error ' + opening.error);
opening.onsuccess = () => {
  const change = opening.result.transaction('kept', 'readwrite');
  const kept = change.objectStore('kept');
  const reading = kept.get('value');
  reading.onsuccess = () => kept.put(VALUE, 'value');
  change.oncomplete = () => report('indexed', reading.result === undefined ? 'nothing' : reading.result);
  change.onerror = () => report('indexed', 'error ' + change.error);
};
"""


def signing_in_platform():
    """The stand-in platform's first page. A visit without its session cookie
    signs in: the page sets the cookie, with a number of its own for each
    sign-in. The page reports `signed_in` (the session it came with, or
    'no'), and what the last start left in its storage."""
    sign_ins = itertools.count(1)

    def answer(request: Request) -> dict:
        found = re.search(r"tw_session=([^;]+)", request.headers.get("cookie", ""))
        headers = [("Strict-Transport-Security", "max-age=31536000")]
        if not found:
            headers.append(("Set-Cookie", f"tw_session=signed-in-{next(sign_ins)}; Max-Age=31536000; Path=/; "
                                          "Secure; HttpOnly; SameSite=Lax"))
        script = (f"report('signed_in', {json.dumps(found.group(1) if found else 'no')});\n"
                  + KEEPS_IN_STORAGE.replace("VALUE", json.dumps(f"kept from start {request.run}")))
        return page(script=script, headers=headers)
    return {"/": answer}


def signed_in_as(number: int) -> list[Step]:
    """The page shows signed in with that sign-in, and the session works: the
    page's own requests carry it."""
    return [expect_report("signed_in", f"signed-in-{number}"),
            expect_request(path="/report", cookie=f"tw_session=signed-in-{number}")]


def signs_in_afresh(number: int) -> list[Step]:
    """The page shows signed out, signs in, and the new session works in this start."""
    return [expect_report("signed_in", "no"),
            expect_request(path="/report", cookie=f"tw_session=signed-in-{number}")]


def quits() -> list[Step]:
    return [close_window(), expect_exit(0)]


SCENARIOS = [
    Scenario(
        name="web_data_sign_in_kept_after_sigkill_a_second_later",
        pages=signing_in_platform(),
        steps=[
            *signs_in_afresh(1),
            settle(1.0),
            send_signal("SIGKILL"),
            expect_exit(-9),
            restart(),
            *signed_in_as(1),
            expect_stderr_exactly([]),
        ]),
]


@dataclasses.dataclass
class Damage:
    """A database damaged while the program is not running."""
    name: str
    file: str             # a glob, with {data} and {cache}
    lines: list[str]      # what the next start says on standard error
    set_aside: bool       # moved beside itself by the program
    signed_in_after: int | None  # the sign-in the next start comes with (None: signed out)
    stored_after: str     # what that start finds in local storage
    indexed_after: str    # and in IndexedDB


DAMAGES = [
    # libsoup keeps failing on a damaged file and never starts a new one, so
    # the program sets it aside.
    Damage("cookie_database", COOKIE_DATABASE,
           [rf"The cookie database {{data}}/cookies\.sqlite was damaged: it has been set aside as "
            rf"{{data}}/cookies\.sqlite\.damaged-{STAMP} and a new one started; please sign in again\."],
           set_aside=True, signed_in_after=None, stored_after=KEPT, indexed_after=KEPT),
    Damage("hsts_database", HSTS_DATABASE,
           [rf"The database of sites that must be reached over HTTPS {{cache}}/HSTS/hsts-storage\.sqlite was "
            rf"damaged: it has been set aside as {{cache}}/HSTS/hsts-storage\.sqlite\.damaged-{STAMP} and a new "
            r"one started\."],
           set_aside=True, signed_in_after=1, stored_after=KEPT, indexed_after=KEPT),
    # WebKit fails on a damaged IndexedDB database without a word, for good.
    Damage("indexeddb_database", INDEXEDDB,
           [r"The IndexedDB database (?P<file>{data}/storage/[\w-]+/[\w-]+/IndexedDB/\w+/IndexedDB\.sqlite3) was "
            rf"damaged: it has been set aside as (?P=file)\.damaged-{STAMP} and a new one started\."],
           set_aside=True, signed_in_after=1, stored_after=KEPT, indexed_after="nothing"),
    # WebKit starts a new local storage database by itself, without a word.
    Damage("local_storage_database", LOCAL_STORAGE, [],
           set_aside=False, signed_in_after=1, stored_after="nothing", indexed_after=KEPT),
]


def recovers_from(damage: Damage) -> Scenario:
    after = (signed_in_as(damage.signed_in_after) if damage.signed_in_after
             else signs_in_afresh(2))
    kept = damage.signed_in_after or 2
    return Scenario(
        name=f"web_data_damaged_{damage.name}_is_mended",
        pages=signing_in_platform(),
        steps=[
            *signs_in_afresh(1),
            expect_report("stored", "nothing"),
            expect_report("indexed", "nothing"),
            *quits(),
            damage_file(damage.file),
            restart(),
            *after,
            expect_report("stored", damage.stored_after),
            expect_report("indexed", damage.indexed_after),
            expect_stderr_exactly(damage.lines),
            expect_running(),
            *quits(),
            *([expect_set_aside(damage.file)] if damage.set_aside else []),
            restart(),
            *signed_in_as(kept),
            expect_report("stored", "kept from start 2"),
            expect_report("indexed", "kept from start 2"),
            expect_stderr_exactly([]),
        ])


SCENARIOS += [recovers_from(d) for d in DAMAGES]


@dataclasses.dataclass
class FolderFault:
    """The data folder cannot take the web data from the first launch on."""
    name: str
    fault: Step
    reason: str  # the system's words in the line, a regular expression


FOLDER_FAULTS = [
    FolderFault("read_only", make_read_only("data"), r"it cannot be written: Read-only file system"),
    FolderFault("full", fill_disk("data"), r"it is full: 0 bytes free"),
]


def session_only(fault: FolderFault) -> Scenario:
    return Scenario(
        name=f"web_data_{fault.name}_folder_keeps_this_session_only",
        pages=signing_in_platform(),
        session_setup=[make_folder("data"), fault.fault],
        steps=[
            *signs_in_afresh(1),
            expect_report("stored", "nothing"),
            expect_stderr_exactly([rf"Web data cannot be kept in {{data}} \({fault.reason}\); {SESSION_ONLY}"]),
            expect_running(),
            *quits(),
            undo_mount("data"),
            restart(),
            *signs_in_afresh(2),
            expect_report("stored", "nothing"),
            expect_stderr_exactly([]),
            *quits(),
            restart(),
            *signed_in_as(2),
            expect_report("stored", "kept from start 2"),
        ])


SCENARIOS += [session_only(f) for f in FOLDER_FAULTS]
