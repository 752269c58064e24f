// The Cocoa platform's own declarations, shared by its files: the platform
// object, the state one window's delegates need, and the calls that cross
// from one concern to another. Objective-C++ with ARC.
#pragma once

#import <Cocoa/Cocoa.h>
#import <WebKit/WebKit.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/app_state.h"
#include "shell/content_restart.h"
#include "shell/web_view_policy.h"

namespace shell::cocoa {

class cocoa_platform;

// What the delegates of one window need; owned by the platform.
struct window_state {
  cocoa_platform* owner = nullptr;
  window_id id = 0;
  std::string label;
  NSWindow* window = nil;
  WKWebView* view = nil;
  // The window and the web view hold their delegates weakly: they live here.
  NSObject<NSWindowDelegate>* window_delegate = nil;
  NSObject<WKNavigationDelegate>* navigation_delegate = nil;
  NSObject<WKUIDelegate>* ui_delegate = nil;
  NSObject<WKScriptMessageHandlerWithReply>* bridge = nil;
  navigation_hook on_navigation;
  new_window_hook on_new_window;
  bool drag_drop_handler = true;
  content_restart restart;    // whether, when and how the view is shown again after its process ends
  NSTimer* restart_timer = nil;  // the restart's wait, while one waits
  NSObject* network_retry = nil;  // loads the first page again when the network comes (network.mm)
};

class cocoa_platform final : public platform {
public:
  explicit cocoa_platform(detail::app_state& state) : state_(state) {}

  bool on_main_thread() const override;
  void post_to_main_thread(std::function<void()> task) override;
  result<window_id> create_window(window_spec spec) override;
  result<> navigate(window_id window, const url::url_record& url) override;
  std::optional<std::string> running_app_name() const override;
  result<> install_menu(const app_menu& menu) override;

  // The user asked to close a window: true lets it close.
  bool close_requested(window_state& ws) { return state_.close_requested(ws.id); }
  // The window is closing: it leaves the registry, and the loop ends when it was the last.
  void window_destroyed(window_state& ws);
  // The system terminates the application: the exit event, then nothing more of ours runs.
  void terminating();
  // Makes a window of the shell's own around a web view WebKit asked for (a new window the hook allowed).
  WKWebView* open_related_window(WKWebViewConfiguration* configuration);

  const context& config() const { return state_.config; }
  // The website data store of the application's web views, chosen on first use.
  WKWebsiteDataStore* data_store();

  // Stops NSApplication's run loop; run_event_loop then raises the exit event.
  void end_loop();
  // Detaches every delegate and the bridges, so nothing of the shell runs after the exit event.
  void release();

private:
  detail::app_state& state_;
  std::map<window_id, std::unique_ptr<window_state>> windows_;
  window_id next_id_ = 1;
  bool releasing_ = false;
  std::vector<NSWindow*> related_windows_;
  NSMenu* menu_ = nil;
  NSObject* about_target_ = nil;  // the About item's target, which menu items hold weakly
  WKWebsiteDataStore* data_store_ = nil;
};

// Text across the boundary: UTF-8 both ways.
inline NSString* ns(std::string_view text) {
  return [[NSString alloc] initWithBytes:text.data() length:text.size() encoding:NSUTF8StringEncoding];
}
inline std::string str(NSString* text) {
  const char* utf8 = text ? [text UTF8String] : nullptr;
  return utf8 ? std::string(utf8) : std::string();
}

// Runs `then` once `wait` is over, on the main run loop in all its common
// modes, so that a modal panel or a menu being tracked does not hold it up.
// Invalidating the timer drops it.
inline NSTimer* run_after(std::chrono::milliseconds wait, void (^then)(void)) {
  NSTimer* timer = [NSTimer timerWithTimeInterval:std::chrono::duration<double>(wait).count()
                                          repeats:NO
                                            block:^(NSTimer* fired) {
                                              (void)fired;
                                              then();
                                            }];
  [[NSRunLoop mainRunLoop] addTimer:timer forMode:NSRunLoopCommonModes];
  return timer;
}

// window.mm: the delegate that turns AppKit's close into the shell's close request.
NSObject<NSWindowDelegate>* new_window_delegate(window_state& ws);
// Drops the window's delegates and bridge, so none of its callbacks reaches `ws` again.
void detach(window_state& ws);

// web_view.mm: a web view configured as the shell's, with the window's
// delegates attached; nil when WebKit makes none.
WKWebView* new_web_view(window_state& ws, NSRect frame);
// Starts loading `href` in the window's view as a new top-level navigation.
result<> load(window_state& ws, std::string_view href);
// Spelling checked as the user types in every web view, unless the user has
// turned it off; before the first web view is made.
void check_spelling_by_default();

// bridge.mm: the bridge script and its channel for the window's web view, and
// the application-asset scheme.
void add_bridge(WKUserContentController* content, window_state& ws);
void remove_bridge(window_state& ws);
void add_asset_scheme(WKWebViewConfiguration* configuration, const asset_table& assets);

// network.mm: the window's first page loaded again when the network comes,
// for as long as the window has shown no page; what the view's main-frame
// loads report.
void watch_network(window_state& ws);
void stop_watching_network(window_state& ws);
void network_load_started(window_state& ws, std::string_view url);
void network_page_shown(window_state& ws);
void network_load_failed(window_state& ws, NSError* error);

// dialogs.mm: the user-interface delegate: new windows, file pickers, media capture.
NSObject<WKUIDelegate>* new_ui_delegate(window_state& ws);

// about.mm: the About item's target, which shows the standard About panel for `details`.
NSObject* new_about_target(const about_details& details);
SEL about_action();

}  // namespace shell::cocoa
