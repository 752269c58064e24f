// The Apple API that shell/cocoa uses, and only that, stated from Apple's
// developer documentation so that the shell can be compiled on a machine
// without the macOS SDK. One declaration per documented signature. It is our
// statement, not Apple's headers: when the shell starts using something new,
// add it here as Apple declares it (class, category or protocol, kinds,
// ownership); check_apple_api.py holds every declaration against tables
// generated from Apple's SDK headers (apple-api/) and fails on any that the
// SDK does not have as written; the Network framework's against rows recorded
// by hand from the same bindings (apple-api/network.tsv).
//
// WebKit declarations carry the marks of WebKit's own headers (TW_MACOS):
// the same release where WebKit marks the declaration itself, none where it
// takes its class's; apple-api/webkit-availability.tsv records them. AppKit
// and Foundation marks come from the documentation. The syntax check reads
// this header for a macOS target, so the marks are enforced as on a Mac.
//
// One deliberate difference: the delegate protocols list only the methods
// the shell implements, and as required, where Apple's are optional. So a
// delegate method whose name is misspelt fails the check ("method in
// protocol not implemented") instead of silently never being called.
#pragma once

#include <stddef.h>
#include <stdint.h>

#define TW_MACOS(since) __attribute__((availability(macos, introduced = since)))
#define TW_MACOS_DEPRECATED(since, until) __attribute__((availability(macos, introduced = since, deprecated = until)))

// ---------------------------------------------------------------------------
// Objective-C basics (objc/objc.h, Foundation's NSObjCRuntime)

typedef signed char BOOL;
#define YES __objc_yes
#define NO __objc_no
#define nil nullptr

typedef long NSInteger;
typedef unsigned long NSUInteger;
typedef double CGFloat;
typedef double NSTimeInterval;

@class NSString, NSArray, NSDictionary, NSURL, NSURLRequest, NSError, NSCoder;

@protocol NSObject
- (BOOL)isEqual:(id)object;
- (BOOL)isKindOfClass:(Class)aClass;
- (BOOL)respondsToSelector:(SEL)aSelector;
@end

__attribute__((objc_root_class))
@interface NSObject <NSObject>
+ (instancetype)alloc;
+ (instancetype)new;
+ (Class)class;
+ (BOOL)instancesRespondToSelector:(SEL)aSelector;
- (instancetype)init;
@end

@protocol NSCopying
- (id)copyWithZone:(void*)zone;
@end

// NSKeyValueCoding: how the web view's preferences without a property of their
// own are set.
@interface NSObject (NSKeyValueCoding)
- (void)setValue:(id)value forKey:(NSString*)key;
@end

typedef struct {
  unsigned long state;
  id __unsafe_unretained* itemsPtr;
  unsigned long* mutationsPtr;
  unsigned long extra[5];
} NSFastEnumerationState;

@protocol NSFastEnumeration
- (NSUInteger)countByEnumeratingWithState:(NSFastEnumerationState*)state
                                  objects:(id __unsafe_unretained[])buffer
                                    count:(NSUInteger)len;
@end

// ---------------------------------------------------------------------------
// Foundation

typedef NSUInteger NSStringEncoding;
enum : NSStringEncoding { NSUTF8StringEncoding = 4 };

typedef unsigned short unichar;

@interface NSString : NSObject <NSCopying>
- (instancetype)initWithBytes:(const void*)bytes length:(NSUInteger)len encoding:(NSStringEncoding)encoding;
@property(readonly) const char* UTF8String;
@property(readonly) NSUInteger length;
- (unichar)characterAtIndex:(NSUInteger)index;
- (BOOL)isEqualToString:(NSString*)aString;
@end

@interface NSAttributedString : NSObject
- (instancetype)initWithString:(NSString*)str;
@end

@interface NSValue : NSObject
@end

@interface NSNumber : NSValue
+ (NSNumber*)numberWithBool:(BOOL)value;
@property(readonly) BOOL boolValue;
@property(readonly) double doubleValue;
@end

@interface NSArray<__covariant ObjectType> : NSObject <NSFastEnumeration>
@property(readonly) NSUInteger count;
@property(readonly) ObjectType firstObject TW_MACOS(10.6);
- (BOOL)containsObject:(ObjectType)anObject;
@end

@interface NSDictionary<__covariant KeyType, __covariant ObjectType> : NSObject
- (ObjectType)objectForKey:(KeyType)aKey;
@end

