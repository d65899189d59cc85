/* What the end-to-end tests ask of the X server about the program's windows:
 *   xwin stack ID...     the windows from the bottom to the top of the stacking order
 *   xwin frame ID        the frame on the screen as the manager states it (_NET_FRAME_EXTENTS
 *                        around the client area): left top width height
 *   xwin client ID       the client area on the screen: left top width height
 *   xwin await-map TITLE waits for a window of that title to map; prints its id and the
 *                        _NET_WM_STATE it carried when it mapped
 */
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>
#include <time.h>

static Display* display;
static Window root;

/* A window that vanished mid-query is not an error here: the caller retries or reports it. */
static int ignoreErrors(Display* d, XErrorEvent* e)
{
    (void)d;
    (void)e;
    return 0;
}

/* The ancestor just below the root: the manager's frame, or the window itself on a bare server. */
static Window topLevel(Window w)
{
    for (;;) {
        Window rootReturn, parent, *children = NULL;
        unsigned int count = 0;
        if (!XQueryTree(display, w, &rootReturn, &parent, &children, &count))
            return None;
        if (children)
            XFree(children);
        if (parent == root || parent == None)
            return w;
        w = parent;
    }
}

static int stack(int argc, char** argv)
{
    Window rootReturn, parent, *children = NULL;
    unsigned int count = 0;
    Window* tops = calloc((size_t)argc, sizeof(Window));
    for (int i = 0; i < argc; ++i)
        tops[i] = topLevel((Window)strtoul(argv[i], NULL, 0));
    if (!XQueryTree(display, root, &rootReturn, &parent, &children, &count))
        return 1;
    /* XQueryTree lists the root's children from the bottom of the stack to the top. */
    const char* separator = "";
    for (unsigned int c = 0; c < count; ++c) {
        for (int i = 0; i < argc; ++i) {
            if (tops[i] != None && tops[i] == children[c]) {
                printf("%s%s", separator, argv[i]);
                separator = " ";
            }
        }
    }
    printf("\n");
    XFree(children);
    free(tops);
    return 0;
}

/* The client area on the screen, grown by the frame the window manager says it put around it. */
static int geometry(Window w, int withFrame)
{
    XWindowAttributes attributes;
    if (w == None || !XGetWindowAttributes(display, w, &attributes))
        return 1;
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(display, w, root, 0, 0, &x, &y, &child);
    long left = 0, right = 0, top = 0, bottom = 0;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = NULL;
    if (withFrame &&
        XGetWindowProperty(display, w, XInternAtom(display, "_NET_FRAME_EXTENTS", False), 0, 4, False, XA_CARDINAL,
                           &type, &format, &count, &after, &data) == Success &&
        data) {
        if (count == 4) {
            const long* extents = (const long*)data;
            left = extents[0];
            right = extents[1];
            top = extents[2];
            bottom = extents[3];
        }
        XFree(data);
    }
    printf("%ld %ld %ld %ld\n", x - left, y - top, attributes.width + left + right, attributes.height + top + bottom);
    return 0;
}

static int titled(Window w, const char* title)
{
    Atom type;
    int format;
    unsigned long length, after;
    unsigned char* name = NULL;
    int match = 0;
    if (XGetWindowProperty(display, w, XInternAtom(display, "_NET_WM_NAME", False), 0, 1024, False,
                           XInternAtom(display, "UTF8_STRING", False), &type, &format, &length, &after,
                           &name) == Success &&
        name) {
        match = strcmp((const char*)name, title) == 0;
        XFree(name);
    }
    return match;
}

static void printStates(Window w)
{
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = NULL;
    printf("0x%lx", w);
    if (XGetWindowProperty(display, w, XInternAtom(display, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM, &type,
                           &format, &count, &after, &data) == Success &&
        data) {
        const Atom* atoms = (const Atom*)data;
        for (unsigned long i = 0; i < count; ++i) {
            char* name = XGetAtomName(display, atoms[i]);
            printf(" %s", name ? name : "?");
            if (name)
                XFree(name);
        }
        XFree(data);
    }
    printf("\n");
}

static int awaitMap(const char* title, double seconds)
{
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);
    struct timespec start, now;
    clock_gettime(CLOCK_MONOTONIC, &start);
    const int fd = ConnectionNumber(display);
    for (;;) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == CreateNotify) {
                const Window created = event.xcreatewindow.window;
                XSelectInput(display, created, StructureNotifyMask);
                /* Under a window manager the map may come before the selection takes. */
                XWindowAttributes attributes;
                if (XGetWindowAttributes(display, created, &attributes) && attributes.map_state != IsUnmapped &&
                    titled(created, title)) {
                    printStates(created);
                    return 0;
                }
            } else if (event.type == MapNotify && titled(event.xmap.window, title)) {
                printStates(event.xmap.window);
                return 0;
            }
        }
        clock_gettime(CLOCK_MONOTONIC, &now);
        const double left = seconds - (double)(now.tv_sec - start.tv_sec) - (now.tv_nsec - start.tv_nsec) / 1e9;
        if (left <= 0)
            return 1;
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(fd, &readable);
        struct timeval wait = {0, 50000};
        select(fd + 1, &readable, NULL, NULL, &wait);
    }
}

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: %s stack ID... | frame ID | client ID | await-map TITLE\n", argv[0]);
        return 2;
    }
    display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "xwin: no display\n");
        return 1;
    }
    XSetErrorHandler(ignoreErrors);
    root = DefaultRootWindow(display);
    const char* command = argv[1];
    int status = 2;
    if (strcmp(command, "stack") == 0)
        status = stack(argc - 2, argv + 2);
    else if (strcmp(command, "frame") == 0)
        status = geometry((Window)strtoul(argv[2], NULL, 0), 1);
    else if (strcmp(command, "client") == 0)
        status = geometry((Window)strtoul(argv[2], NULL, 0), 0);
    else if (strcmp(command, "await-map") == 0)
        status = awaitMap(argv[2], 20.0);
    XCloseDisplay(display);
    return status;
}
