// What the end-to-end harness asks of the window server on macOS, one
// subcommand a run (platform_macos.py compiles this once per run with swiftc):
//
//   windows                     every window (a minimised one too), as JSON lines:
//                               pid, window number, layer, on screen, bounds in
//                               points, and the name where the system gives it
//   permissions                 which of synthetic input, Accessibility and
//                               screen capture this process is granted (JSON)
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
  fail("usage: macos_window_server windows|permissions|activate|click|key|type|resize|close")
}
switch (args[1], args.count) {
case ("windows", 2): windows()
case ("permissions", 2): permissions()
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