@interface NSMutableDictionary<KeyType, ObjectType> : NSDictionary<KeyType, ObjectType>
+ (instancetype)dictionary;
- (void)setObject:(ObjectType)anObject forKey:(id<NSCopying>)aKey;
@end

@interface NSData : NSObject
+ (instancetype)dataWithBytes:(const void*)bytes length:(NSUInteger)length;
@end

@interface NSURL : NSObject <NSCopying>
+ (instancetype)URLWithString:(NSString*)URLString;
@property(readonly, copy) NSString* absoluteString;
@property(readonly, copy) NSString* path;
@end

enum NSSearchPathDirectory : NSUInteger {
  NSLibraryDirectory = 5,
} TW_MACOS(10.0);
typedef enum NSSearchPathDirectory NSSearchPathDirectory;

typedef NSUInteger NSSearchPathDomainMask;
enum : NSSearchPathDomainMask {
  NSUserDomainMask = 1,
} TW_MACOS(10.0);

@interface NSFileManager : NSObject
@property(class, readonly, strong) NSFileManager* defaultManager;
- (NSArray<NSURL*>*)URLsForDirectory:(NSSearchPathDirectory)directory
                           inDomains:(NSSearchPathDomainMask)domainMask TW_MACOS(10.6);
@end

// The application's defaults: registered ones sit below what the user or
// WebKit writes, and are never written themselves.
@interface NSUserDefaults : NSObject
@property(class, readonly, strong) NSUserDefaults* standardUserDefaults;
- (void)registerDefaults:(NSDictionary<NSString*, id>*)registrationDictionary;
@end

@interface NSURLRequest : NSObject
+ (instancetype)requestWithURL:(NSURL*)URL;
@property(readonly, copy) NSURL* URL;
@end

@interface NSURLResponse : NSObject
- (instancetype)initWithURL:(NSURL*)URL
                   MIMEType:(NSString*)MIMEType
      expectedContentLength:(NSInteger)length
           textEncodingName:(NSString*)name;
@property(readonly, copy) NSString* MIMEType;
@end

typedef NSString* NSErrorDomain;
extern "C" NSErrorDomain const NSURLErrorDomain;
enum : NSInteger { NSURLErrorFileDoesNotExist = -1100 };

@interface NSError : NSObject
+ (instancetype)errorWithDomain:(NSErrorDomain)domain code:(NSInteger)code userInfo:(NSDictionary*)dict;
@property(readonly, copy) NSErrorDomain domain;
@property(readonly) NSInteger code;
@property(readonly, copy) NSDictionary* userInfo;
@end

// The page a URL loading error is about, as an NSURL and as text.
extern "C" NSString* const NSURLErrorFailingURLErrorKey TW_MACOS(10.6);
extern "C" NSString* const NSURLErrorFailingURLStringErrorKey TW_MACOS(10.6);

extern "C" SEL NSSelectorFromString(NSString* aSelectorName);

@interface NSNotification : NSObject
@property(readonly, retain) id object;
@end

@interface NSThread : NSObject
@property(class, readonly) BOOL isMainThread;
@end

// Timers on the main run loop: the shell's waits (a restart after a crash,
// a load once the network is back).
typedef NSString* NSRunLoopMode;
extern "C" NSRunLoopMode const NSRunLoopCommonModes;

@interface NSTimer : NSObject
+ (NSTimer*)timerWithTimeInterval:(NSTimeInterval)interval
                          repeats:(BOOL)repeats
                            block:(void (^)(NSTimer* timer))block TW_MACOS(10.12);
- (void)invalidate;
@end

@interface NSRunLoop : NSObject
@property(class, readonly, strong) NSRunLoop* mainRunLoop;
- (void)addTimer:(NSTimer*)timer forMode:(NSRunLoopMode)mode;
@end

extern "C" NSString* const NSUserActivityTypeBrowsingWeb TW_MACOS(10.10);

@interface NSUserActivity : NSObject
@property(readonly, copy) NSString* activityType;
@property(copy) NSURL* webpageURL;
@end

