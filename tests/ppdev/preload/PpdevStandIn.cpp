// The ppdev stand-in (see StandIn.h): the system calls a program makes on parallel-port
// nodes and kernel files, served from simulated port hardware with the programming adapter.
#include "tests/ppdev/preload/StandIn.h"

#include "base/Clock.h"
#include "sim/IoSpace.h"
#include "sim/ParallelPortHardware.h"
#include "sim/ProgrammingAdapter.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/ppdev.h>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------
// The real calls, found behind this library.

template <typename F> F Next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

using OpenFn = int (*)(const char*, int, ...);
using OpenAtFn = int (*)(int, const char*, int, ...);
using Open2Fn = int (*)(const char*, int);
using OpenAt2Fn = int (*)(int, const char*, int);
using CloseFn = int (*)(int);
using IoctlFn = int (*)(int, unsigned long, ...);
using IopermFn = int (*)(unsigned long, unsigned long, int);
using IoplFn = int (*)(int);

// ---------------------------------------------------------------------------------------
// The scene.

enum class NodeKind { Port, NoPort, NoDriver };

// One /dev/parportN and, behind it, the port as parport_pc keeps it.
struct Node {
    int number = 0;
    NodeKind kind = NodeKind::Port;
    bool denied = false;
    bool held = false;   // another driver registered on the port
    bool noNode = false; // the kernel has the port, /dev has no node for it
    bool withAdapter = false;
    sim::PortKind portKind = sim::PortKind::Spp;
    std::uint16_t base = 0;
    std::uint16_t baseHigh = 0;

    // Every register access of the driver is one bus cycle of the simulated PC.
    sim::IoSpace* io = nullptr;
    std::unique_ptr<sim::ProgrammingAdapter> adapter;
    std::unique_ptr<sim::ParallelPortHardware> hardware;

    // The kernel's side: its copy of the control register, the control bits it lets be
    // written (never the interrupt enable here: the ports have no interrupt line; the
    // direction bit only where the port can turn its data lines around), the devices
    // registered and the one that has the port claimed.
    std::uint8_t control = 0x0C;
    std::uint8_t controlWritable = 0xEF;
    int registered = 0;
    bool exclusive = false;
    const void* claimedBy = nullptr;

    bool HasEcr() const { return portKind == sim::PortKind::Ecp; }
};

struct Scene {
    std::string text;
    bool ppdevListed = true;
    sim::IoSpace io; // before the nodes: their hardware unmaps itself from it
    std::vector<std::unique_ptr<Node>> nodes;

    Node* Find(int number) {
        for (auto& node : nodes) {
            if (node->number == number)
                return node.get();
        }
        return nullptr;
    }
};

[[noreturn]] void BadScene(std::string_view entry) {
    std::fprintf(stderr, "ppdev stand-in: cannot understand the scene entry \"%.*s\"\n",
                 static_cast<int>(entry.size()), entry.data());
    std::abort();
}

std::optional<unsigned> ParseNumber(std::string_view text) {
    int radix = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        radix = 16;
    }
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, radix);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    while (!text.empty()) {
        const std::size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos)
            break;
        text.remove_prefix(at + 1);
    }
    return parts;
}

bool IsLegacyBase(unsigned base) {
    return base == 0x3BC || base == 0x378 || base == 0x278;
}

