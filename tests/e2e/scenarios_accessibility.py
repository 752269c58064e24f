"""The program as a screen reader meets it on Linux, through the accessibility
bus (AT-SPI): the application, its window, the web view with the focus, the
menu bar with its menus and items, About as a dialog, and the page inside the
web view where the toolkit can attach it."""

from __future__ import annotations

from harness import (PLATFORM_HOST, WINDOW_TITLE, Scenario, Step, expect_report, page, type_text)
from steps_accessibility import (accessibility_bus, act_on, expect_tree, find, grab_focus,
                                 named_after_a_class, outline, page_tree_attachable, walk)
from steps_menu import open_menu_bar, press_keys_in_turn

APPLICATION_NAME = "Tarnwicket Preview"
WEB_VIEW_NAME = "Tarnwicket Preview content"
MENU_BAR_NAME = "Application menu"
ABOUT_TITLE = "About Tarnwicket Preview"
VERSION = "0.1.0"

# The menu bar as Linux shows it, menu by menu. Help is not there: only the
# Mac's system fills it, so Linux leaves the empty menu out.
MENUS = [
    ("Tarnwicket Preview", ["About Tarnwicket Preview", "Quit Tarnwicket Preview"]),
    ("File", ["Close Window"]),
    ("Edit", ["Undo", "Redo", "Cut", "Copy", "Paste", "Select All"]),
    ("View", ["Toggle Full Screen"]),
    ("Window", ["Minimize", "Zoom", "Close Window"]),
]

# A page with one of each kind of object a listener moves through, and a
# field that tells the stand-in when it gets the focus.
PAGE = page(
    title="Stand-in home",
    body="<h1>Welcome to the stand-in</h1><p><a href='/next'>Next page</a></p>"
         "<p><button type='button'>Post now</button></p>"
         "<p><label for='field'>Message</label> <input id='field' type='text'></p>",
    script="""
document.getElementById('field').addEventListener('focus', () => report('focus', 'field'));
report('ready', 'yes');
""")


def _window(tree: dict) -> dict | None:
    return find(tree["tree"], role="frame", name=WINDOW_TITLE)


def _application_and_window(tree: dict) -> str | None:
    if tree["name"] != APPLICATION_NAME:
        return f"the application was listed as {tree['name']!r}, expected {APPLICATION_NAME!r}"
    window = _window(tree)
    if window is None:
        return f"no frame named {WINDOW_TITLE!r} in the application"
    view = find(window, name=WEB_VIEW_NAME)
    if view is None:
        return f"no object named {WEB_VIEW_NAME!r} (the web view) in the window"
    focused = [n for n, _ in walk(tree["tree"]) if "focused" in n["states"]]
    if [n["name"] for n in focused] != [WEB_VIEW_NAME]:
        shown = ", ".join(f"{n['role']} {n['name']!r}" for n in focused) or "nothing"
        return f"the focus was on {shown}, expected it on the web view {WEB_VIEW_NAME!r} alone"
    bar = find(window, role="menu bar")
    if bar is None or bar["name"] != MENU_BAR_NAME:
        got = repr(bar["name"]) if bar else "no menu bar"
        return f"the menu bar was named {got}, expected {MENU_BAR_NAME!r}"
    titles = [c["name"] for c in bar["children"] if c["role"] == "menu item"]
    if titles != [title for title, _ in MENUS]:
        return f"the menu bar's menus were {titles}, expected {[title for title, _ in MENUS]}"
    classes = named_after_a_class(tree["tree"])
    if classes:
        return f"objects named after a class: {'; '.join(classes)}"
    return None


def _menu_open(title: str, items: list[str]):
    def check(tree: dict) -> str | None:
        window = _window(tree)
        bar = find(window, role="menu bar") if window else None
        entry = next((c for c in bar["children"] if c["name"] == title), None) if bar else None
        if entry is None:
            return f"no menu {title!r} in the menu bar"
        menu = find(entry, role="menu")
        if menu is None:
            return f"the menu {title!r} did not open"
        if menu["name"] != title:
            return f"the open menu {title!r} was announced as {menu['name']!r}"
        got = [n["name"] for n, _ in walk(menu) if n["role"] == "menu item"]
        if got != items:
            return f"the menu {title!r} read {got}, expected {items}"
        unnamed = [name for name in got if not name.strip()]
        if unnamed:
            return f"the menu {title!r} has items without a name: {got}"
        classes = named_after_a_class(menu)
        if classes:
            return f"objects named after a class in the menu {title!r}: {'; '.join(classes)}"
        return None
    return check


