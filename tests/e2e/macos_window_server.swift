// What the end-to-end harness asks of the window server on macOS, one
// subcommand a run (platform_macos.py compiles this once per run with swiftc):
//
//   windows                     every window (a minimised one too), as JSON lines:
//                               pid, window number, layer, on screen, bounds in
//                               points, and the name where the system gives it
//   permissions                 which of synthetic input, Accessibility and
//                               screen capture this process is granted, as the
//                               system answers (JSON)
//   frontmost                   the application in front: pid and name (JSON)
//   titlebar-inset              what the title bar lays over the top of the
//                               content of a window of the program's style
//                               (full-size content view), in points (JSON)
//   default-browser             the bundle identifier of the default browser
//   quit BUNDLE_ID              quits that application's instances (forced
//                               after 5 s)
//   activate PID                brings the application PID to the front
//   click X Y                   a left click at screen point (X, Y)
//   key KEYCODE [cmd|shift|ctrl|alt ...]   a key press with modifiers
//   type TEXT                   types TEXT as key events of its characters
//   resize PID WIDTH HEIGHT     asks PID's front window for a new frame size
//                               (Accessibility)
//   close PID                   presses the close button of PID's front window
//                               (Accessibility)
//
// The window list gives bounds and owners without any permission; window
// names need screen capture permission and are left out without it. Synthetic
// input and the Accessibility calls need their permission: the harness asks
// `permissions` first and skips what is not granted.
import AppKit
import ApplicationServices
import CoreGraphics
import Foundation

func fail(_ message: String) -> Never {
  FileHandle.standardError.write((message + "\n").data(using: .utf8)!)
  exit(2)
}

func json(_ object: Any) -> String {
  guard let data = try? JSONSerialization.data(withJSONObject: object, options: [.sortedKeys]),
        let text = String(data: data, encoding: .utf8) else { fail("cannot write JSON") }
  return text
}

func windows() {
  let options: CGWindowListOption = [.optionAll, .excludeDesktopElements]
  guard let list = CGWindowListCopyWindowInfo(options, kCGNullWindowID) as? [[String: Any]] else {
    fail("the window server gave no window list")
  }
  for info in list {
    var out: [String: Any] = [:]
    out["pid"] = info[kCGWindowOwnerPID as String] as? Int ?? 0
    out["number"] = info[kCGWindowNumber as String] as? Int ?? 0
    out["layer"] = info[kCGWindowLayer as String] as? Int ?? 0
    out["onscreen"] = info[kCGWindowIsOnscreen as String] as? Bool ?? false
    out["owner"] = info[kCGWindowOwnerName as String] as? String ?? ""
    if let name = info[kCGWindowName as String] as? String { out["name"] = name }
    if let bounds = info[kCGWindowBounds as String] as? [String: Any] {
      out["bounds"] = bounds
    }
    print(json(out))
  }
}

func permissions() {
  print(json([
    "post_events": CGPreflightPostEventAccess(),
    "accessibility": AXIsProcessTrusted(),
    "screen_capture": CGPreflightScreenCaptureAccess(),
  ]))
}

func frontmost() {
  let app = NSWorkspace.shared.frontmostApplication
  print(json([
    "pid": Int(app?.processIdentifier ?? 0),
    "name": app?.localizedName ?? app?.bundleIdentifier ?? "",
  ] as [String: Any]))
}

// A window of the program's style, never shown: its content layout rect is
// the part of the content the title bar does not cover, which is where WebKit
// starts the page in a full-size content view.
func titlebarInset() {
  _ = NSApplication.shared
  let style: NSWindow.StyleMask = [.titled, .closable, .miniaturizable, .resizable, .fullSizeContentView]
  let window = NSWindow(contentRect: NSRect(x: 0, y: 0, width: 1280, height: 860), styleMask: style,
                        backing: .buffered, defer: true)
  let content = window.contentView?.frame ?? NSRect.zero
  let layout = window.contentLayoutRect
  print(json([
    "frame": [window.frame.width, window.frame.height],
    "content": [content.width, content.height],
    "inset": content.maxY - layout.maxY,
  ] as [String: Any]))
}

func defaultBrowser() {
  guard let url = URL(string: "https://example.com"),
        let app = NSWorkspace.shared.urlForApplication(toOpen: url),
        let id = Bundle(url: app)?.bundleIdentifier else { fail("no default browser") }
  print(id)
}

