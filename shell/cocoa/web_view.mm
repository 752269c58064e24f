// Shell web views on WebKit: their configuration, the navigation delegate's
// translation of WebKit's policy questions into the portable decisions, and
// the mouse and drag events the view answers itself.
#include "shell/cocoa/cocoa_platform.h"
#include "shell/decisions.h"
#include "shell/engine_features.h"
#include "shell/web_data_check.h"
#include "shell/web_view_policy.h"

namespace {

shell::logical_rect rect_of(NSRect rect) {
  return {rect.origin.x, rect.origin.y, rect.size.width, rect.size.height};
}

// Where the pointer is on the page. With a full-size content view under the
// title bar, WebKit keeps the page inside the window's content layout rect
// (what the title bar leaves uncovered), so the page begins that far below
// the view's top. A view without a window has no title bar above it.
std::optional<shell::logical_position> page_point_of(WKWebView* view, NSEvent* event) {
  NSPoint in_view = [view convertPoint:[event locationInWindow] fromView:nil];
  NSRect bounds = [view bounds];
  NSWindow* window = [view window];
  NSRect layout = window ? [view convertRect:[window contentLayoutRect] fromView:nil] : bounds;
  bool flipped = [view isFlipped];
  shell::view_geometry geometry{.height = NSHeight(bounds),
                                .flipped = flipped,
                                .top_inset = shell::top_inset_above(rect_of(bounds), rect_of(layout), flipped)};
  return shell::page_point({in_view.x, in_view.y}, geometry);
}

// The back and forward buttons of a mouse reach the page as DOM events first;
// only a release the page did not cancel moves through the history.
bool send_extra_button(WKWebView* view, NSEvent* event, bool press) {
  NSInteger number = [event buttonNumber];
  if (number != 3 && number != 4) return false;
  auto on_page = page_point_of(view, event);
  if (!on_page) return false;
  NSEventModifierFlags flags = [event modifierFlags];
  shell::pointer_event pointer{
      .button = number == 3 ? shell::extra_mouse_button::back : shell::extra_mouse_button::forward,
      .press = press,
      .x = on_page->x,
      .y = on_page->y,
      .shift = (flags & NSEventModifierFlagShift) != 0,
      .ctrl = (flags & NSEventModifierFlagControl) != 0,
      .alt = (flags & NSEventModifierFlagOption) != 0,
      .meta = (flags & NSEventModifierFlagCommand) != 0};
  __weak WKWebView* weak_view = view;
  [view evaluateJavaScript:shell::cocoa::ns(shell::synthetic_mouse_event_script(pointer))
         completionHandler:^(id result, NSError* error) {
           bool not_cancelled = !error && [result isKindOfClass:[NSNumber class]] && [(NSNumber*)result boolValue];
           WKWebView* answered = weak_view;
           if (!answered) return;
           switch (shell::history_move_after(pointer, !not_cancelled)) {
             case shell::history_move::back: [answered goBack]; break;
             case shell::history_move::forward: [answered goForward]; break;
             case shell::history_move::none: break;
           }
         }];
  return true;
}

}  // namespace

@interface TWWebView : WKWebView
@property(nonatomic, assign) BOOL takesFileDrags;
@end

@implementation TWWebView

// The first click into an inactive window only activates it.
- (BOOL)acceptsFirstMouse:(NSEvent*)event {
  (void)event;
  return NO;
}

- (void)otherMouseDown:(NSEvent*)event {
  if (!send_extra_button(self, event, true)) [super otherMouseDown:event];
}

- (void)otherMouseUp:(NSEvent*)event {
  if (!send_extra_button(self, event, false)) [super otherMouseUp:event];
}

// With the shell's drag-and-drop handler on, the shell takes file drags
// itself and the page sees none of them; off, WebKit's own handling stands.
// AppKit declares the drag methods as optional, so WebKit's are asked for
// before they are called.
- (shell::drag_answer)answerDrag:(id<NSDraggingInfo>)sender method:(SEL)method {
  bool carries_files = [[[sender draggingPasteboard] types] containsObject:NSPasteboardTypeFileURL];
  return shell::decide_drag(self.takesFileDrags, carries_files, [WKWebView instancesRespondToSelector:method]);
}

- (NSDragOperation)draggingEntered:(id<NSDraggingInfo>)sender {
  switch ([self answerDrag:sender method:_cmd]) {
    case shell::drag_answer::take_file: return NSDragOperationCopy;
    case shell::drag_answer::pass_to_engine: return [super draggingEntered:sender];
    case shell::drag_answer::refuse: break;
  }
  return NSDragOperationNone;
}

