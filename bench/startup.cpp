// Start-up time of two programs on an X server: from the moment a program is spawned until the
// server maps its first top-level window, with the peak resident set of each run.
//
//   bench_startup [--runs N] [--warmup N] [--settle MS] <baseline> <program>
//
// The runs alternate (baseline, program, baseline, ...) so that both see the same state of the
// machine, after a few warm-up pairs that are not counted (they fill the page cache and the
// font caches). This client selects SubstructureNotify on the root window before it spawns the
// program, so the MapNotify arrives as soon as the server has mapped the window; no polling.
// After the map it waits a little longer (--settle) so that the first frame is drawn, asks the
// window to close (WM_DELETE_WINDOW, as a window manager would) and reads the peak resident set
// of the exited child from wait4().
//
// The programs inherit this process's environment (DISPLAY, QT_QPA_PLATFORM, XDG_CONFIG_HOME).

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

struct FreeDeleter
{
    void operator()(void *p) const { std::free(p); }
};
template<typename T> using XcbReply = std::unique_ptr<T, FreeDeleter>;

struct RunResult
{
    double mappedMs = 0;
    long peakRssKiB = 0;
};

struct Options
{
    int runs = 10;
    int warmup = 2;
    int settleMs = 300;
    std::string baseline;
    std::string program;
};

[[noreturn]] void fail(const std::string &message)
{
    std::fprintf(stderr, "bench_startup: %s\n", message.c_str());
    std::exit(2);
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string baseName(const std::string &path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

class XServer
{
public:
    XServer()
    {
        connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection))
            fail("cannot connect to the X server named by DISPLAY");
        root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        XcbReply<xcb_generic_error_t> error(xcb_request_check(
                connection,
                xcb_change_window_attributes_checked(connection, root, XCB_CW_EVENT_MASK, &mask)));
        if (error)
            fail("cannot watch the root window");
        wmProtocols = atom("WM_PROTOCOLS");
        wmDeleteWindow = atom("WM_DELETE_WINDOW");
        netWmPid = atom("_NET_WM_PID");
    }
    ~XServer() { xcb_disconnect(connection); }

    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;

    // Throws away the events of earlier runs (unmaps, destroys).
    void drain()
    {
        roundTrip();
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection))
            std::free(event);
    }

    // Waits for the next top-level window to be mapped; returns it, or 0 when `childAlive`
    // says the program is gone or `deadline` passes.
    template<typename AliveCheck>
    xcb_window_t waitForMap(Clock::time_point deadline, AliveCheck childAlive)
    {
        const int fd = xcb_get_file_descriptor(connection);
        for (;;) {
            while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
                const bool isMap = (event->response_type & ~0x80) == XCB_MAP_NOTIFY;
                xcb_window_t window = 0;
                if (isMap) {
                    const auto *map = reinterpret_cast<xcb_map_notify_event_t *>(event);
                    if (map->event == root && !map->override_redirect)
                        window = map->window;
                }
                std::free(event);
                if (window)
                    return window;
            }
            if (xcb_connection_has_error(connection))
                fail("lost the connection to the X server");
            if (Clock::now() > deadline || !childAlive())
                return 0;
            pollfd pfd {fd, POLLIN, 0};
            poll(&pfd, 1, 5);
        }
    }

    // The _NET_WM_PID of `window`, or 0 when it has none.
    pid_t windowPid(xcb_window_t window)
    {
        XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
                connection,
                xcb_get_property(connection, 0, window, netWmPid, XCB_ATOM_CARDINAL, 0, 1),
                nullptr));
        if (!reply || xcb_get_property_value_length(reply.get()) != 4)
            return 0;
        return static_cast<pid_t>(*static_cast<uint32_t *>(xcb_get_property_value(reply.get())));
    }

    // Asks the window to close, as a window manager's close button does.
    void requestClose(xcb_window_t window)
    {
        xcb_client_message_event_t message;
        std::memset(&message, 0, sizeof message);
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = wmProtocols;
        message.data.data32[0] = wmDeleteWindow;
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char *>(&message));
        xcb_flush(connection);
    }

private:
    xcb_atom_t atom(const char *name)
    {
        XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
                connection,
                xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
                nullptr));
        if (!reply)
            fail(std::string("cannot intern ") + name);
        return reply->atom;
    }

    void roundTrip()
    {
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }

    xcb_connection_t *connection = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t wmProtocols = 0;
    xcb_atom_t wmDeleteWindow = 0;
    xcb_atom_t netWmPid = 0;
};

