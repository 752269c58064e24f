// Shell windows on AppKit: making one around its web view, its sizes,
// closing it.
#include "shell/cocoa/cocoa_platform.h"
#include "shell/window_geometry.h"

@interface TWWindowDelegate : NSObject <NSWindowDelegate>
- (instancetype)initWithState:(shell::cocoa::window_state*)ws;
- (void)detach;
@end

@implementation TWWindowDelegate {
  shell::cocoa::window_state* _ws;
}

- (instancetype)initWithState:(shell::cocoa::window_state*)ws {
  if ((self = [super init])) _ws = ws;
  return self;
}

- (void)detach {
  _ws = nullptr;
}

// The shell's close request decides: without a veto AppKit closes the window
// as it would by itself. (Answering no and closing the window here instead
// would sound the system's alert on every close: performClose: sounds it
// whenever the delegate refuses.)
- (BOOL)windowShouldClose:(NSWindow*)sender {
  (void)sender;
  return _ws && _ws->owner->close_requested(*_ws) ? YES : NO;
}

- (void)windowWillClose:(NSNotification*)notification {
  (void)notification;
  shell::cocoa::window_state* ws = _ws;
  _ws = nullptr;
  if (ws) ws->owner->window_destroyed(*ws);
}

@end

namespace shell::cocoa {
namespace {

constexpr NSWindowStyleMask window_style = NSWindowStyleMaskTitled | NSWindowStyleMaskClosable |
                                           NSWindowStyleMaskMiniaturizable | NSWindowStyleMaskResizable |
                                           NSWindowStyleMaskFullSizeContentView;

void apply_min_content_size(NSWindow* window, logical_size min_content) {
  NSRect frame = [window frame];
  NSRect content = [window contentRectForFrameRect:frame];
  logical_rect current{frame.origin.x, frame.origin.y, frame.size.width, frame.size.height};
  minimum_fit fit = fit_to_minimum_content(current, {content.size.width, content.size.height}, min_content);
  [window setMinSize:NSMakeSize(fit.min_frame.width, fit.min_frame.height)];
  if (fit.frame != current)
    [window setFrame:NSMakeRect(fit.frame.x, fit.frame.y, fit.frame.width, fit.frame.height) display:YES];
}

void activate_application() {
  if (@available(macOS 14.0, *))
    [NSApp activate];
  else
    [NSApp activateIgnoringOtherApps:YES];
}

// The hold on a closed window's objects ends once AppKit has unwound from
// the close: its delegate is still on the call stack.
void release_later(std::unique_ptr<window_state> closed) {
  window_state* held = closed.release();
  dispatch_async(dispatch_get_main_queue(), ^{
    delete held;
  });
}

}  // namespace

NSObject<NSWindowDelegate>* new_window_delegate(window_state& ws) { return [[TWWindowDelegate alloc] initWithState:&ws]; }

void detach(window_state& ws) {
  if ([ws.window_delegate isKindOfClass:[TWWindowDelegate class]]) [(TWWindowDelegate*)ws.window_delegate detach];
  [ws.window setDelegate:nil];
  [ws.view setNavigationDelegate:nil];
  [ws.view setUIDelegate:nil];
  ws.restart.drop();
  [ws.restart_timer invalidate];
  ws.restart_timer = nil;
  stop_watching_network(ws);
  remove_bridge(ws);
}

result<window_id> cocoa_platform::create_window(window_spec spec) {
  auto ws = std::make_unique<window_state>();
  ws->owner = this;
  ws->id = next_id_++;
  ws->label = spec.label;
  ws->on_navigation = std::move(spec.on_navigation);
  ws->on_new_window = std::move(spec.on_new_window);
  ws->drag_drop_handler = spec.drag_drop_handler;
  // spec.icon is not used: a macOS window shows no icon of its own.

  NSRect content = NSMakeRect(0, 0, spec.content_size.width, spec.content_size.height);
  NSWindow* window = [[NSWindow alloc] initWithContentRect:content
                                                 styleMask:window_style
                                                   backing:NSBackingStoreBuffered
                                                     defer:NO];
  if (!window) return fail("failed to create window");
  ws->window = window;
  // The shell owns the window's lifetime.
  [window setReleasedWhenClosed:NO];
  [window setTitle:ns(spec.title)];
  [window setTitlebarAppearsTransparent:NO];
  [window setTitleVisibility:NSWindowTitleVisible];
  // A window without a tabbing identifier: the system makes no tabs for the application.
  [NSWindow setAllowsAutomaticWindowTabbing:NO];
  [window center];
  if (spec.min_content_size) apply_min_content_size(window, *spec.min_content_size);
  if (spec.max_content_size)
    [window setContentMaxSize:NSMakeSize(spec.max_content_size->width, spec.max_content_size->height)];
  [window setAcceptsMouseMovedEvents:YES];
  // No appearance of its own: the window follows the system's light or dark one as it changes.
  [window setAppearance:nil];
  ws->window_delegate = new_window_delegate(*ws);
  [window setDelegate:ws->window_delegate];
  [window makeKeyAndOrderFront:nil];

  WKWebView* view = new_web_view(*ws, [[window contentView] bounds]);
  if (!view) {
    detach(*ws);
    [window close];
    return fail("failed to create webview: WebKit made no web view");
  }
  ws->view = view;
  watch_network(*ws);
  [view setAutoresizingMask:NSViewWidthSizable | NSViewHeightSizable];
  [window setContentView:view];
  [window makeFirstResponder:view];
  [window setTitlebarSeparatorStyle:NSTitlebarSeparatorStyleNone];

  std::string href(spec.first_page.href());
  window_id id = ws->id;
  window_state& made = *ws;
  windows_.emplace(id, std::move(ws));
  if (auto loaded = load(made, href); !loaded) {
    detach(made);
    [window close];
    windows_.erase(id);
    return std::unexpected(loaded.error());
  }
  activate_application();
  return id;
}

result<> cocoa_platform::navigate(window_id window, const url::url_record& url) {
  auto found = windows_.find(window);
  if (found == windows_.end()) return fail("the window is gone");
  return load(*found->second, url.href());
}

void cocoa_platform::window_destroyed(window_state& ws) {
  window_id id = ws.id;
  detach(ws);
  auto found = windows_.find(id);
  if (found == windows_.end()) return;
  release_later(std::move(found->second));
  windows_.erase(found);
  auto exit_code = state_.window_destroyed(id);
  if (exit_code && !releasing_) end_loop();
}

WKWebView* cocoa_platform::open_related_window(WKWebViewConfiguration* configuration) {
  NSWindow* window = [[NSWindow alloc] initWithContentRect:NSMakeRect(0, 0, 800, 600)
                                                 styleMask:NSWindowStyleMaskTitled | NSWindowStyleMaskClosable |
                                                           NSWindowStyleMaskMiniaturizable | NSWindowStyleMaskResizable
                                                   backing:NSBackingStoreBuffered
                                                     defer:NO];
  // WebKit requires the new view to be made with the configuration it hands over.
  WKWebView* view = [[WKWebView alloc] initWithFrame:[[window contentView] bounds] configuration:configuration];
  if (!window || !view) return nil;
  [window setReleasedWhenClosed:NO];
  [view setAutoresizingMask:NSViewWidthSizable | NSViewHeightSizable];
  [window setContentView:view];
  [window center];
  [window makeKeyAndOrderFront:nil];
  related_windows_.push_back(window);
  return view;
}

}  // namespace shell::cocoa
