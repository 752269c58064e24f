// The application menu on AppKit: the portable menu as NSMenu items, each
// predefined item's action an AppKit selector sent to the first responder,
// its key equivalent a lower-case character with a modifier mask.
#include "shell/cocoa/cocoa_platform.h"

// AppKit sends undo: and redo: along the responder chain (NSWindow and the
// web view answer them through their undo managers) but declares neither
// selector in its headers. Declared here, so that the Edit menu names them
// like every other action and a misspelt action is still a compile error.
@protocol TWUndoActions
- (void)undo:(id)sender;
- (void)redo:(id)sender;
@end

namespace shell::cocoa {
namespace {

// The standard AppKit action for each portable action; the responder chain
// (key window, web view) carries it out.
SEL selector_for(std::string_view action) {
  struct entry {
    std::string_view action;
    SEL selector;
  };
  static const entry actions[] = {
      {"hide", @selector(hide:)},
      {"hide-others", @selector(hideOtherApplications:)},
      {"quit", @selector(terminate:)},
      {"close-window", @selector(performClose:)},
      {"undo", @selector(undo:)},
      {"redo", @selector(redo:)},
      {"cut", @selector(cut:)},
      {"copy", @selector(copy:)},
      {"paste", @selector(paste:)},
      {"select-all", @selector(selectAll:)},
      {"toggle-full-screen", @selector(toggleFullScreen:)},
      {"minimize", @selector(performMiniaturize:)},
      {"zoom", @selector(performZoom:)},
  };
  for (const entry& e : actions)
    if (e.action == action) return e.selector;
  return nullptr;
}

NSEventModifierFlags modifier_mask(const key_modifiers& modifiers) {
  NSEventModifierFlags mask = 0;
  if (modifiers.command) mask |= NSEventModifierFlagCommand;
  if (modifiers.option) mask |= NSEventModifierFlagOption;
  if (modifiers.shift) mask |= NSEventModifierFlagShift;
  if (modifiers.control) mask |= NSEventModifierFlagControl;
  return mask;
}

struct built_menu {
  NSMenu* bar = nil;
  NSMenu* services = nil;
  NSObject* about_target = nil;
  std::map<std::string, NSMenu*, std::less<>> by_id;
};

result<NSMenuItem*> build_item(const menu_item& item, built_menu& built) {
  switch (item.kind) {
    case menu_item_kind::separator: return [NSMenuItem separatorItem];
    case menu_item_kind::services: {
      NSMenuItem* entry = [[NSMenuItem alloc] initWithTitle:ns(item.title) action:nullptr keyEquivalent:@""];
      built.services = [[NSMenu alloc] initWithTitle:@"Services"];
      [entry setSubmenu:built.services];
      [entry setEnabled:item.enabled];
      return entry;
    }
    case menu_item_kind::about: {
      if (!item.about) return fail("the menu item \"" + item.title + "\" has no About details");
      NSMenuItem* entry = [[NSMenuItem alloc] initWithTitle:ns(item.title) action:about_action() keyEquivalent:@""];
      built.about_target = new_about_target(*item.about);
      [entry setTarget:built.about_target];
      [entry setEnabled:item.enabled];
      return entry;
    }
    default: break;
  }
  SEL action = selector_for(item.action);
  if (!action) return fail("no action for the menu item \"" + item.title + "\"");
  // No target: the action goes to the first responder.
  NSMenuItem* entry = [[NSMenuItem alloc] initWithTitle:ns(item.title) action:action keyEquivalent:@""];
  if (item.key) {
    [entry setKeyEquivalent:ns(std::string(1, item.key->key))];
    [entry setKeyEquivalentModifierMask:modifier_mask(item.key->modifiers)];
  }
  [entry setEnabled:item.enabled];
  return entry;
}

}  // namespace

result<> cocoa_platform::install_menu(const app_menu& portable) {
  // Everything is built first: a failure leaves the application without any of it.
  built_menu built;
  built.bar = [[NSMenu alloc] initWithTitle:@""];
  for (const submenu& sub : portable.submenus) {
    NSMenu* menu = [[NSMenu alloc] initWithTitle:ns(sub.title)];
    for (const menu_item& item : sub.items) {
      auto entry = build_item(item, built);
      if (!entry) return std::unexpected(entry.error());
      [menu addItem:*entry];
    }
    NSMenuItem* top = [[NSMenuItem alloc] initWithTitle:ns(sub.title) action:nullptr keyEquivalent:@""];
    [top setSubmenu:menu];
    [top setEnabled:sub.enabled];
    [built.bar addItem:top];
    if (!sub.id.empty()) built.by_id[sub.id] = menu;
  }
  auto registered = [&](std::string_view id) -> NSMenu* {
    const submenu* found = find_submenu(portable, id);
    if (!found) return nil;
    auto menu = built.by_id.find(found->id);
    return menu == built.by_id.end() ? nil : menu->second;
  };

  [NSApp setMainMenu:built.bar];
  if (built.services) [NSApp setServicesMenu:built.services];
  if (NSMenu* windows = registered(window_submenu_id)) [NSApp setWindowsMenu:windows];
  if (NSMenu* help = registered(help_submenu_id)) [NSApp setHelpMenu:help];
  menu_ = built.bar;
  about_target_ = built.about_target;
  return {};
}

}  // namespace shell::cocoa