// libdispatch: the main queue runs on the main thread, inside the event loop;
// a signal source delivers a signal there instead of its default action.
// Dispatch objects are Objective-C objects under ARC.
@protocol OS_dispatch_object <NSObject>
@end
typedef NSObject<OS_dispatch_object>* dispatch_object_t;
@protocol OS_dispatch_queue <OS_dispatch_object>
@end
typedef NSObject<OS_dispatch_queue>* dispatch_queue_t;
@protocol OS_dispatch_source <OS_dispatch_object>
@end
typedef NSObject<OS_dispatch_source>* dispatch_source_t;
typedef void (^dispatch_block_t)(void);
typedef const struct dispatch_source_type_s* dispatch_source_type_t;
extern "C" const struct dispatch_source_type_s _dispatch_source_type_signal TW_MACOS(10.6);
#define DISPATCH_SOURCE_TYPE_SIGNAL (&_dispatch_source_type_signal)
extern "C" dispatch_queue_t dispatch_get_main_queue(void) TW_MACOS(10.6);
extern "C" void dispatch_async(dispatch_queue_t queue, dispatch_block_t block) TW_MACOS(10.6);
extern "C" dispatch_source_t dispatch_source_create(dispatch_source_type_t type, uintptr_t handle, uintptr_t mask,
                                                    dispatch_queue_t queue) TW_MACOS(10.6);
extern "C" void dispatch_source_set_event_handler(dispatch_source_t source, dispatch_block_t handler) TW_MACOS(10.6);
extern "C" void dispatch_resume(dispatch_object_t object) TW_MACOS(10.6);

// ---------------------------------------------------------------------------
// Network: the path monitor says whether the system has a usable network,
// and again whenever that changes. Its objects are Objective-C objects under
// ARC, as libdispatch's are; the monitor is returned retained.

@protocol OS_nw_path <NSObject>
@end
typedef NSObject<OS_nw_path>* nw_path_t;
@protocol OS_nw_path_monitor <NSObject>
@end
typedef NSObject<OS_nw_path_monitor>* nw_path_monitor_t;
typedef enum {
  nw_path_status_invalid = 0,
  nw_path_status_satisfied = 1,
  nw_path_status_unsatisfied = 2,
  nw_path_status_satisfiable = 3,
} nw_path_status_t;
typedef void (^nw_path_monitor_update_handler_t)(nw_path_t path);
extern "C" __attribute__((ns_returns_retained)) nw_path_monitor_t nw_path_monitor_create(void) TW_MACOS(10.14);
extern "C" void nw_path_monitor_set_queue(nw_path_monitor_t monitor, dispatch_queue_t queue) TW_MACOS(10.14);
extern "C" void nw_path_monitor_set_update_handler(nw_path_monitor_t monitor,
                                                   nw_path_monitor_update_handler_t update_handler) TW_MACOS(10.14);
extern "C" void nw_path_monitor_start(nw_path_monitor_t monitor) TW_MACOS(10.14);
extern "C" void nw_path_monitor_cancel(nw_path_monitor_t monitor) TW_MACOS(10.14);
extern "C" nw_path_status_t nw_path_get_status(nw_path_t path) TW_MACOS(10.14);

// ---------------------------------------------------------------------------
// Geometry (Foundation's NSGeometry, CoreGraphics' CGGeometry)

struct CGPoint {
  CGFloat x;
  CGFloat y;
};
struct CGSize {
  CGFloat width;
  CGFloat height;
};
struct CGRect {
  CGPoint origin;
  CGSize size;
};
typedef CGPoint NSPoint;
typedef CGSize NSSize;
typedef CGRect NSRect;

inline NSPoint NSMakePoint(CGFloat x, CGFloat y) { return NSPoint{x, y}; }
inline NSSize NSMakeSize(CGFloat w, CGFloat h) { return NSSize{w, h}; }
inline NSRect NSMakeRect(CGFloat x, CGFloat y, CGFloat w, CGFloat h) { return NSRect{{x, y}, {w, h}}; }
inline CGFloat NSHeight(NSRect aRect) { return aRect.size.height; }

// ---------------------------------------------------------------------------
// AppKit

@class NSWindow, NSMenu, NSEvent, NSImage, NSPasteboard, NSAppearance, NSGraphicsContext;

@interface NSResponder : NSObject
- (void)otherMouseDown:(NSEvent*)event;
- (void)otherMouseUp:(NSEvent*)event;
@end