void ParseEntry(Scene& scene, std::string_view entry) {
    if (entry.empty())
        return;
    if (entry == "noppdev") {
        scene.ppdevListed = false;
        return;
    }
    const std::size_t equals = entry.find('=');
    if (!entry.starts_with("parport") || equals == std::string_view::npos)
        BadScene(entry);
    const auto number = ParseNumber(entry.substr(7, equals - 7));
    if (!number || *number >= 16 || scene.Find(static_cast<int>(*number)) != nullptr)
        BadScene(entry);

    auto node = std::make_unique<Node>();
    node->number = static_cast<int>(*number);
    const auto fields = Split(entry.substr(equals + 1), ',');
    if (fields.empty())
        BadScene(entry);
    const std::string_view what = fields[0];
    if (what == "noport") {
        node->kind = NodeKind::NoPort;
    } else if (what == "nodriver") {
        node->kind = NodeKind::NoDriver;
    } else {
        const std::size_t at = what.find('@');
        if (at == std::string_view::npos)
            BadScene(entry);
        const std::string_view kind = what.substr(0, at);
        if (kind == "spp")
            node->portKind = sim::PortKind::Spp;
        else if (kind == "ps2")
            node->portKind = sim::PortKind::Ps2;
        else if (kind == "epp")
            node->portKind = sim::PortKind::Epp;
        else if (kind == "ecp")
            node->portKind = sim::PortKind::Ecp;
        else
            BadScene(entry);
        const auto addresses = Split(what.substr(at + 1), '/');
        const auto base = addresses.empty() ? std::nullopt : ParseNumber(addresses[0]);
        if (!base || *base == 0 || *base > 0xFFF8 || addresses.size() > 2)
            BadScene(entry);
        node->base = static_cast<std::uint16_t>(*base);
        if (addresses.size() == 2) {
            const auto high = ParseNumber(addresses[1]);
            if (!high || *high > 0xFFFF)
                BadScene(entry);
            node->baseHigh = static_cast<std::uint16_t>(*high);
        } else if (node->HasEcr() || IsLegacyBase(*base)) {
            node->baseHigh = static_cast<std::uint16_t>(*base + 0x400);
        }
    }
    for (std::size_t i = 1; i < fields.size(); ++i) {
        if (fields[i] == "adapter" && node->kind == NodeKind::Port)
            node->withAdapter = true;
        else if (fields[i] == "held")
            node->held = true;
        else if (fields[i] == "denied")
            node->denied = true;
        else if (fields[i] == "nonode")
            node->noNode = true;
        else
            BadScene(entry);
    }

    if (node->kind == NodeKind::Port) {
        node->io = &scene.io;
        node->hardware =
            std::make_unique<sim::ParallelPortHardware>(scene.io, node->base, node->portKind);
        if (node->portKind == sim::PortKind::Spp)
            node->controlWritable &= static_cast<std::uint8_t>(~0x20);
        if (node->withAdapter) {
            node->adapter = std::make_unique<sim::ProgrammingAdapter>();
            node->hardware->Attach(node->adapter.get());
        }
    }
    scene.nodes.push_back(std::move(node));
}

std::unique_ptr<Scene> BuildScene(const char* text) {
    auto scene = std::make_unique<Scene>();
    scene->text = text;
    for (std::string_view entry : Split(scene->text, ';'))
        ParseEntry(*scene, entry);
    return scene;
}

// ---------------------------------------------------------------------------------------
// The stand-in's state: the scene, the open nodes, what the program did.

// One open of a node, as ppdev keeps it.
struct OpenNode {
    Node* node = nullptr;
    bool exclusive = false;
    bool registered = false;
    bool claimed = false;
    std::uint8_t savedControl = 0x0C;
    std::uint8_t savedEcr = 0x34;
};

constexpr int kMaxTrackedFd = 4096;
constexpr std::size_t kMaxLogLines = 20000;

struct State {
    std::mutex mutex;
    std::unique_ptr<Scene> scene;
    // Scenes replaced while some of their nodes were still open: those nodes go on talking
    // to their own hardware until they are closed.
    std::vector<std::unique_ptr<Scene>> retired;
    bool resetRequested = false;
    std::map<int, OpenNode> openNodes;
    std::vector<std::string> log;
    TarvikPpdevCounters counters{};
};

State& TheState() {
    static State* state = new State; // never destroyed: calls can come during exit
    return *state;
}

std::atomic<bool> g_nodeFd[kMaxTrackedFd];

bool IsNodeFd(int fd) {
    return fd >= 0 && fd < kMaxTrackedFd && g_nodeFd[fd].load(std::memory_order_acquire);
}