- (NSDragOperation)draggingUpdated:(id<NSDraggingInfo>)sender {
  switch ([self answerDrag:sender method:_cmd]) {
    case shell::drag_answer::take_file: return NSDragOperationCopy;
    case shell::drag_answer::pass_to_engine: return [super draggingUpdated:sender];
    case shell::drag_answer::refuse: break;
  }
  return NSDragOperationNone;
}

- (void)draggingExited:(id<NSDraggingInfo>)sender {
  if ([self answerDrag:sender method:_cmd] == shell::drag_answer::pass_to_engine) [super draggingExited:sender];
}

- (BOOL)performDragOperation:(id<NSDraggingInfo>)sender {
  switch ([self answerDrag:sender method:_cmd]) {
    case shell::drag_answer::take_file: return YES;
    case shell::drag_answer::pass_to_engine: return [super performDragOperation:sender];
    case shell::drag_answer::refuse: break;
  }
  return NO;
}

@end

@interface TWNavigationDelegate : NSObject <WKNavigationDelegate>
- (instancetype)initWithState:(shell::cocoa::window_state*)ws;
@end

@implementation TWNavigationDelegate {
  shell::cocoa::window_state* _ws;
}

- (instancetype)initWithState:(shell::cocoa::window_state*)ws {
  if ((self = [super init])) _ws = ws;
  return self;
}

// Every frame's navigations, and those with no target frame, are put to the hook alike.
- (void)webView:(WKWebView*)webView
    decidePolicyForNavigationAction:(WKNavigationAction*)navigationAction
                    decisionHandler:(void (^)(WKNavigationActionPolicy))decisionHandler {
  (void)webView;
  shell::navigation_request request;
  request.is_download = [navigationAction shouldPerformDownload];
  NSURL* url = [[navigationAction request] URL];
  std::string href;
  if (url) {
    href = shell::cocoa::str([url absoluteString]);
    request.url = href;
  }
  static const shell::navigation_hook no_hook;
  const shell::navigation_hook& hook = _ws ? _ws->on_navigation : no_hook;
  bool proceed = shell::decide_navigation(request, hook) == shell::navigation_verdict::proceed;
  decisionHandler(proceed ? WKNavigationActionPolicyAllow : WKNavigationActionPolicyCancel);
}

// Never a download, even for what comes as an attachment.
- (void)webView:(WKWebView*)webView
    decidePolicyForNavigationResponse:(WKNavigationResponse*)navigationResponse
                      decisionHandler:(void (^)(WKNavigationResponsePolicy))decisionHandler {
  (void)webView;
  std::string mime_type = shell::cocoa::str([[navigationResponse response] MIMEType]);
  shell::frame_response facts{.mime_type = mime_type,
                              .main_frame = [navigationResponse isForMainFrame] == YES,
                              .engine_can_show = [navigationResponse canShowMIMEType] == YES};
  // WebKit's PDF view on macOS finishes its document like any other.
  switch (shell::decide_response(facts, shell::engine_traits{.pdf_viewer_finishes = true})) {
    case shell::response_answer::load: decisionHandler(WKNavigationResponsePolicyAllow); break;
    case shell::response_answer::refuse: decisionHandler(WKNavigationResponsePolicyCancel); break;
  }
}

// At the start of a provisional load the view's URL is the page it is on its way to.
- (void)webView:(WKWebView*)webView didStartProvisionalNavigation:(WKNavigation*)navigation {
  (void)navigation;
  if (!_ws || _ws->view != webView) return;
  std::string url = shell::cocoa::str([[webView URL] absoluteString]);
  _ws->restart.load_started(url);
  shell::cocoa::network_load_started(*_ws, url);
}

- (void)webView:(WKWebView*)webView didCommitNavigation:(WKNavigation*)navigation {
  (void)navigation;
  if (!_ws || _ws->view != webView) return;
  _ws->restart.page_committed();
  shell::cocoa::network_page_shown(*_ws);
}

// A page that fails to load shows nothing: no error page. A first page that
// failed for the network is loaded again once the network is there.
- (void)webView:(WKWebView*)webView
    didFailProvisionalNavigation:(WKNavigation*)navigation
                       withError:(NSError*)error {
  (void)navigation;
  if (_ws && _ws->view == webView) shell::cocoa::network_load_failed(*_ws, error);
}

// The web content process ended unexpectedly: show the page again once the
// wait is over. The window's detach drops a waiting restart.
- (void)webViewWebContentProcessDidTerminate:(WKWebView*)webView {
  if (!_ws || _ws->view != webView) return;
  auto wait = _ws->restart.process_ended(shell::content_restart::clock::now());
  if (!wait) return;
  shell::cocoa::window_state* ws = _ws;
  ws->restart_timer = shell::cocoa::run_after(*wait, ^{
    ws->restart_timer = nil;
    shell::restart_action action = ws->restart.due();
    switch (action.what) {
      case shell::restart_action::kind::reload: [ws->view reload]; break;
      case shell::restart_action::kind::load: (void)shell::cocoa::load(*ws, action.url); break;
      case shell::restart_action::kind::none: break;
    }
  });
}