typedef NSUInteger NSEventModifierFlags;
enum : NSEventModifierFlags {
  NSEventModifierFlagShift = 1UL << 17,
  NSEventModifierFlagControl = 1UL << 18,
  NSEventModifierFlagOption = 1UL << 19,
  NSEventModifierFlagCommand = 1UL << 20,
} TW_MACOS(10.12);

enum NSEventType : NSUInteger {
  NSEventTypeApplicationDefined = 15,
} TW_MACOS(10.12);
typedef enum NSEventType NSEventType;

@interface NSEvent : NSObject
+ (NSEvent*)otherEventWithType:(NSEventType)type
                      location:(NSPoint)location
                 modifierFlags:(NSEventModifierFlags)flags
                     timestamp:(NSTimeInterval)time
                  windowNumber:(NSInteger)wNum
                       context:(NSGraphicsContext*)unusedPassNil
                       subtype:(short)subtype
                         data1:(NSInteger)d1
                         data2:(NSInteger)d2;
@property(readonly) NSInteger buttonNumber;
@property(readonly) NSPoint locationInWindow;
@property(readonly) NSEventModifierFlags modifierFlags;
@end

typedef NSUInteger NSAutoresizingMaskOptions;
enum : NSAutoresizingMaskOptions {
  NSViewWidthSizable = 2,
  NSViewHeightSizable = 16,
};

@interface NSView : NSResponder
- (instancetype)initWithFrame:(NSRect)frameRect;
@property NSRect frame;
@property(readonly) NSRect bounds;
@property(readonly, getter=isFlipped) BOOL flipped;
@property NSAutoresizingMaskOptions autoresizingMask;
@property(readonly, unsafe_unretained) NSWindow* window;
- (NSPoint)convertPoint:(NSPoint)point fromView:(NSView*)view;
- (NSRect)convertRect:(NSRect)rect fromView:(NSView*)view;
- (BOOL)acceptsFirstMouse:(NSEvent*)event;
@end

// The shell never makes one: AppKit declares the cut, copy, paste and select
// all actions here, which is where the Edit menu's selectors come from. The
// web view answers them through the responder chain.
@interface NSText : NSView
- (void)cut:(id)sender;
- (void)copy:(id)sender;
- (void)paste:(id)sender;
- (void)selectAll:(id)sender;
@end

typedef NSUInteger NSDragOperation;
enum : NSDragOperation {
  NSDragOperationNone = 0,
  NSDragOperationCopy = 1,
};

typedef NSString* NSPasteboardType;
extern "C" NSPasteboardType const NSPasteboardTypeFileURL TW_MACOS(10.13);

@interface NSPasteboard : NSObject
@property(readonly, copy) NSArray<NSPasteboardType>* types;
@end

@protocol NSDraggingInfo <NSObject>
@property(readonly) NSPasteboard* draggingPasteboard;
@end

// NSView answers these for the web view, which is its own drag destination.
@protocol NSDraggingDestination <NSObject>
- (NSDragOperation)draggingEntered:(id<NSDraggingInfo>)sender;
- (NSDragOperation)draggingUpdated:(id<NSDraggingInfo>)sender;
- (void)draggingExited:(id<NSDraggingInfo>)sender;
- (BOOL)performDragOperation:(id<NSDraggingInfo>)sender;
@end

typedef NSUInteger NSWindowStyleMask;
enum : NSWindowStyleMask {
  NSWindowStyleMaskTitled = 1 << 0,
  NSWindowStyleMaskClosable = 1 << 1,
  NSWindowStyleMaskMiniaturizable = 1 << 2,
  NSWindowStyleMaskResizable = 1 << 3,
  NSWindowStyleMaskFullSizeContentView = 1 << 15,
} TW_MACOS(10.12);

enum NSBackingStoreType : NSUInteger {
  NSBackingStoreBuffered = 2,
};
typedef enum NSBackingStoreType NSBackingStoreType;

enum NSWindowTitleVisibility : NSInteger {
  NSWindowTitleVisible = 0,
  NSWindowTitleHidden = 1,
} TW_MACOS(10.10);
typedef enum NSWindowTitleVisibility NSWindowTitleVisibility;

enum NSTitlebarSeparatorStyle : NSInteger {
  NSTitlebarSeparatorStyleAutomatic = 0,
  NSTitlebarSeparatorStyleNone = 1,
  NSTitlebarSeparatorStyleLine = 2,
  NSTitlebarSeparatorStyleShadow = 3,
} TW_MACOS(11.0);
typedef enum NSTitlebarSeparatorStyle NSTitlebarSeparatorStyle;