void Log(State& state, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Log(State& state, const char* format, ...) {
    if (state.log.size() >= kMaxLogLines)
        return;
    char line[160];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    state.log.emplace_back(line);
}

const char* ErrnoName(int error) {
    const char* name = strerrorname_np(error);
    return name != nullptr ? name : "?";
}

// The scene in force, rebuilt when its text has changed or a reset was asked for; nullptr
// when the environment has none.
Scene* CurrentScene(State& state) {
    const char* text = std::getenv("TARVIK_PPDEV_SCENE");
    if (text == nullptr)
        return nullptr;
    if (state.scene == nullptr || state.resetRequested || state.scene->text != text) {
        const bool stillOpen =
            state.scene != nullptr &&
            std::any_of(state.openNodes.begin(), state.openNodes.end(), [&](const auto& open) {
                return state.scene->Find(open.second.node->number) == open.second.node;
            });
        if (stillOpen)
            state.retired.push_back(std::move(state.scene));
        state.scene = BuildScene(text);
        state.resetRequested = false;
    }
    return state.scene.get();
}

// ---------------------------------------------------------------------------------------
// Paths.

std::optional<int> NodeNumber(std::string_view path, std::string_view prefix,
                              std::string_view suffix) {
    if (!path.starts_with(prefix) || !path.ends_with(suffix))
        return std::nullopt;
    const std::string_view digits =
        path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
    if (digits.empty() || digits.size() > 2 || (digits.size() == 2 && digits[0] == '0'))
        return std::nullopt;
    const auto number = ParseNumber(digits);
    if (!number || *number >= 256)
        return std::nullopt;
    return static_cast<int>(*number);
}

bool Concerns(const char* path) {
    if (path == nullptr)
        return false;
    const std::string_view p(path);
    return p.starts_with("/dev/parport") || p.starts_with("/proc/sys/dev/parport") ||
           p == "/proc/devices";
}

int Fail(int error) {
    errno = error;
    return -1;
}

// A file descriptor that reads the given text.
int TextFile(const std::string& text, int flags) {
    const int fd = memfd_create("ppdev-stand-in", (flags & O_CLOEXEC) != 0 ? MFD_CLOEXEC : 0);
    if (fd < 0)
        return -1;
    if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) ||
        ::lseek(fd, 0, SEEK_SET) != 0) {
        const int error = errno;
        Next<CloseFn>("close")(fd);
        return Fail(error);
    }
    return fd;
}

std::string DevicesText(const Scene& scene) {
    std::string text = "Character devices:\n  1 mem\n  4 /dev/vc/0\n  5 /dev/tty\n";
    if (scene.ppdevListed)
        text += " 99 ppdev\n";
    text += "136 pts\n\nBlock devices:\n  8 sd\n";
    return text;
}

// Opens a path the stand-in answers for.
int OpenConcerned(Scene& scene, State& state, const char* path, int flags) {
    const std::string_view p(path);
    if (p == "/proc/devices")
        return TextFile(DevicesText(scene), flags);

    if (const auto number = NodeNumber(p, "/proc/sys/dev/parport/parport", "/base-addr")) {
        Node* node = scene.Find(*number);
        if (node == nullptr || node->kind != NodeKind::Port)
            return Fail(ENOENT);
        return TextFile(std::to_string(node->base) + "\t" + std::to_string(node->baseHigh) + "\n",
                        flags);
    }
    if (const auto number = NodeNumber(p, "/proc/sys/dev/parport/parport", "/devices/active")) {
        Node* node = scene.Find(*number);
        if (node == nullptr || node->kind != NodeKind::Port)
            return Fail(ENOENT);
        return TextFile(node->held ? "lp\n" : "none\n", flags);
    }
    if (p.starts_with("/proc/sys/dev/parport"))
        return Fail(ENOENT); // nothing else of the kernel's parport directory is served

    const auto number = NodeNumber(p, "/dev/parport", "");
    Node* node = number ? scene.Find(*number) : nullptr;
    ++state.counters.nodeOpens;
    int error = 0;
    if (node == nullptr || node->noNode)
        error = ENOENT;
    else if (node->denied)
        error = EACCES;
    else if (node->kind == NodeKind::NoDriver)
        error = ENXIO;
    if (error != 0) {
        Log(state, "open %s %s", path, ErrnoName(error));
        return Fail(error);
    }
    // The descriptor itself is a real one, so that nothing else can get its number.
    static const OpenFn realOpen = Next<OpenFn>("open");
    const int fd = realOpen("/dev/null", O_RDWR | (flags & O_CLOEXEC));
    if (fd < 0)
        return -1;
    if (fd >= kMaxTrackedFd) {
        Next<CloseFn>("close")(fd);
        return Fail(EMFILE);
    }
    OpenNode& open = state.openNodes[fd];
    open = OpenNode{};
    open.node = node;
    g_nodeFd[fd].store(true, std::memory_order_release);
    ++state.counters.openNodes;
    Log(state, "open %s", path);
    return fd;
}

