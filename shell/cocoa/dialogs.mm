// The web view's user-interface delegate: requests for new windows, file
// pickers and media capture, each to its portable answer. It answers nothing
// else, so script dialogs and the rest get WebKit's own defaults.
#include "shell/cocoa/cocoa_platform.h"
#include "shell/decisions.h"
#include "shell/web_view_policy.h"

namespace {

shell::permission_request media_capture(WKMediaCaptureType type) {
  shell::permission_request request;
  request.what = shell::permission_request::kind::media_capture;
  switch (type) {
    case WKMediaCaptureTypeCamera: request.video = true; break;
    case WKMediaCaptureTypeMicrophone: request.audio = true; break;
    case WKMediaCaptureTypeCameraAndMicrophone:
      request.audio = true;
      request.video = true;
      break;
  }
  return request;
}

shell::new_window_features features_of(WKWindowFeatures* requested) {
  shell::new_window_features features;
  if ([requested width] && [requested height])
    features.size = shell::logical_size{[[requested width] doubleValue], [[requested height] doubleValue]};
  if ([requested x] && [requested y])
    features.position = shell::logical_position{[[requested x] doubleValue], [[requested y] doubleValue]};
  return features;
}

}  // namespace

@interface TWUIDelegate : NSObject <WKUIDelegate>
- (instancetype)initWithState:(shell::cocoa::window_state*)ws;
@end

@implementation TWUIDelegate {
  shell::cocoa::window_state* _ws;
}

- (instancetype)initWithState:(shell::cocoa::window_state*)ws {
  if ((self = [super init])) _ws = ws;
  return self;
}

// Nil makes no window: a script that asked for one gets none.
- (WKWebView*)webView:(WKWebView*)webView
    createWebViewWithConfiguration:(WKWebViewConfiguration*)configuration
               forNavigationAction:(WKNavigationAction*)navigationAction
                    windowFeatures:(WKWindowFeatures*)windowFeatures {
  (void)webView;
  if (!_ws) return nil;
  std::string href = shell::cocoa::str([[[navigationAction request] URL] absoluteString]);
  if (shell::decide_new_window(href, features_of(windowFeatures), _ws->on_new_window) ==
      shell::new_window_response::deny)
    return nil;
  return _ws->owner->open_related_window(configuration);
}

// A modal panel: while it is open the window takes no other input.
- (void)webView:(WKWebView*)webView
    runOpenPanelWithParameters:(WKOpenPanelParameters*)parameters
              initiatedByFrame:(WKFrameInfo*)frame
             completionHandler:(void (^)(NSArray<NSURL*>* URLs))completionHandler {
  (void)webView;
  (void)frame;
  NSOpenPanel* panel = [NSOpenPanel openPanel];
  [panel setCanChooseFiles:YES];
  [panel setCanChooseDirectories:[parameters allowsDirectories]];
  [panel setAllowsMultipleSelection:[parameters allowsMultipleSelection]];
  completionHandler([panel runModal] == NSModalResponseOK ? [panel URLs] : nil);
}

- (void)webView:(WKWebView*)webView
    requestMediaCapturePermissionForOrigin:(WKSecurityOrigin*)origin
                          initiatedByFrame:(WKFrameInfo*)frame
                                      type:(WKMediaCaptureType)type
                           decisionHandler:(void (^)(WKPermissionDecision decision))decisionHandler {
  (void)webView;
  (void)origin;
  (void)frame;
  bool grant = shell::decide_permission(media_capture(type)) == shell::permission_answer::grant;
  decisionHandler(grant ? WKPermissionDecisionGrant : WKPermissionDecisionDeny);
}

@end

namespace shell::cocoa {

NSObject<WKUIDelegate>* new_ui_delegate(window_state& ws) { return [[TWUIDelegate alloc] initWithState:&ws]; }

}  // namespace shell::cocoa
