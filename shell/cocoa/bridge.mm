// The script bridge on WebKit: the bridge script as a user script, its
// script-message channel with replies, and the application-asset scheme.
#include "shell/bridge.h"
#include "shell/cocoa/cocoa_platform.h"

@interface TWBridgeHandler : NSObject <WKScriptMessageHandlerWithReply>
- (instancetype)initWithState:(shell::cocoa::window_state*)ws;
@end

@implementation TWBridgeHandler {
  shell::cocoa::window_state* _ws;
}

- (instancetype)initWithState:(shell::cocoa::window_state*)ws {
  if ((self = [super init])) _ws = ws;
  return self;
}

// Every call is answered with its refusal, which rejects the page's promise.
- (void)userContentController:(WKUserContentController*)userContentController
      didReceiveScriptMessage:(WKScriptMessage*)message
                 replyHandler:(void (^)(id reply, NSString* errorMessage))replyHandler {
  (void)userContentController;
  std::string command;
  id body = [message body];
  if ([body isKindOfClass:[NSDictionary class]]) {
    id name = [(NSDictionary*)body objectForKey:@"cmd"];
    if ([name isKindOfClass:[NSString class]]) {
      // All of the name, NULs and lone surrogates included, as the page gave it.
      NSString* text = (NSString*)name;
      std::u16string units([text length], u'\0');
      for (NSUInteger i = 0; i < [text length]; ++i) units[i] = static_cast<char16_t>([text characterAtIndex:i]);
      command = shell::command_name_from_utf16(units);
    }
  }
  WKWebView* view = _ws ? _ws->view : [message webView];
  std::string label = _ws ? _ws->label : std::string();
  shell::bridge_call call{.command = std::move(command),
                          .current_url = shell::cocoa::str([[view URL] absoluteString]),
                          .window_label = label,
                          .webview_label = label};
  replyHandler(nil, shell::cocoa::ns(shell::refuse_bridge_call(call)));
}

@end

@interface TWAssetSchemeHandler : NSObject <WKURLSchemeHandler>
- (instancetype)initWithAssets:(const shell::asset_table*)assets;
@end

@implementation TWAssetSchemeHandler {
  const shell::asset_table* _assets;  // the context's, which lives as long as the application
}

- (instancetype)initWithAssets:(const shell::asset_table*)assets {
  if ((self = [super init])) _assets = assets;
  return self;
}

- (void)webView:(WKWebView*)webView startURLSchemeTask:(id<WKURLSchemeTask>)task {
  (void)webView;
  NSURL* url = [[task request] URL];
  shell::asset_response answer = shell::answer_asset_request(shell::cocoa::str([url path]), *_assets);
  if (answer.status != 200) {
    [task didFailWithError:[NSError errorWithDomain:NSURLErrorDomain code:NSURLErrorFileDoesNotExist userInfo:nil]];
    return;
  }
  NSURLResponse* response = [[NSURLResponse alloc] initWithURL:url
                                                      MIMEType:shell::cocoa::ns(answer.mime_type)
                                         expectedContentLength:static_cast<NSInteger>(answer.body.size())
                                              textEncodingName:nil];
  [task didReceiveResponse:response];
  [task didReceiveData:[NSData dataWithBytes:answer.body.data() length:answer.body.size()]];
  [task didFinish];
}

// Every task is answered at once: there is nothing left to stop.
- (void)webView:(WKWebView*)webView stopURLSchemeTask:(id<WKURLSchemeTask>)task {
  (void)webView;
  (void)task;
}

@end

namespace shell::cocoa {

void add_bridge(WKUserContentController* content, window_state& ws) {
  user_script script = bridge_user_script(ws.label, ws.label, this_system);
  WKUserScriptInjectionTime when =
      script.at_document_start ? WKUserScriptInjectionTimeAtDocumentStart : WKUserScriptInjectionTimeAtDocumentEnd;
  [content addUserScript:[[WKUserScript alloc] initWithSource:ns(script.source)
                                                injectionTime:when
                                             forMainFrameOnly:script.main_frame_only]];
  ws.bridge = [[TWBridgeHandler alloc] initWithState:&ws];
  // The page's own world: the bridge script, which posts the calls, runs there.
  [content addScriptMessageHandlerWithReply:ws.bridge contentWorld:[WKContentWorld pageWorld] name:ns(bridge_channel_name)];
}

void remove_bridge(window_state& ws) {
  if (!ws.bridge) return;
  // The controller holds its handlers strongly: removing them lets the handler go.
  [[[ws.view configuration] userContentController] removeAllScriptMessageHandlers];
  ws.bridge = nil;
}

void add_asset_scheme(WKWebViewConfiguration* configuration, const asset_table& assets) {
  [configuration setURLSchemeHandler:[[TWAssetSchemeHandler alloc] initWithAssets:&assets]
                        forURLScheme:ns(asset_scheme)];
}

}  // namespace shell::cocoa
