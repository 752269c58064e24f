// The About panel on AppKit: the standard panel, given the About item's
// details that are present; the system finds the rest in the bundle.
#include <cstring>

#include "shell/cocoa/cocoa_platform.h"

namespace {

// The stored pixels are straight (not premultiplied) RGBA, rows from the top.
NSImage* image_of(const shell::rgba_image& icon) {
  if (!icon.drawable()) return nil;
  NSBitmapImageRep* pixels = [[NSBitmapImageRep alloc] initWithBitmapDataPlanes:nullptr
                                                                     pixelsWide:static_cast<NSInteger>(icon.width)
                                                                     pixelsHigh:static_cast<NSInteger>(icon.height)
                                                                  bitsPerSample:8
                                                                samplesPerPixel:4
                                                                       hasAlpha:YES
                                                                       isPlanar:NO
                                                                 colorSpaceName:NSDeviceRGBColorSpace
                                                                   bitmapFormat:NSBitmapFormatAlphaNonpremultiplied
                                                                    bytesPerRow:static_cast<NSInteger>(icon.stride())
                                                                   bitsPerPixel:32];
  if (!pixels || ![pixels bitmapData]) return nil;
  std::memcpy([pixels bitmapData], icon.rgba.data(), icon.rgba.size());
  NSImage* image = [[NSImage alloc] initWithSize:NSMakeSize(icon.width, icon.height)];
  [image addRepresentation:pixels];
  return image;
}

void show_about_panel(const shell::about_details& details) {
  using shell::cocoa::ns;
  NSMutableDictionary<NSAboutPanelOptionKey, id>* options = [NSMutableDictionary dictionary];
  if (details.name) [options setObject:ns(*details.name) forKey:NSAboutPanelOptionApplicationName];
  if (details.version) [options setObject:ns(*details.version) forKey:NSAboutPanelOptionApplicationVersion];
  if (details.short_version) [options setObject:ns(*details.short_version) forKey:NSAboutPanelOptionVersion];
  if (details.copyright) [options setObject:ns(*details.copyright) forKey:@"Copyright"];
  if (details.icon)
    if (NSImage* icon = image_of(*details.icon)) [options setObject:icon forKey:NSAboutPanelOptionApplicationIcon];
  if (details.credits)
    [options setObject:[[NSAttributedString alloc] initWithString:ns(*details.credits)]
                forKey:NSAboutPanelOptionCredits];
  // Authors have no place in the macOS panel.
  [NSApp orderFrontStandardAboutPanelWithOptions:options];
}

}  // namespace

@interface TWAboutTarget : NSObject
- (instancetype)initWithDetails:(const shell::about_details&)details;
- (void)showAbout:(id)sender;
@end

@implementation TWAboutTarget {
  shell::about_details _details;
}

- (instancetype)initWithDetails:(const shell::about_details&)details {
  if ((self = [super init])) _details = details;
  return self;
}

- (void)showAbout:(id)sender {
  (void)sender;
  show_about_panel(_details);
}

@end

namespace shell::cocoa {

NSObject* new_about_target(const about_details& details) { return [[TWAboutTarget alloc] initWithDetails:details]; }

SEL about_action() { return @selector(showAbout:); }

}  // namespace shell::cocoa