func quit(_ bundleID: String) {
  let running = NSRunningApplication.runningApplications(withBundleIdentifier: bundleID)
  for app in running { app.terminate() }
  let deadline = Date().addingTimeInterval(5)
  while Date() < deadline && running.contains(where: { !$0.isTerminated }) {
    RunLoop.current.run(until: Date().addingTimeInterval(0.2))
  }
  for app in running where !app.isTerminated { app.forceTerminate() }
}

func number(_ text: String) -> Double {
  guard let value = Double(text) else { fail("not a number: \(text)") }
  return value
}

func post(_ event: CGEvent?) {
  guard let event = event else { fail("cannot make the event") }
  event.post(tap: .cghidEventTap)
  usleep(20_000)
}

func click(_ x: Double, _ y: Double) {
  let at = CGPoint(x: x, y: y)
  post(CGEvent(mouseEventSource: nil, mouseType: .mouseMoved, mouseCursorPosition: at, mouseButton: .left))
  post(CGEvent(mouseEventSource: nil, mouseType: .leftMouseDown, mouseCursorPosition: at, mouseButton: .left))
  post(CGEvent(mouseEventSource: nil, mouseType: .leftMouseUp, mouseCursorPosition: at, mouseButton: .left))
}

func key(_ code: CGKeyCode, _ modifiers: [String]) {
  var flags: CGEventFlags = []
  for m in modifiers {
    switch m {
    case "cmd": flags.insert(.maskCommand)
    case "shift": flags.insert(.maskShift)
    case "ctrl": flags.insert(.maskControl)
    case "alt": flags.insert(.maskAlternate)
    default: fail("unknown modifier \(m)")
    }
  }
  for down in [true, false] {
    let event = CGEvent(keyboardEventSource: nil, virtualKey: code, keyDown: down)
    event?.flags = flags
    post(event)
  }
}

func typeText(_ text: String) {
  for unit in text.utf16 {
    for down in [true, false] {
      let event = CGEvent(keyboardEventSource: nil, virtualKey: 0, keyDown: down)
      var chars = [unit]
      event?.keyboardSetUnicodeString(stringLength: 1, unicodeString: &chars)
      post(event)
    }
  }
}

func frontWindow(_ pid: pid_t) -> AXUIElement {
  let app = AXUIElementCreateApplication(pid)
  var value: CFTypeRef?
  let status = AXUIElementCopyAttributeValue(app, kAXWindowsAttribute as CFString, &value)
  guard status == .success, let windows = value as? [AXUIElement], let first = windows.first else {
    fail("no window of process \(pid) through Accessibility (error \(status.rawValue))")
  }
  return first
}

func resize(_ pid: pid_t, _ width: Double, _ height: Double) {
  var size = CGSize(width: width, height: height)
  guard let value = AXValueCreate(.cgSize, &size) else { fail("cannot make the size") }
  let status = AXUIElementSetAttributeValue(frontWindow(pid), kAXSizeAttribute as CFString, value)
  if status != .success { fail("the window refused the size (error \(status.rawValue))") }
}

func closeWindow(_ pid: pid_t) {
  var value: CFTypeRef?
  let window = frontWindow(pid)
  guard AXUIElementCopyAttributeValue(window, kAXCloseButtonAttribute as CFString, &value) == .success,
        let button = value else { fail("the window has no close button") }
  let status = AXUIElementPerformAction(button as! AXUIElement, kAXPressAction as CFString)
  if status != .success { fail("the close button did not take the press (error \(status.rawValue))") }
}

let args = CommandLine.arguments
guard args.count >= 2 else {
  fail("usage: macos_window_server windows|permissions|frontmost|titlebar-inset|default-browser|quit|activate|"
       + "click|key|type|resize|close")
}
switch (args[1], args.count) {
case ("windows", 2): windows()
case ("permissions", 2): permissions()
case ("frontmost", 2): frontmost()
case ("titlebar-inset", 2): titlebarInset()
case ("default-browser", 2): defaultBrowser()
case ("quit", 3): quit(args[2])
case ("activate", 3):
  guard let pid = pid_t(args[2]), let app = NSRunningApplication(processIdentifier: pid) else {
    fail("no application with process id \(args[2])")
  }
  app.activate(options: [.activateIgnoringOtherApps])
case ("click", 4): click(number(args[2]), number(args[3]))
case ("key", 3...):
  guard let code = CGKeyCode(args[2]) else { fail("not a key code: \(args[2])") }
  key(code, Array(args[3...]))
case ("type", 3): typeText(args[2])
case ("resize", 5): resize(pid_t(number(args[2])), number(args[3]), number(args[4]))
case ("close", 3): closeWindow(pid_t(number(args[2])))
default: fail("unknown command or wrong arguments: \(args.dropFirst().joined(separator: " "))")
}
