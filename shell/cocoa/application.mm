// The Cocoa application: NSApplication and its delegate, the event loop,
// main-thread tasks, quit and the release of what the loop held.
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "shell/cocoa/cocoa_platform.h"

namespace {

NSApplicationActivationPolicy native_policy(shell::activation_policy policy) {
  switch (policy) {
    case shell::activation_policy::regular: return NSApplicationActivationPolicyRegular;
    case shell::activation_policy::accessory: return NSApplicationActivationPolicyAccessory;
    case shell::activation_policy::prohibited: return NSApplicationActivationPolicyProhibited;
  }
  return NSApplicationActivationPolicyRegular;
}

// The system's quit by signal goes through terminate:, as the Quit command
// does: the signal's default action would end the process with no exit event
// and not with status 0. The sources must live as long as the loop.
std::vector<dispatch_source_t> quit_on_signals() {
  std::vector<dispatch_source_t> sources;
  for (int number : shell::quit_signals) {
    std::signal(number, SIG_IGN);
    dispatch_source_t source = dispatch_source_create(DISPATCH_SOURCE_TYPE_SIGNAL, static_cast<uintptr_t>(number), 0,
                                                      dispatch_get_main_queue());
    if (!source) continue;
    dispatch_source_set_event_handler(source, ^{
      [NSApp terminate:nil];
    });
    dispatch_resume(source);
    sources.push_back(source);
  }
  return sources;
}

}  // namespace

// Implements no applicationShouldTerminate:, applicationShouldTerminateAfterLastWindowClosed:
// or applicationDockMenu:: the system's answers stand (terminate at once, no Dock menu of ours).
@interface TWAppDelegate : NSObject <NSApplicationDelegate>
- (instancetype)initWithState:(std::shared_ptr<shell::detail::app_state>)state;
@end

@implementation TWAppDelegate {
  std::shared_ptr<shell::detail::app_state> _state;
}

- (instancetype)initWithState:(std::shared_ptr<shell::detail::app_state>)state {
  if ((self = [super init])) _state = std::move(state);
  return self;
}

- (void)applicationDidFinishLaunching:(NSNotification*)notification {
  (void)notification;
  const shell::activation_settings& activation = _state->activation;
  [NSApp setActivationPolicy:native_policy(activation.policy)];
  for (NSWindow* window in [NSApp windows])
    if ([window isVisible]) [window makeKeyAndOrderFront:nil];
  [NSApp activateIgnoringOtherApps:activation.activate_at_launch];
  // The Dock icon stays: a regular application is never hidden from the Dock.
  _state->raise_ready(_state);
}

- (void)applicationWillTerminate:(NSNotification*)notification {
  (void)notification;
  if (_state->native) static_cast<shell::cocoa::cocoa_platform*>(_state->native.get())->terminating();
}

- (BOOL)applicationShouldHandleReopen:(NSApplication*)sender hasVisibleWindows:(BOOL)flag {
  (void)sender;
  return _state->reopen(flag);
}

- (void)application:(NSApplication*)application openURLs:(NSArray<NSURL*>*)urls {
  (void)application;
  std::vector<std::string> opened;
  for (NSURL* url in urls) opened.push_back(shell::cocoa::str([url absoluteString]));
  _state->opened(std::move(opened));
}

// The system tells the user by itself that an activity is being continued; the application shows nothing.
- (BOOL)application:(NSApplication*)application willContinueUserActivityWithType:(NSString*)userActivityType {
  (void)application;
  (void)userActivityType;
  return NO;
}

- (BOOL)application:(NSApplication*)application
    continueUserActivity:(NSUserActivity*)userActivity
      restorationHandler:(void (^)(NSArray<id<NSUserActivityRestoring>>*))restorationHandler {
  (void)application;
  (void)restorationHandler;
  NSURL* page = [userActivity webpageURL];
  std::optional<std::string> url;
  if (page) url = shell::cocoa::str([page absoluteString]);
  return _state->continue_user_activity([[userActivity activityType] isEqualToString:NSUserActivityTypeBrowsingWeb],
                                        std::move(url));
}

- (BOOL)applicationSupportsSecureRestorableState:(NSApplication*)app {
  (void)app;
  return YES;
}

@end

namespace shell::cocoa {

bool cocoa_platform::on_main_thread() const { return [NSThread isMainThread]; }

void cocoa_platform::post_to_main_thread(std::function<void()> task) {
  auto queued = std::make_shared<std::function<void()>>(std::move(task));
  dispatch_async(dispatch_get_main_queue(), ^{
    (*queued)();
  });
}

std::optional<std::string> cocoa_platform::running_app_name() const {
  NSString* name = [[NSRunningApplication currentApplication] localizedName];
  if (!name) return std::nullopt;
  return str(name);
}

void cocoa_platform::end_loop() {
  [NSApp stop:nil];
  // stop: takes effect once the loop has handled an event: this one wakes it.
  NSEvent* wake = [NSEvent otherEventWithType:NSEventTypeApplicationDefined
                                     location:NSMakePoint(0, 0)
                                modifierFlags:0
                                    timestamp:0
                                 windowNumber:0
                                      context:nil
                                      subtype:0
                                        data1:0
                                        data2:0];
  [NSApp postEvent:wake atStart:YES];
}

void cocoa_platform::terminating() {
  state_.quit();
  state_.raise_exit();
  release();
}

void cocoa_platform::release() {
  if (releasing_) return;
  releasing_ = true;
  // The windows themselves stay until the process ends: AppKit may still
  // reach them while it terminates.
  for (auto& [id, ws] : windows_) detach(*ws);
}

}  // namespace shell::cocoa

namespace shell::detail {

result<> run_event_loop(std::shared_ptr<app_state> state) {
  if (![NSThread isMainThread]) return fail("the event loop must run on the main thread");
  // The application holds its delegate weakly; this frame outlives the loop.
  TWAppDelegate* delegate = nil;
  cocoa::cocoa_platform* platform = nullptr;
  std::vector<dispatch_source_t> signal_sources;
  // The loop drains its own pools; what building autoreleases needs this one.
  @autoreleasepool {
    NSApplication* application = [NSApplication sharedApplication];
    if (!application) return fail("failed to create the application");
    delegate = [[TWAppDelegate alloc] initWithState:state];
    [application setDelegate:delegate];
    cocoa::check_spelling_by_default();
    auto native = std::make_unique<cocoa::cocoa_platform>(*state);
    platform = native.get();
    state->native = std::move(native);
    if (auto menu = state->install_application_menu(); !menu) return menu;
    signal_sources = quit_on_signals();
  }

  [NSApp run];
  // The last window has closed: the loop was stopped with its exit code.
  int code = state->raise_exit();
  platform->release();
  std::fflush(nullptr);
  std::exit(code);
}

}  // namespace shell::detail
