/* Reports the moment a given process's top-level window is mapped.
 *
 * Protocol (stdin/stdout, one line each):
 *   -> "ready"            once SubstructureNotify on the root is in force
 *   <- "<pid>"            the process to watch, sent right after it was started
 *   -> "mapped <t> <client> <frame> <width> <height>"
 *                         t: CLOCK_MONOTONIC seconds when the
 *                         MapNotify was read, the same clock as Python's
 *                         time.monotonic()
 *   -> "configure <t> <width> <height>"   each size change of that frame in
 *                         the next `linger` seconds (second argument, default
 *                         0): a window resized after it was mapped is drawn twice
 *   -> "done"             after the linger time
 *   -> "timeout" / "error <why>"
 *
 * The selection is made before the process starts, so no event can be missed;
 * the pid only arrives afterwards, so every event is kept until it is known.
 * A reparenting window manager maps the client inside its frame, which the
 * root only sees as the frame's MapNotify; the frame is tied to the client by
 * the ReparentNotify the root sees first.
 */
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <errno.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#define MAX_TRACKED 4096

typedef struct {
    Window window;
    Window parent;
    int override_redirect;
    int width, height; /* last known size, from CreateNotify and ConfigureNotify */
} Seen;

static Seen g_seen[MAX_TRACKED];
static int g_nseen;
static Atom g_net_wm_pid;

static int ignore_errors(Display* d, XErrorEvent* e)
{
    (void)d;
    (void)e;
    return 0; /* windows may vanish between an event and our look at them */
}

static double now(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

static long window_pid(Display* d, Window w)
{
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = NULL;
    long pid = -1;
    if (XGetWindowProperty(d, w, g_net_wm_pid, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after, &data)
            == Success
        && data && type == XA_CARDINAL && format == 32 && n == 1)
        pid = (long)*(unsigned long*)data;
    if (data)
        XFree(data);
    return pid;
}

static Seen* find(Window w)
{
    for (int i = 0; i < g_nseen; i++) {
        if (g_seen[i].window == w)
            return &g_seen[i];
    }
    return NULL;
}

static void remember(Window w, Window parent, int override_redirect, int width, int height)
{
    Seen* s = find(w);
    if (s) {
        s->parent = parent;
        return;
    }
    if (g_nseen < MAX_TRACKED)
        g_seen[g_nseen++] = (Seen){w, parent, override_redirect, width, height};
}

/* The client reparented into frame, if it belongs to pid. */
static Window client_of_frame(Display* d, Window frame, long pid)
{
    for (int i = 0; i < g_nseen; i++) {
        if (g_seen[i].parent == frame && !g_seen[i].override_redirect && window_pid(d, g_seen[i].window) == pid)
            return g_seen[i].window;
    }
    return 0;
}

int main(int argc, char** argv)
{
    double limit = argc > 1 ? atof(argv[1]) : 60.0;
    double linger = argc > 2 ? atof(argv[2]) : 0.0;
    Window frame = 0;
    int last_w = -1, last_h = -1;
    Display* d = XOpenDisplay(NULL);
    if (!d) {
        printf("error cannot open display\n");
        return 2;
    }
    XSetErrorHandler(ignore_errors);
    g_net_wm_pid = XInternAtom(d, "_NET_WM_PID", False);
    Window root = DefaultRootWindow(d);
    XSelectInput(d, root, SubstructureNotifyMask);
    XSync(d, False);
    printf("ready\n");
    fflush(stdout);

    char line[64];
    if (!fgets(line, sizeof line, stdin)) {
        printf("error no pid\n");
        return 2;
    }
    long pid = strtol(line, NULL, 10);
    double deadline = now() + limit;
    int fd = ConnectionNumber(d);

    for (;;) {
        while (XPending(d)) {
            XEvent ev;
            XNextEvent(d, &ev);
            double t = now();
            switch (ev.type) {
            case CreateNotify:
                remember(ev.xcreatewindow.window, ev.xcreatewindow.parent, ev.xcreatewindow.override_redirect,
                         ev.xcreatewindow.width, ev.xcreatewindow.height);
                break;
            case ReparentNotify:
                remember(ev.xreparent.window, ev.xreparent.parent, ev.xreparent.override_redirect, -1, -1);
                break;
            case MapNotify: {
                if (ev.xmap.event != root || ev.xmap.override_redirect)
                    break;
                Window w = ev.xmap.window;
                Window client = 0;
                if (window_pid(d, w) == pid)
                    client = w; /* no reparenting window manager */
                else
                    client = client_of_frame(d, w, pid);
                if (client && !frame) {
                    frame = w;
                    Seen* s = find(w);
                    if (s) {
                        last_w = s->width;
                        last_h = s->height;
                    }
                    printf("mapped %.6f 0x%lx 0x%lx %d %d\n", t, (unsigned long)client, (unsigned long)w, last_w,
                           last_h);
                    fflush(stdout);
                    deadline = t + linger;
                }
                break;
            }
            case ConfigureNotify:
                if (!frame) {
                    Seen* s = find(ev.xconfigure.window);
                    if (s) {
                        s->width = ev.xconfigure.width;
                        s->height = ev.xconfigure.height;
                    }
                }
                if (frame && ev.xconfigure.window == frame
                    && (ev.xconfigure.width != last_w || ev.xconfigure.height != last_h)) {
                    last_w = ev.xconfigure.width;
                    last_h = ev.xconfigure.height;
                    printf("configure %.6f %d %d\n", t, last_w, last_h);
                    fflush(stdout);
                }
                break;
            default:
                break;
            }
        }
        double left = deadline - now();
        if (left <= 0) {
            printf(frame ? "done\n" : "timeout\n");
            fflush(stdout);
            XCloseDisplay(d);
            return frame ? 0 : 1;
        }
        /* Sleeps in the kernel until the server sends something: no polling. */
        struct pollfd p = {fd, POLLIN, 0};
        int r = poll(&p, 1, (int)(left * 1000) + 1);
        if (r < 0 && errno != EINTR) {
            printf("error poll %s\n", strerror(errno));
            return 2;
        }
    }
}
