// Faults the syntax check of shell/cocoa must refuse, one per
// MISSPELT_<case>; each is otherwise correct code of the shell's kind.
#include "shell/cocoa/cocoa_platform.h"

#if defined(MISSPELT_selector)
void show(NSWindow* window) { [window makeKeyAndOrderFrnt:nil]; }
#endif

#if defined(MISSPELT_type)
void show(NSWindw* window) { [window makeKeyAndOrderFront:nil]; }
#endif

#if defined(MISSPELT_delegate_method)
@interface TWMisspeltDelegate : NSObject <NSWindowDelegate>
@end
@implementation TWMisspeltDelegate
- (BOOL)windowShouldClos:(NSWindow*)sender {
  (void)sender;
  return NO;
}
- (void)windowWillClose:(NSNotification*)notification {
  (void)notification;
}
@end
#endif

#if defined(MISSPELT_action)
SEL close_action() { return @selector(performClse:); }
#endif

#if defined(MISSPELT_constant)
WKNavigationActionPolicy allow() { return WKNavigationActionPolicyAlow; }
#endif

#if defined(MISSPELT_unguarded)
void allow_full_screen(WKPreferences* preferences) { [preferences setElementFullscreenEnabled:YES]; }
#endif
