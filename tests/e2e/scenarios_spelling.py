"""Spelling checked as the user types in the page's text fields, in the
user's language where it has a dictionary (the sandbox has American English,
Debian's hunspell-en-us): the misspelt word underlined, WebKit's guesses in
its context menu, read through the accessibility bus, and a guess chosen
there put in its place. With a language that has no dictionary nothing is
marked and the menu offers no guesses."""

from __future__ import annotations

from harness import Scenario, click, expect_report, page, type_text
from steps_accessibility import accessibility_bus, act_on, expect_tree
from steps_spelling import LAYOUT_SCRIPT, context_menu_items, expect_marked
from steps_webview import mouse_button

# Big monospaced text, so each word spans many pixels and the canvas measures
# it as the field draws it.
FIELD = ("position:fixed;left:40px;width:1000px;height:80px;box-sizing:border-box;margin:0;"
         "padding:0 10px;border:1px solid #888;font:40px 'DejaVu Sans Mono',monospace;color:#000;background:#fff")

PAGE = page(
    title="Stand-in composer",
    body=f'<input id="draft" style="{FIELD};top:40px" autocomplete="off" aria-label="Draft">'
         f'<input id="reply" style="{FIELD};top:200px" autocomplete="off" aria-label="Reply">',
    script=LAYOUT_SCRIPT + "report('ready', 'yes');")

MISSPELT = "Please recieve this post "
SPELT = "Please receive this post "
GUESS = "receive"
# Where the misspelt word lies in the draft field (page coordinates).
ON_MISSPELT_WORD = (320, 80)

TYPED = {"draft": MISSPELT, "reply": SPELT}
# Each field holds what was typed before the next click: WebKit hands key
# presses to the page one at a time, each after the page has handled the one
# before (spelling is checked at each), while a click may go ahead of those
# still waiting, and the rest of the text would land in the other field.
TYPING = [
    expect_report("ready", "yes"),
    click(500, 80),
    expect_report("focus", "draft"),
    type_text(MISSPELT),
    expect_report("draft", MISSPELT),
    click(500, 240),
    expect_report("focus", "reply"),
    type_text(SPELT),
    expect_report("reply", SPELT),
]


def _guesses_first(tree: dict) -> str | None:
    items = context_menu_items(tree)
    if items is None:
        return "no context menu is open"
    if "Ignore Spelling" not in items:
        return f"the context menu has no spelling items: {items}"
    guesses = items[:items.index("Ignore Spelling")]
    if not guesses or guesses[0] != GUESS:
        return f"the context menu's guesses were {guesses}, expected {GUESS!r} first (the menu: {items})"
    return None


# The first of WebKit's editing items, Cut: in German or in English, as the
# release's gettext follows LANGUAGE in the C.UTF-8 locale or not (Debian 12
# shows German, Debian 13 English).
CUT = ("Ausschneiden", "Cut")


def _no_guesses(tree: dict) -> str | None:
    items = context_menu_items(tree)
    if items is None:
        return "no context menu is open"
    if items[0] not in CUT or GUESS in items:
        return f"the context menu read {items}, expected no guesses: Cut ({' or '.join(CUT)}) first"
    return None


SCENARIOS = [
    Scenario(
        name="spelling_misspelt_word_underlined_and_corrected_from_the_context_menu",
        pages={"/": PAGE},
        session_setup=[accessibility_bus()],
        steps=[
            *TYPING,
            expect_marked(TYPED, {"draft": ["recieve"]}, "misspelt-word-underlined"),
            mouse_button(3, *ON_MISSPELT_WORD),
            expect_tree(f"the context menu begins with WebKit's guesses, {GUESS!r} first", _guesses_first),
            act_on(GUESS),
            expect_report("draft", SPELT),
            expect_marked({"draft": SPELT, "reply": SPELT}, {}, "corrected"),
        ]),
    Scenario(
        name="spelling_not_checked_in_a_language_without_a_dictionary",
        pages={"/": PAGE},
        # German, whose dictionary the sandbox lacks; American English is
        # there, and is not the user's.
        env={"LANGUAGE": "de_DE:de"},
        session_setup=[accessibility_bus()],
        steps=[
            *TYPING,
            expect_marked(TYPED, {}, "nothing-underlined", wait_first=3.0),
            mouse_button(3, *ON_MISSPELT_WORD),
            expect_tree("the context menu offers no guesses", _no_guesses),
        ]),
]