@protocol NSWindowDelegate <NSObject>
- (BOOL)windowShouldClose:(NSWindow*)sender;
- (void)windowWillClose:(NSNotification*)notification;
@end

@interface NSWindow : NSResponder
- (instancetype)initWithContentRect:(NSRect)contentRect
                          styleMask:(NSWindowStyleMask)style
                            backing:(NSBackingStoreType)backingStoreType
                              defer:(BOOL)flag;
@property(copy) NSString* title;
@property(weak) id<NSWindowDelegate> delegate;
@property(strong) NSView* contentView;
@property(readonly) NSRect frame;
@property(readonly) NSRect contentLayoutRect TW_MACOS(10.10);
@property NSSize minSize;
@property NSSize contentMaxSize;
@property BOOL titlebarAppearsTransparent TW_MACOS(10.10);
@property NSWindowTitleVisibility titleVisibility TW_MACOS(10.10);
@property NSTitlebarSeparatorStyle titlebarSeparatorStyle TW_MACOS(11.0);
@property(getter=isReleasedWhenClosed) BOOL releasedWhenClosed;
@property BOOL acceptsMouseMovedEvents;
@property(strong) NSAppearance* appearance TW_MACOS(10.14);
@property(readonly, getter=isVisible) BOOL visible;
@property(class) BOOL allowsAutomaticWindowTabbing TW_MACOS(10.12);
- (NSRect)contentRectForFrameRect:(NSRect)frameRect;
- (void)setFrame:(NSRect)frameRect display:(BOOL)flag;
- (void)center;
- (void)makeKeyAndOrderFront:(id)sender;
- (BOOL)makeFirstResponder:(NSResponder*)responder;
- (void)close;
- (void)performClose:(id)sender;
- (void)performMiniaturize:(id)sender;
- (void)performZoom:(id)sender;
- (void)toggleFullScreen:(id)sender TW_MACOS(10.7);
@end

@interface NSMenuItem : NSObject
+ (NSMenuItem*)separatorItem;
- (instancetype)initWithTitle:(NSString*)string action:(SEL)selector keyEquivalent:(NSString*)charCode;
@property(copy) NSString* keyEquivalent;
@property NSEventModifierFlags keyEquivalentModifierMask;
@property(weak) id target;
@property(getter=isEnabled) BOOL enabled;
@property(strong) NSMenu* submenu;
@end

@interface NSMenu : NSObject
- (instancetype)initWithTitle:(NSString*)title;
- (void)addItem:(NSMenuItem*)newItem;
@end

enum NSApplicationActivationPolicy : NSInteger {
  NSApplicationActivationPolicyRegular = 0,
  NSApplicationActivationPolicyAccessory = 1,
  NSApplicationActivationPolicyProhibited = 2,
} TW_MACOS(10.6);
typedef enum NSApplicationActivationPolicy NSApplicationActivationPolicy;

typedef NSString* NSAboutPanelOptionKey;
extern "C" NSAboutPanelOptionKey const NSAboutPanelOptionCredits TW_MACOS(10.13);
extern "C" NSAboutPanelOptionKey const NSAboutPanelOptionApplicationName TW_MACOS(10.13);
extern "C" NSAboutPanelOptionKey const NSAboutPanelOptionApplicationIcon TW_MACOS(10.13);
extern "C" NSAboutPanelOptionKey const NSAboutPanelOptionVersion TW_MACOS(10.13);
extern "C" NSAboutPanelOptionKey const NSAboutPanelOptionApplicationVersion TW_MACOS(10.13);

@class NSApplication;

@protocol NSUserActivityRestoring <NSObject>
@end

@protocol NSApplicationDelegate <NSObject>
- (void)applicationDidFinishLaunching:(NSNotification*)notification;
- (void)applicationWillTerminate:(NSNotification*)notification;
- (BOOL)applicationShouldHandleReopen:(NSApplication*)sender hasVisibleWindows:(BOOL)flag;
- (void)application:(NSApplication*)application openURLs:(NSArray<NSURL*>*)urls TW_MACOS(10.13);
- (BOOL)application:(NSApplication*)application willContinueUserActivityWithType:(NSString*)userActivityType
    TW_MACOS(10.10);
