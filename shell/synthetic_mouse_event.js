// A press or release of the mouse's back or forward button, dispatched as the
// page's own mousedown or mouseup to the element under the pointer (the
// document element when there is none). Answers whether the page let it go on.
(event) => {
  const target = document.elementFromPoint(event.x, event.y) || document.documentElement;
  if (!target) return true;
  return target.dispatchEvent(new MouseEvent(event.type, {
    bubbles: true, cancelable: true, composed: true, view: window, button: event.button, buttons: 0,
    clientX: event.x, clientY: event.y, screenX: event.x, screenY: event.y,
    shiftKey: event.shiftKey, ctrlKey: event.ctrlKey, altKey: event.altKey, metaKey: event.metaKey,
  }));
}