// Waits up to `timeout` for `pid` to exit and returns its peak resident set in KiB; kills it
// when it does not close by itself.
long reap(pid_t pid, std::chrono::milliseconds timeout)
{
    const Clock::time_point deadline = Clock::now() + timeout;
    int status = 0;
    rusage usage {};
    for (;;) {
        const pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid)
            break;
        if (done < 0)
            fail("wait4 failed");
        if (Clock::now() > deadline) {
            std::fprintf(stderr, "bench_startup: pid %d did not close; killing it\n", pid);
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &usage);
            break;
        }
        usleep(2000);
    }
    return usage.ru_maxrss; // KiB on Linux
}

RunResult runOnce(XServer &x, const std::string &path, int settleMs)
{
    x.drain();

    // The program's own output (Qt's messages) would only interleave with the table.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    std::vector<char *> argv {const_cast<char *>(path.c_str()), nullptr};
    pid_t pid = 0;
    const Clock::time_point start = Clock::now();
    const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        fail("cannot start " + path);

    bool exited = false;
    const xcb_window_t window = x.waitForMap(start + std::chrono::seconds(30), [&] {
        int status = 0;
        exited = waitpid(pid, &status, WNOHANG) == pid;
        return !exited;
    });
    const Clock::time_point mapped = Clock::now();
    if (exited)
        fail(path + " exited before it mapped a window (run it alone to see its messages)");
    if (!window) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        fail(path + " mapped no window within 30 s");
    }
    const pid_t owner = x.windowPid(window);
    if (owner != 0 && owner != pid)
        fail("a window of another process was mapped during the run");

    usleep(static_cast<useconds_t>(settleMs) * 1000);
    x.requestClose(window);

    RunResult result;
    result.mappedMs = std::chrono::duration<double, std::milli>(mapped - start).count();
    result.peakRssKiB = reap(pid, std::chrono::seconds(5));
    return result;
}

Options parseOptions(int argc, char *argv[])
{
    Options options;
    std::vector<std::string> programs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto number = [&](int minimum) {
            if (i + 1 >= argc)
                fail("missing value after " + arg);
            const int value = std::atoi(argv[++i]);
            if (value < minimum)
                fail("bad value for " + arg);
            return value;
        };
        if (arg == "--runs")
            options.runs = number(1);
        else if (arg == "--warmup")
            options.warmup = number(0);
        else if (arg == "--settle")
            options.settleMs = number(0);
        else
            programs.push_back(arg);
    }
    if (programs.size() != 2)
        fail("usage: bench_startup [--runs N] [--warmup N] [--settle MS] <baseline> <program>");
    options.baseline = programs[0];
    options.program = programs[1];
    return options;
}

void printRow(const std::string &name, const std::vector<RunResult> &runs)
{
    std::vector<double> times;
    std::vector<double> rss;
    for (const RunResult &run : runs) {
        times.push_back(run.mappedMs);
        rss.push_back(static_cast<double>(run.peakRssKiB));
    }
    const auto [lo, hi] = std::minmax_element(times.begin(), times.end());
    char range[64];
    std::snprintf(range, sizeof range, "%.1f-%.1f", *lo, *hi);
    std::printf("  %-16s %10.1f %17s %13.1f\n", name.c_str(), median(times), range,
                median(rss) / 1024.0);
}

} // namespace

int main(int argc, char *argv[])
{
    const Options options = parseOptions(argc, argv);
    XServer x;

    for (int i = 0; i < options.warmup; ++i) {
        runOnce(x, options.baseline, options.settleMs);
        runOnce(x, options.program, options.settleMs);
    }

    std::vector<RunResult> baselineRuns;
    std::vector<RunResult> programRuns;
    std::vector<double> ratios;
    for (int i = 0; i < options.runs; ++i) {
        baselineRuns.push_back(runOnce(x, options.baseline, options.settleMs));
        programRuns.push_back(runOnce(x, options.program, options.settleMs));
        ratios.push_back(programRuns.back().mappedMs / baselineRuns.back().mappedMs);
    }

    const std::string baselineName = baseName(options.baseline);
    const std::string programName = baseName(options.program);
    std::printf("Start-up, exec -> window mapped (X server), %d alternating runs each after %d "
                "warm-up pairs\n",
                options.runs, options.warmup);
    std::printf("  %-16s %10s %17s %13s\n", "program", "median ms", "min-max ms", "peak RSS MiB");
    printRow(baselineName, baselineRuns);
    printRow(programName, programRuns);

    std::vector<double> baselineRss;
    std::vector<double> programRss;
    for (int i = 0; i < options.runs; ++i) {
        baselineRss.push_back(static_cast<double>(baselineRuns[i].peakRssKiB));
        programRss.push_back(static_cast<double>(programRuns[i].peakRssKiB));
    }
    std::printf("  median of pairwise ratios %s/%s, time to mapped: %.2f\n", programName.c_str(),
                baselineName.c_str(), median(ratios));
    std::printf("  ratio of median peak RSS %s/%s: %.2f\n", programName.c_str(),
                baselineName.c_str(), median(programRss) / median(baselineRss));
    return 0;
}
