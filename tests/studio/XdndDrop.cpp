// studio_xdnd_drop WINDOW FILE...: drops the files on an X window the way a
// file manager does, through the XDND protocol (enter, position, drop, the
// selection as text/uri-list, finished), for the studio's window tests.
// Exit status 0 once the window said it finished, 1 otherwise.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

std::string UriOf(const char *path) {
  std::string uri = "file://";
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(path); *p; ++p) {
    if (std::isalnum(*p) || std::strchr("/-_.~", *p) != nullptr) {
      uri += char(*p);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", *p);
      uri += hex;
    }
  }
  return uri;
}

// With an empty event mask the X server delivers the message to the client that created the target
// window. Format 32 makes the five values travel as longs.
void Send(Display *display, Window target, Atom type, long l0, long l1, long l2, long l3, long l4) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.display = display;
  event.xclient.window = target;
  event.xclient.message_type = type;
  event.xclient.format = 32;
  event.xclient.data.l[0] = l0;
  event.xclient.data.l[1] = l1;
  event.xclient.data.l[2] = l2;
  event.xclient.data.l[3] = l3;
  event.xclient.data.l[4] = l4;
  XSendEvent(display, target, False, NoEventMask, &event);
  XFlush(display);
}

} // namespace

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: studio_xdnd_drop WINDOW FILE...\n");
    return 2;
  }
  Display *display = XOpenDisplay(nullptr);
  if (display == nullptr) return 1;
  // Base 0 takes the window id in decimal or as 0x hex.
  const Window target = Window(std::strtoul(argv[1], nullptr, 0));
  std::string uris;
  // Each URI, the last included, ends in CR LF, as text/uri-list requires.
  for (int i = 2; i < argc; ++i)
    uris += UriOf(argv[i]) + "\r\n";
  const Window root = DefaultRootWindow(display);
  // Never mapped: it exists to own the selection and to be the address the target answers.
  const Window source = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
  auto atom = [&](const char *name) { return XInternAtom(display, name, False); };
  const Atom selection = atom("XdndSelection"), uriList = atom("text/uri-list");
  // Ownership comes before the first message, since the target may ask for the data as soon as it
  // hears of the drag.
  XSetSelectionOwner(display, selection, source, CurrentTime);
  // The middle of the window, in root coordinates.
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, target, &attributes);
  int x = 0, y = 0;
  Window child;
  XTranslateCoordinates(display, target, root, attributes.width / 2, attributes.height / 2, &x, &y,
                        &child);
  // The top byte carries protocol version 5; the clear low bit says the types fit in this message.
  // XdndPosition then packs the point as x in the high 16 bits and y in the low: 640,400 gives
  // 41943440.
  Send(display, target, atom("XdndEnter"), long(source), 5L << 24, long(uriList), 0, 0);
  Send(display, target, atom("XdndPosition"), long(source), 0, (long(x) << 16) | long(y),
       CurrentTime, long(atom("XdndActionCopy")));
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  bool dropped = false;
  while (std::chrono::steady_clock::now() < until) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      // Only the first status triggers the drop; later ones fall through unanswered.
      if (event.type == ClientMessage && event.xclient.message_type == atom("XdndStatus") &&
          !dropped) {
        if ((event.xclient.data.l[1] & 1) == 0) return 1; // refused
        Send(display, target, atom("XdndDrop"), long(source), 0, CurrentTime, 0, 0);
        dropped = true;
      } else if (event.type == SelectionRequest) {
        const XSelectionRequestEvent &request = event.xselectionrequest;
        // The property must be filled before SelectionNotify goes out, because the requestor reads
        // it on that event.
        XChangeProperty(display, request.requestor, request.property, request.target, 8,
                        PropModeReplace, reinterpret_cast<const unsigned char *>(uris.data()),
                        int(uris.size()));
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.property = request.property;
        reply.xselection.time = request.time;
        XSendEvent(display, request.requestor, False, NoEventMask, &reply);
        XFlush(display);
      } else if (event.type == ClientMessage &&
                 event.xclient.message_type == atom("XdndFinished")) {
        XCloseDisplay(display);
        return 0;
      }
    }
    // XPending does not block, so this pause keeps the loop from spinning while the deadline is
    // still checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  XCloseDisplay(display);
  return 1;
}