// Returns the descriptor, or -2 when the path is not the stand-in's business.
int Open(const char* path, int flags) {
    if (!Concerns(path))
        return -2;
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    Scene* scene = CurrentScene(state);
    if (scene == nullptr)
        return -2;
    return OpenConcerned(*scene, state, path, flags);
}

// ---------------------------------------------------------------------------------------
// The driver.

void WriteControl(Node& node, std::uint8_t mask, std::uint8_t value) {
    node.control =
        static_cast<std::uint8_t>(((node.control & ~mask) ^ value) & node.controlWritable);
    node.io->Write(static_cast<std::uint16_t>(node.base + 2), node.control);
}

void RestoreState(OpenNode& open) {
    Node& node = *open.node;
    node.control = static_cast<std::uint8_t>(open.savedControl & node.controlWritable);
    node.io->Write(static_cast<std::uint16_t>(node.base + 2), node.control);
    if (node.HasEcr())
        node.io->Write(static_cast<std::uint16_t>(node.base + 0x402), open.savedEcr);
}

void SaveState(OpenNode& open) {
    Node& node = *open.node;
    open.savedControl = node.control;
    if (node.HasEcr())
        open.savedEcr = node.io->Read(static_cast<std::uint16_t>(node.base + 0x402));
}

int Register(OpenNode& open) {
    Node& node = *open.node;
    if (node.kind != NodeKind::Port)
        return ENXIO; // "no associated port"
    const int others = node.registered + (node.held ? 1 : 0);
    if (node.exclusive || (open.exclusive && others > 0))
        return ENXIO; // the port could not be registered on
    ++node.registered;
    node.exclusive = open.exclusive;
    open.registered = true;
    return 0;
}

void Release(State& state, OpenNode& open) {
    SaveState(open);
    open.claimed = false;
    open.node->claimedBy = nullptr;
    ++state.counters.releases;
}

int Request(State& state, OpenNode& open, unsigned long request, void* argument) {
    Node& node = *open.node;
    const int n = node.number;
    switch (request) {
    case PPEXCL:
        Log(state, "PPEXCL %d", n);
        if (open.registered)
            return open.exclusive ? 0 : Fail(EINVAL);
        open.exclusive = true;
        return 0;
    case PPCLAIM: {
        if (open.claimed) {
            Log(state, "PPCLAIM %d EINVAL", n);
            return Fail(EINVAL);
        }
        if (!open.registered) {
            if (const int error = Register(open); error != 0) {
                Log(state, "PPCLAIM %d %s", n, ErrnoName(error));
                return Fail(error);
            }
        }
        if (node.claimedBy != nullptr) {
            Log(state, "PPCLAIM %d would wait", n);
            return Fail(EINTR);
        }
        node.claimedBy = &open;
        open.claimed = true;
        ++state.counters.claims;
        RestoreState(open);
        Log(state, "PPCLAIM %d", n);
        return 0;
    }
    default:
        break;
    }

    if (!open.claimed) {
        ++state.counters.unclaimedRequests;
        Log(state, "request 0x%lx on %d unclaimed EINVAL", request, n);
        return Fail(EINVAL);
    }
    auto* byte = static_cast<unsigned char*>(argument);
    switch (request) {
    case PPRELEASE:
        Release(state, open);
        Log(state, "PPRELEASE %d", n);
        return 0;
    case PPYIELD:
        return 0;
    case PPRDATA:
        *byte = node.io->Read(node.base);
        break;
    case PPWDATA:
        node.io->Write(node.base, *byte);
        break;
    case PPRSTATUS:
        *byte = node.io->Read(static_cast<std::uint16_t>(node.base + 1));
        break;
    case PPRCONTROL:
        *byte = static_cast<unsigned char>(node.control & 0x0F);
        break;
    case PPWCONTROL:
        WriteControl(node, 0x0F, static_cast<std::uint8_t>(*byte & 0x0F));
        break;
    case PPFCONTROL: {
        const auto* frob = static_cast<const ppdev_frob_struct*>(argument);
        WriteControl(node, static_cast<std::uint8_t>(frob->mask & 0x0F),
                     static_cast<std::uint8_t>(frob->val & 0x0F));
        break;
    }
    case PPDATADIR:
        WriteControl(node, 0x20, *static_cast<const int*>(argument) != 0 ? 0x20 : 0x00);
        break;
    default:
        Log(state, "request 0x%lx on %d not served EINVAL", request, n);
        return Fail(EINVAL);
    }
    ++state.counters.registerRequests;
    return 0;
}

