/* Drops a file on an X window as a file manager does, by the XDND protocol
 * (version 5): enter with text/uri-list, a position at the window's centre,
 * the drop once the window accepts, the file's URI handed over through the
 * XdndSelection, and waits for the window to say it has finished.
 * Usage: xdnd_drop WINDOW-ID /absolute/path
 * Exit status 0 when the window took the drop, 1 otherwise. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>

/* main fills these before it calls a helper that reads them: the connection first, then the target
   and the atoms, and the source window last, just before the first message is sent. */
static Display* d;
static Window source, target;
static Atom aAware, aEnter, aPosition, aStatus, aDrop, aFinished, aSelection, aCopy, aUriList;

/* Every message goes to the target and names the source window in l[0], so the caller supplies
   just the four remaining longs. With an empty event mask the X server delivers the event to the
   client that created the target window. */
static void Send(Atom type, long l1, long l2, long l3, long l4) {
    XEvent e;
    memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.window = target;
    e.xclient.message_type = type;
    e.xclient.format = 32;
    e.xclient.data.l[0] = (long)source;
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XSendEvent(d, target, False, NoEventMask, &e);
    XFlush(d);
}

/* The next event within `ms` milliseconds; 0 on time-out. */
static int NextEvent(XEvent* e, int ms) {
    /* XPending comes before select because Xlib may already have read events into its own queue.
       The socket would then be silent and select would sleep although an event is waiting. */
    while (!XPending(d)) {
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(ConnectionNumber(d), &fds);
        /* 5000 ms becomes 5 s and 0 µs, 1500 ms becomes 1 s and 500000 µs. A failing select counts
           as a time-out too. */
        struct timeval tv = {ms / 1000, (ms % 1000) * 1000};
        if (select(ConnectionNumber(d) + 1, &fds, NULL, NULL, &tv) <= 0) return 0;
    }
    XNextEvent(d, e);
    return 1;
}

/* The window's XDND version, 0 when it takes no drops. */
static long AwareVersion(Window w) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = NULL;
    long version = 0;
    /* A window without the property gives a count of 0, so the version stays 0. Xlib hands over
       32-bit items as an array of long, whatever the size of long, hence the cast. */
    if (XGetWindowProperty(d, w, aAware, 0, 1, False, AnyPropertyType, &type, &format, &count,
                           &after, &data) == Success &&
        data && count == 1)
        version = *(long*)data;
    if (data) XFree(data);
    return version;
}

int main(int argc, char** argv) {
    if (argc != 3 || argv[2][0] != '/') {
        fprintf(stderr, "usage: xdnd_drop WINDOW-ID /absolute/path\n");
        return 2;
    }
    d = XOpenDisplay(NULL);
    if (!d) {
        fprintf(stderr, "xdnd_drop: cannot open the display\n");
        return 1;
    }
    /* Base 0 takes the window number in decimal or, with 0x in front, in hexadecimal. */
    target = (Window)strtoul(argv[1], NULL, 0);
    aAware = XInternAtom(d, "XdndAware", False);
    aEnter = XInternAtom(d, "XdndEnter", False);
    aPosition = XInternAtom(d, "XdndPosition", False);
    aStatus = XInternAtom(d, "XdndStatus", False);
    aDrop = XInternAtom(d, "XdndDrop", False);
    aFinished = XInternAtom(d, "XdndFinished", False);
    aSelection = XInternAtom(d, "XdndSelection", False);
    aCopy = XInternAtom(d, "XdndActionCopy", False);
    aUriList = XInternAtom(d, "text/uri-list", False);

    const long version = AwareVersion(target);
    if (version < 3) {
        fprintf(stderr, "xdnd_drop: the window takes no drops (XdndAware %ld)\n", version);
        return 1;
    }
    /* This window is never mapped. It only identifies the drag's source and owns the selection,
       and both client messages and selection requests reach it without an event mask. */
    source = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    /* Ownership is taken before the enter message, since the target may ask for the data as soon
       as it knows of the drag. */
    XSetSelectionOwner(d, aSelection, source, CurrentTime);

    /* The centre of the window in root coordinates. */
    XWindowAttributes attributes;
    XGetWindowAttributes(d, target, &attributes);
    int x, y;
    Window child;
    XTranslateCoordinates(d, target, DefaultRootWindow(d), attributes.width / 2,
                          attributes.height / 2, &x, &y, &child);

    char uri[4096];
    snprintf(uri, sizeof uri, "file://%s\r\n", argv[2]);
    /* The lower of both versions is spoken. It fills the top byte of l[1]: 5 gives 0x05000000,
       whose clear bit 0 says that the types all fit in the message itself. */
    const long use = version < 5 ? version : 5;
    Send(aEnter, use << 24, (long)aUriList, None, None);
    /* x fills the high 16 bits and y the low ones: (420, 290) gives 0x01A40122. The mask keeps a
       negative y from overwriting x. */
    Send(aPosition, 0, ((long)x << 16) | (y & 0xFFFF), CurrentTime, (long)aCopy);

    int accepted = 0, dropped = 0, finished = 0;
    XEvent e;
    /* The five seconds start afresh with every event, so they limit silence and not the whole
       exchange. */
    while (!finished && NextEvent(&e, 5000)) {
        /* Once the drop is sent, further status messages are ignored, so it goes out only once. */
        if (e.type == ClientMessage && e.xclient.message_type == aStatus && !dropped) {
            accepted = e.xclient.data.l[1] & 1;
            if (!accepted) break;
            Send(aDrop, 0, CurrentTime, 0, 0);
            dropped = 1;
        } else if (e.type == SelectionRequest && e.xselectionrequest.selection == aSelection) {
            XSelectionRequestEvent* r = &e.xselectionrequest;
            XEvent reply;
            memset(&reply, 0, sizeof reply);
            reply.xselection.type = SelectionNotify;
            reply.xselection.requestor = r->requestor;
            reply.xselection.selection = r->selection;
            reply.xselection.target = r->target;
            reply.xselection.time = r->time;
            /* None tells the requestor that the conversion was refused, and stays for every target
               but text/uri-list. */
            reply.xselection.property = None;
            if (r->target == aUriList) {
                /* An old-style requestor may name no property; the convention is then to use the
                   target atom as the property. */
                const Atom property = r->property != None ? r->property : r->target;
                XChangeProperty(d, r->requestor, property, aUriList, 8, PropModeReplace,
                                (unsigned char*)uri, (int)strlen(uri));
                reply.xselection.property = property;
            }
            /* The notification follows the property change, so the requestor finds the data in
               place when it hears of it. */
            XSendEvent(d, r->requestor, False, NoEventMask, &reply);
            XFlush(d);
        } else if (e.type == ClientMessage && e.xclient.message_type == aFinished) {
            finished = 1;
        }
    }
    if (!accepted)
        fprintf(stderr, "xdnd_drop: the window did not accept the drop\n");
    else if (!finished)
        fprintf(stderr, "xdnd_drop: the window did not finish the drop\n");
    XCloseDisplay(d);
    return accepted && finished ? 0 : 1;
}