- (BOOL)application:(NSApplication*)application
    continueUserActivity:(NSUserActivity*)userActivity
      restorationHandler:(void (^)(NSArray<id<NSUserActivityRestoring>>* restorableObjects))restorationHandler
    TW_MACOS(10.10);
- (BOOL)applicationSupportsSecureRestorableState:(NSApplication*)app TW_MACOS(12.0);
@end

@interface NSApplication : NSResponder
@property(class, readonly, strong) NSApplication* sharedApplication;
@property(weak) id<NSApplicationDelegate> delegate;
@property(readonly, copy) NSArray<NSWindow*>* windows;
@property(strong) NSMenu* mainMenu;
@property(strong) NSMenu* windowsMenu;
@property(strong) NSMenu* helpMenu TW_MACOS(10.6);
@property(strong) NSMenu* servicesMenu;
- (BOOL)setActivationPolicy:(NSApplicationActivationPolicy)activationPolicy TW_MACOS(10.6);
- (void)activateIgnoringOtherApps:(BOOL)flag TW_MACOS_DEPRECATED(10.0, 14.0);
- (void)activate TW_MACOS(14.0);
- (void)run;
- (void)stop:(id)sender;
- (void)terminate:(id)sender;
- (void)postEvent:(NSEvent*)event atStart:(BOOL)flag;
- (void)hide:(id)sender;
- (void)hideOtherApplications:(id)sender;
- (void)orderFrontStandardAboutPanelWithOptions:(NSDictionary<NSAboutPanelOptionKey, id>*)optionsDictionary
    TW_MACOS(10.13);
@end

extern "C" NSApplication* NSApp;

@interface NSRunningApplication : NSObject
@property(class, readonly) NSRunningApplication* currentApplication;
@property(readonly, copy) NSString* localizedName;
@end

typedef NSInteger NSModalResponse;
enum : NSModalResponse {
  NSModalResponseCancel = 0,
  NSModalResponseOK = 1,
};

@interface NSPanel : NSWindow
@end

@interface NSSavePanel : NSPanel
- (NSModalResponse)runModal;
@end

@interface NSOpenPanel : NSSavePanel
+ (NSOpenPanel*)openPanel;
@property BOOL canChooseFiles;
@property BOOL canChooseDirectories;
@property BOOL allowsMultipleSelection;
@property(readonly) NSArray<NSURL*>* URLs;
@end

typedef NSString* NSColorSpaceName;
extern "C" NSColorSpaceName const NSDeviceRGBColorSpace;

typedef NSUInteger NSBitmapFormat;
enum : NSBitmapFormat {
  NSBitmapFormatAlphaNonpremultiplied = 1 << 1,
} TW_MACOS(10.12);

@interface NSImageRep : NSObject
@end

@interface NSBitmapImageRep : NSImageRep
- (instancetype)initWithBitmapDataPlanes:(unsigned char**)planes
                              pixelsWide:(NSInteger)width
                              pixelsHigh:(NSInteger)height
                           bitsPerSample:(NSInteger)bps
                         samplesPerPixel:(NSInteger)spp
                                hasAlpha:(BOOL)alpha
                                isPlanar:(BOOL)isPlanar
                          colorSpaceName:(NSColorSpaceName)colorSpaceName
                            bitmapFormat:(NSBitmapFormat)bitmapFormat
                             bytesPerRow:(NSInteger)rBytes
                            bitsPerPixel:(NSInteger)pBits;
@property(readonly) unsigned char* bitmapData;
@end

@interface NSImage : NSObject
- (instancetype)initWithSize:(NSSize)size;
- (void)addRepresentation:(NSImageRep*)imageRep;
@end

// ---------------------------------------------------------------------------
// WebKit

@class WKWebView, WKWebViewConfiguration, WKNavigation, WKFrameInfo;

TW_MACOS(10.11)
@interface WKWebsiteDataStore : NSObject
+ (WKWebsiteDataStore*)defaultDataStore TW_MACOS(10.11);
+ (WKWebsiteDataStore*)nonPersistentDataStore TW_MACOS(10.11);
@end

TW_MACOS(10.10)
@interface WKPreferences : NSObject
@property BOOL tabFocusesLinks TW_MACOS(10.12.4);
@property(getter=isElementFullscreenEnabled) BOOL elementFullscreenEnabled TW_MACOS(12.3);
@end