void CloseNode(State& state, int fd) {
    auto found = state.openNodes.find(fd);
    if (found == state.openNodes.end())
        return;
    OpenNode& open = found->second;
    if (open.claimed)
        Release(state, open);
    if (open.registered) {
        --open.node->registered;
        if (open.exclusive)
            open.node->exclusive = false;
    }
    Log(state, "close %d", open.node->number);
    state.openNodes.erase(found);
    g_nodeFd[fd].store(false, std::memory_order_release);
    --state.counters.openNodes;
}

int OpenVariant(const char* path, int flags, mode_t mode, OpenFn real) {
    const int fd = Open(path, flags);
    return fd != -2 ? fd : real(path, flags, mode);
}

int OpenAtVariant(int dirfd, const char* path, int flags, mode_t mode, OpenAtFn real) {
    const int fd = path != nullptr && path[0] == '/' ? Open(path, flags) : -2;
    return fd != -2 ? fd : real(dirfd, path, flags, mode);
}

bool NeedsMode(int flags) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

} // namespace

// ---------------------------------------------------------------------------------------
// The calls that the program makes.

extern "C" {

int open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if (NeedsMode(flags)) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    static const OpenFn real = Next<OpenFn>("open");
    return OpenVariant(path, flags, mode, real);
}

int open64(const char* path, int flags, ...) {
    mode_t mode = 0;
    if (NeedsMode(flags)) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    static const OpenFn real = Next<OpenFn>("open64");
    return OpenVariant(path, flags, mode, real);
}

int openat(int dirfd, const char* path, int flags, ...) {
    mode_t mode = 0;
    if (NeedsMode(flags)) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    static const OpenAtFn real = Next<OpenAtFn>("openat");
    return OpenAtVariant(dirfd, path, flags, mode, real);
}

int openat64(int dirfd, const char* path, int flags, ...) {
    mode_t mode = 0;
    if (NeedsMode(flags)) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    static const OpenAtFn real = Next<OpenAtFn>("openat64");
    return OpenAtVariant(dirfd, path, flags, mode, real);
}

// What programs built with _FORTIFY_SOURCE call.
int __open_2(const char* path, int flags) {
    const int fd = Open(path, flags);
    return fd != -2 ? fd : Next<Open2Fn>("__open_2")(path, flags);
}

int __open64_2(const char* path, int flags) {
    const int fd = Open(path, flags);
    return fd != -2 ? fd : Next<Open2Fn>("__open64_2")(path, flags);
}

int __openat_2(int dirfd, const char* path, int flags) {
    const int fd = path != nullptr && path[0] == '/' ? Open(path, flags) : -2;
    return fd != -2 ? fd : Next<OpenAt2Fn>("__openat_2")(dirfd, path, flags);
}

int __openat64_2(int dirfd, const char* path, int flags) {
    const int fd = path != nullptr && path[0] == '/' ? Open(path, flags) : -2;
    return fd != -2 ? fd : Next<OpenAt2Fn>("__openat64_2")(dirfd, path, flags);
}