@end

namespace shell::cocoa {
namespace {

// Preferences without a property of their own are set by name, and only where
// this WebKit has a setter for the name: setting one it lacks would throw.
void set_by_key(WKPreferences* preferences, std::span<const keyed_preference> wanted) {
  auto answers = [preferences](std::string_view selector) {
    return static_cast<bool>([preferences respondsToSelector:NSSelectorFromString(ns(selector))]);
  };
  for (const keyed_preference& preference : settable_preferences(wanted, answers))
    [preferences setValue:[NSNumber numberWithBool:preference.value] forKey:ns(preference.key)];
}

WKWebViewConfiguration* new_configuration(window_state& ws) {
  WKWebViewConfiguration* configuration = [[WKWebViewConfiguration alloc] init];
  [configuration setWebsiteDataStore:ws.owner->data_store()];
  WKPreferences* preferences = [configuration preferences];
  const keyed_preference by_key[] = {developer_extras, picture_in_picture};
  set_by_key(preferences, by_key);
  if (@available(macOS 12.3, *)) {
    [preferences setElementFullscreenEnabled:YES];
  } else {
    const keyed_preference older[] = {full_screen};
    set_by_key(preferences, older);
  }
  [preferences setTabFocusesLinks:YES];
  [configuration setMediaTypesRequiringUserActionForPlayback:WKAudiovisualMediaTypeNone];
  add_bridge([configuration userContentController], ws);
  add_asset_scheme(configuration, ws.owner->config().assets);
  return configuration;
}

}  // namespace

// WebKit keeps the default store in files of its own under ~/Library, by the
// bundle identifier: the shell sees only whether that folder can take it.
WKWebsiteDataStore* cocoa_platform::data_store() {
  if (!data_store_) {
    NSURL* library = [[[NSFileManager defaultManager] URLsForDirectory:NSLibraryDirectory
                                                             inDomains:NSUserDomainMask] firstObject];
    web_data_outcome kept;
    if (library) {
      const std::filesystem::path folders[] = {str([library path])};
      kept = prepare_web_data(folders, folder_ownership::system, {}, wall_clock::now());
    }
    write_notices(kept);
    // The system's persistent store for the application: cookies and storage
    // outlive the process; otherwise a store in memory, for this session.
    data_store_ = kept.keeping == web_data_keeping::persistent ? [WKWebsiteDataStore defaultDataStore]
                                                               : [WKWebsiteDataStore nonPersistentDataStore];
  }
  return data_store_;
}

// WebKit reads this user default once, when it makes its first web view
// (WebKit's TextCheckerMac.mm), and writes the user's own choice from the
// context menu's spelling items to it. Registered, the default is never
// written: the user's choice, kept in the application's defaults, wins. The
// languages are the system spell checker's own automatic choice.
void check_spelling_by_default() {
  NSMutableDictionary<NSString*, id>* defaults = [NSMutableDictionary dictionary];
  [defaults setObject:[NSNumber numberWithBool:YES] forKey:@"WebContinuousSpellCheckingEnabled"];
  [[NSUserDefaults standardUserDefaults] registerDefaults:defaults];
}

WKWebView* new_web_view(window_state& ws, NSRect frame) {
  TWWebView* view = [[TWWebView alloc] initWithFrame:frame configuration:new_configuration(ws)];
  if (!view) {
    remove_bridge(ws);
    return nil;
  }
  [view setTakesFileDrags:ws.drag_drop_handler];
  [view setAllowsLinkPreview:YES];
  [view setAllowsBackForwardNavigationGestures:NO];
  if (@available(macOS 13.3, *)) [view setInspectable:YES];
  ws.navigation_delegate = [[TWNavigationDelegate alloc] initWithState:&ws];
  ws.ui_delegate = new_ui_delegate(ws);
  [view setNavigationDelegate:ws.navigation_delegate];
  [view setUIDelegate:ws.ui_delegate];
  return view;
}

result<> load(window_state& ws, std::string_view href) {
  NSURL* url = [NSURL URLWithString:ns(href)];
  if (!url) return fail("WebKit cannot load " + std::string(href));
  // WebKit reports the provisional start only once the web content process
  // has taken the load up; a process that ends before that must still find
  // where the view was going.
  ws.restart.load_requested(href);
  [ws.view loadRequest:[NSURLRequest requestWithURL:url]];
  return {};
}

}  // namespace shell::cocoa
