// A window's first page loaded again once the network is there: what the
// navigation delegate and the Network framework's path monitor report,
// handed to the window's load_retry, and its answers carried out on the main
// queue. Objective-C++ with ARC.
#import <Network/Network.h>

#include "shell/cocoa/cocoa_platform.h"
#include "shell/load_retry.h"

@interface TWNetworkRetry : NSObject
- (instancetype)initWithState:(shell::cocoa::window_state*)ws;
- (void)loadStarted:(std::string_view)url;
- (void)pageShown;
- (void)loadFailed:(NSError*)error;
- (void)stop;
@end

@implementation TWNetworkRetry {
  shell::cocoa::window_state* _ws;  // the window's, until stop
  shell::load_retry _retry;
  nw_path_monitor_t _monitor;
  NSTimer* _timer;  // the wait asked for last, while it waits
}

- (instancetype)initWithState:(shell::cocoa::window_state*)ws {
  if ((self = [super init])) {
    _ws = ws;
    _monitor = nw_path_monitor_create();
    nw_path_monitor_set_queue(_monitor, dispatch_get_main_queue());
    // The handler is called with the current path at the start, and again
    // whenever the path changes.
    __weak TWNetworkRetry* weak_self = self;
    nw_path_monitor_set_update_handler(_monitor, ^(nw_path_t path) {
      [weak_self networkAvailable:nw_path_get_status(path) == nw_path_status_satisfied];
    });
    nw_path_monitor_start(_monitor);
  }
  return self;
}

- (void)networkAvailable:(BOOL)available {
  [self loadAfter:_retry.network_changed(available == YES, shell::load_retry::clock::now())];
}

- (void)loadStarted:(std::string_view)url {
  _retry.load_started(url);
}

- (void)pageShown {
  _retry.page_shown();
}

- (void)loadFailed:(NSError*)error {
  std::string domain = shell::cocoa::str([error domain]);
  shell::load_failure failure =
      shell::classify_load_failure({.domain = domain, .code = static_cast<long>([error code])});
  // The page that failed, as Foundation's error names it, in either of its
  // two keys; an error that names none is the load that began last.
  NSDictionary* info = [error userInfo];
  id failing = [info objectForKey:NSURLErrorFailingURLErrorKey];
  NSString* href = [failing isKindOfClass:[NSURL class]] ? [(NSURL*)failing absoluteString] : nil;
  if (!href) {
    id text = [info objectForKey:NSURLErrorFailingURLStringErrorKey];
    href = [text isKindOfClass:[NSString class]] ? (NSString*)text : nil;
  }
  std::string url = href ? shell::cocoa::str(href) : std::string();
  [self loadAfter:_retry.load_failed(failure, url, shell::load_retry::clock::now())];
}

// A wait replaces the one asked for before it.
- (void)loadAfter:(std::optional<std::chrono::milliseconds>)wait {
  if (!wait) return;
  [_timer invalidate];
  __weak TWNetworkRetry* weak_self = self;
  _timer = shell::cocoa::run_after(*wait, ^{
    [weak_self waitOver];
  });
}

- (void)waitOver {
  _timer = nil;
  if (!_ws) return;
  if (auto url = _retry.due()) (void)shell::cocoa::load(*_ws, *url);
}

- (void)stop {
  if (_monitor) nw_path_monitor_cancel(_monitor);
  _monitor = nil;
  [_timer invalidate];
  _timer = nil;
  _ws = nullptr;
}

@end

namespace shell::cocoa {
namespace {

TWNetworkRetry* retry_of(window_state& ws) {
  return [ws.network_retry isKindOfClass:[TWNetworkRetry class]] ? (TWNetworkRetry*)ws.network_retry : nil;
}

}  // namespace

void watch_network(window_state& ws) { ws.network_retry = [[TWNetworkRetry alloc] initWithState:&ws]; }

void stop_watching_network(window_state& ws) {
  [retry_of(ws) stop];
  ws.network_retry = nil;
}

void network_load_started(window_state& ws, std::string_view url) { [retry_of(ws) loadStarted:url]; }

void network_page_shown(window_state& ws) { [retry_of(ws) pageShown]; }

void network_load_failed(window_state& ws, NSError* error) { [retry_of(ws) loadFailed:error]; }

}  // namespace shell::cocoa