int close(int fd) {
    if (IsNodeFd(fd)) {
        State& state = TheState();
        std::lock_guard lock(state.mutex);
        CloseNode(state, fd);
    }
    static const CloseFn real = Next<CloseFn>("close");
    return real(fd);
}

int ioctl(int fd, unsigned long request, ...) {
    va_list args;
    va_start(args, request);
    void* argument = va_arg(args, void*);
    va_end(args);
    if (IsNodeFd(fd)) {
        State& state = TheState();
        std::lock_guard lock(state.mutex);
        auto found = state.openNodes.find(fd);
        if (found != state.openNodes.end())
            return Request(state, found->second, request, argument);
    }
    static const IoctlFn real = Next<IoctlFn>("ioctl");
    return real(fd, request, argument);
}

int ioperm(unsigned long from, unsigned long count, int turnOn) {
    State& state = TheState();
    {
        std::lock_guard lock(state.mutex);
        if (CurrentScene(state) != nullptr) {
            Log(state, "ioperm EPERM");
            return Fail(EPERM);
        }
    }
    return Next<IopermFn>("ioperm")(from, count, turnOn);
}

int iopl(int level) {
    State& state = TheState();
    {
        std::lock_guard lock(state.mutex);
        if (CurrentScene(state) != nullptr) {
            Log(state, "iopl EPERM");
            return Fail(EPERM);
        }
    }
    return Next<IoplFn>("iopl")(level);
}

// ---------------------------------------------------------------------------------------
// What a test can ask.

int tarvik_ppdev_stand_in_loaded(void) {
    return 1;
}

void tarvik_ppdev_stand_in_clear_log(void) {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    state.log.clear();
    const unsigned openNodes = state.counters.openNodes;
    state.counters = TarvikPpdevCounters{};
    state.counters.openNodes = openNodes;
}

void tarvik_ppdev_stand_in_reset(void) {
    {
        State& state = TheState();
        std::lock_guard lock(state.mutex);
        state.resetRequested = true;
    }
    tarvik_ppdev_stand_in_clear_log();
}

void tarvik_ppdev_stand_in_use_clock(void* clock) {
    platform::InstallClock(static_cast<platform::Clock*>(clock));
}

void tarvik_ppdev_stand_in_counters(TarvikPpdevCounters* counters) {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    *counters = state.counters;
}

size_t tarvik_ppdev_stand_in_log(char* buffer, size_t capacity) {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    std::string text;
    for (const std::string& line : state.log)
        text += line + "\n";
    if (buffer != nullptr && capacity > 0) {
        const std::size_t copied = std::min(text.size(), capacity - 1);
        std::memcpy(buffer, text.data(), copied);
        buffer[copied] = '\0';
    }
    return text.size();
}

int tarvik_ppdev_stand_in_hardware(int parport, int which) {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    Scene* scene = CurrentScene(state);
    Node* node = scene != nullptr ? scene->Find(parport) : nullptr;
    if (node == nullptr || node->hardware == nullptr)
        return -1;
    sim::ParallelPortHardware& hardware = *node->hardware;
    switch (which) {
    case kTarvikDataLatch:
        return hardware.DataLatch();
    case kTarvikStatus:
        return hardware.StatusRegister();
    case kTarvikControl:
        return hardware.ControlRegister();
    case kTarvikEcr:
        return node->HasEcr() ? hardware.Ecr() : -1;
    case kTarvikDataDriven:
        return hardware.Outputs().dataDriven ? 1 : 0;
    default:
        return -1;
    }
}

int tarvik_ppdev_stand_in_flash(int parport, unsigned byteAddress) {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    Scene* scene = CurrentScene(state);
    Node* node = scene != nullptr ? scene->Find(parport) : nullptr;
    if (node == nullptr || node->adapter == nullptr || byteAddress >= sim::kFlashBytes)
        return -1;
    return node->adapter->Chip().Contents().flash[byteAddress];
}

} // extern "C"