def _about_dialog(tree: dict) -> str | None:
    about = next((n for n, _ in walk(tree["tree"]) if n["name"] == ABOUT_TITLE
                  and n["role"] in ("dialog", "frame")), None)
    if about is None:
        return f"no window named {ABOUT_TITLE!r}"
    if about["role"] != "dialog":
        return f"{ABOUT_TITLE!r} was exposed as a {about['role']}, expected a dialog"
    readable = {n["name"] for n, _ in walk(about)} | {n["text"] for n, _ in walk(about) if n["text"]}
    for want in (APPLICATION_NAME, VERSION):
        if want not in readable:
            return f"the About dialog does not read {want!r}:\n{outline(about)}"
    classes = named_after_a_class(about)
    if classes:
        return f"objects named after a class in the About dialog: {'; '.join(classes)}"
    return None


PAGE_OBJECTS = [
    ("document web", "Stand-in home"),
    ("heading", "Welcome to the stand-in"),
    ("link", "Next page"),
    ("button", "Post now"),
    ("entry", "Message"),
]


def _page_reachable(tree: dict) -> str | None:
    missing = [f"{role} {name!r}" for role, name in PAGE_OBJECTS if find(tree["tree"], role, name) is None]
    if missing:
        return f"the page's {', '.join(missing)} cannot be reached in the application's tree"
    return None


TYPED = "said through a reader"


def _field_reads_typed_text(tree: dict) -> str | None:
    field = find(tree["tree"], "entry", "Message")
    if field is None:
        return "the page's entry 'Message' cannot be reached in the application's tree"
    if field["text"] != TYPED:
        return f"the entry 'Message' reads {field['text']!r}, expected {TYPED!r}"
    if "focused" not in field["states"]:
        return f"the entry 'Message' is not focused (states: {', '.join(field['states'])})"
    return None


def _menu_steps() -> list[Step]:
    steps: list[Step] = [open_menu_bar()]
    for i, (title, items) in enumerate(MENUS):
        if i:
            steps.append(press_keys_in_turn("Right"))
        steps.append(expect_tree(f"the open menu {title!r} reads its items by name",
                                 _menu_open(title, items)))
    steps.append(press_keys_in_turn("Escape", "Escape"))
    return steps


SCENARIOS = [
    Scenario(
        name="accessibility_window_menus_and_about_announced_by_name",
        pages={"/": PAGE},
        session_setup=[accessibility_bus()],
        steps=[
            expect_report("ready", "yes"),
            expect_tree(f"the application {APPLICATION_NAME!r} shows its window with the focus on "
                        "the web view and the menu bar, all by name", _application_and_window),
            *_menu_steps(),
            # About through the item's own action, as a screen reader's user chooses it.
            open_menu_bar(),
            act_on(MENUS[0][0], ABOUT_TITLE),
            expect_tree(f"the dialog {ABOUT_TITLE!r} reads the name and version", _about_dialog),
        ]),
    Scenario(
        name="accessibility_page_reachable_in_the_web_view",
        pages={"/": PAGE},
        # The program ignores its arguments; a browser run as a control run
        # (--binary /usr/bin/surf) opens the page from them.
        args=[f"https://{PLATFORM_HOST}/"],
        session_setup=[accessibility_bus()],
        requires=page_tree_attachable,
        steps=[
            expect_report("ready", "yes"),
            expect_tree("the page's document, heading, link, button and text field are reachable by "
                        "name", _page_reachable),
            grab_focus("entry", "Message"),
            expect_report("focus", "field"),
            type_text(TYPED),
            expect_tree("the entry reads what was typed, and keeps the focus", _field_reads_typed_text),
        ]),
]