TW_MACOS(11.0)
@interface WKContentWorld : NSObject
@property(class, readonly) WKContentWorld* pageWorld TW_MACOS(11.0);
@end

enum WKUserScriptInjectionTime : NSInteger {
  WKUserScriptInjectionTimeAtDocumentStart = 0,
  WKUserScriptInjectionTimeAtDocumentEnd = 1,
} TW_MACOS(10.10);
typedef enum WKUserScriptInjectionTime WKUserScriptInjectionTime;

TW_MACOS(10.10)
@interface WKUserScript : NSObject
- (instancetype)initWithSource:(NSString*)source
                 injectionTime:(WKUserScriptInjectionTime)injectionTime
              forMainFrameOnly:(BOOL)forMainFrameOnly TW_MACOS(10.10);
@end

TW_MACOS(10.10)
@interface WKScriptMessage : NSObject
@property(readonly, copy) id body;
@property(readonly, weak) WKWebView* webView;
@end

@class WKUserContentController;

@protocol WKScriptMessageHandlerWithReply <NSObject>
- (void)userContentController:(WKUserContentController*)userContentController
      didReceiveScriptMessage:(WKScriptMessage*)message
                 replyHandler:(void (^)(id reply, NSString* errorMessage))replyHandler TW_MACOS(11.0);
@end

TW_MACOS(10.10)
@interface WKUserContentController : NSObject
- (void)addUserScript:(WKUserScript*)userScript;
- (void)addScriptMessageHandlerWithReply:(id<WKScriptMessageHandlerWithReply>)scriptMessageHandlerWithReply
                            contentWorld:(WKContentWorld*)contentWorld
                                    name:(NSString*)name TW_MACOS(11.0);
- (void)removeAllScriptMessageHandlers TW_MACOS(11.0);
@end

TW_MACOS(10.13)
@protocol WKURLSchemeTask <NSObject>
@property(readonly, copy) NSURLRequest* request;
- (void)didReceiveResponse:(NSURLResponse*)response;
- (void)didReceiveData:(NSData*)data;
- (void)didFinish;
- (void)didFailWithError:(NSError*)error;
@end

TW_MACOS(10.13)
@protocol WKURLSchemeHandler <NSObject>
- (void)webView:(WKWebView*)webView startURLSchemeTask:(id<WKURLSchemeTask>)urlSchemeTask TW_MACOS(10.13);
- (void)webView:(WKWebView*)webView stopURLSchemeTask:(id<WKURLSchemeTask>)urlSchemeTask TW_MACOS(10.13);
@end

typedef NSUInteger WKAudiovisualMediaTypes;
enum : WKAudiovisualMediaTypes {
  WKAudiovisualMediaTypeNone = 0,
} TW_MACOS(10.12);

TW_MACOS(10.10)
@interface WKWebViewConfiguration : NSObject <NSCopying>
@property(strong) WKWebsiteDataStore* websiteDataStore TW_MACOS(10.11);
@property(strong) WKPreferences* preferences;
@property(strong) WKUserContentController* userContentController;
@property WKAudiovisualMediaTypes mediaTypesRequiringUserActionForPlayback TW_MACOS(10.12);
- (void)setURLSchemeHandler:(id<WKURLSchemeHandler>)urlSchemeHandler
               forURLScheme:(NSString*)urlScheme TW_MACOS(10.13);
@end

TW_MACOS(10.10)
@interface WKFrameInfo : NSObject
@end

TW_MACOS(10.11)
@interface WKSecurityOrigin : NSObject
@end

TW_MACOS(10.10)
@interface WKNavigationAction : NSObject
@property(readonly, copy) NSURLRequest* request;
@property(readonly) BOOL shouldPerformDownload TW_MACOS(11.3);
@end

TW_MACOS(10.10)
@interface WKNavigationResponse : NSObject
@property(readonly, getter=isForMainFrame) BOOL forMainFrame;
@property(readonly, copy) NSURLResponse* response;
@property(readonly) BOOL canShowMIMEType;
@end

TW_MACOS(10.10)
@interface WKWindowFeatures : NSObject
@property(readonly) NSNumber* x;
@property(readonly) NSNumber* y;
@property(readonly) NSNumber* width;
@property(readonly) NSNumber* height;
@end

TW_MACOS(10.12)
@interface WKOpenPanelParameters : NSObject
@property(readonly) BOOL allowsDirectories TW_MACOS(10.13.4);
@property(readonly) BOOL allowsMultipleSelection TW_MACOS(10.12);
@end

enum WKNavigationActionPolicy : NSInteger {
  WKNavigationActionPolicyCancel = 0,
  WKNavigationActionPolicyAllow = 1,
} TW_MACOS(10.10);
typedef enum WKNavigationActionPolicy WKNavigationActionPolicy;

enum WKNavigationResponsePolicy : NSInteger {
  WKNavigationResponsePolicyCancel = 0,
  WKNavigationResponsePolicyAllow = 1,
} TW_MACOS(10.10);
typedef enum WKNavigationResponsePolicy WKNavigationResponsePolicy;

@protocol WKNavigationDelegate <NSObject>
- (void)webView:(WKWebView*)webView
    decidePolicyForNavigationAction:(WKNavigationAction*)navigationAction
                    decisionHandler:(void (^)(WKNavigationActionPolicy))decisionHandler;
- (void)webView:(WKWebView*)webView
    decidePolicyForNavigationResponse:(WKNavigationResponse*)navigationResponse
                      decisionHandler:(void (^)(WKNavigationResponsePolicy))decisionHandler;
- (void)webView:(WKWebView*)webView didStartProvisionalNavigation:(WKNavigation*)navigation;
- (void)webView:(WKWebView*)webView didCommitNavigation:(WKNavigation*)navigation;
- (void)webView:(WKWebView*)webView
    didFailProvisionalNavigation:(WKNavigation*)navigation
                       withError:(NSError*)error;
- (void)webViewWebContentProcessDidTerminate:(WKWebView*)webView TW_MACOS(10.11);
@end

enum WKMediaCaptureType : NSInteger {
  WKMediaCaptureTypeCamera = 0,
  WKMediaCaptureTypeMicrophone = 1,
  WKMediaCaptureTypeCameraAndMicrophone = 2,
} TW_MACOS(12.0);
typedef enum WKMediaCaptureType WKMediaCaptureType;

enum WKPermissionDecision : NSInteger {
  WKPermissionDecisionPrompt = 0,
  WKPermissionDecisionGrant = 1,
  WKPermissionDecisionDeny = 2,
} TW_MACOS(12.0);
typedef enum WKPermissionDecision WKPermissionDecision;

@protocol WKUIDelegate <NSObject>
- (WKWebView*)webView:(WKWebView*)webView
    createWebViewWithConfiguration:(WKWebViewConfiguration*)configuration
               forNavigationAction:(WKNavigationAction*)navigationAction
                    windowFeatures:(WKWindowFeatures*)windowFeatures;
- (void)webView:(WKWebView*)webView
    runOpenPanelWithParameters:(WKOpenPanelParameters*)parameters
              initiatedByFrame:(WKFrameInfo*)frame
             completionHandler:(void (^)(NSArray<NSURL*>* URLs))completionHandler TW_MACOS(10.12);
- (void)webView:(WKWebView*)webView
    requestMediaCapturePermissionForOrigin:(WKSecurityOrigin*)origin
                          initiatedByFrame:(WKFrameInfo*)frame
                                      type:(WKMediaCaptureType)type
                           decisionHandler:(void (^)(WKPermissionDecision decision))decisionHandler
    TW_MACOS(12.0);
@end

TW_MACOS(10.10)
@interface WKWebView : NSView <NSDraggingDestination>
- (instancetype)initWithFrame:(NSRect)frame configuration:(WKWebViewConfiguration*)configuration;
@property(readonly, copy) WKWebViewConfiguration* configuration;
@property(weak) id<WKNavigationDelegate> navigationDelegate;
@property(weak) id<WKUIDelegate> UIDelegate;
@property(readonly, copy) NSURL* URL;
@property BOOL allowsLinkPreview TW_MACOS(10.11);
@property BOOL allowsBackForwardNavigationGestures;
@property(getter=isInspectable) BOOL inspectable TW_MACOS(13.3);
- (WKNavigation*)loadRequest:(NSURLRequest*)request;
- (WKNavigation*)reload;
- (WKNavigation*)goBack;
- (WKNavigation*)goForward;
- (void)evaluateJavaScript:(NSString*)javaScriptString completionHandler:(void (^)(id result, NSError* error))completionHandler;
@end
