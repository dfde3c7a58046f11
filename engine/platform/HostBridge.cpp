// Host bridge for Linux desktops.
#include "engine/platform/HostBridge.h"

#include "engine/anim/SkeletonArt.h"
#include "engine/core/Context.h"
#include "engine/core/ReleaseQueue.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <unordered_map>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/MemoryTrim.h"
#include "engine/core/Strings.h"
#include "engine/render/Texture.h"

// POSIX leaves this declaration to the program. It stands outside the namespace to name the C
// library's variable, which passes the game's environment on to spawned programs.
extern char** environ;

namespace engine {

namespace {

// Reads to the end of the stream and does not ask for a size first, since files under /proc report
// a size of 0. Only a file that cannot be opened gives nullopt; an empty one gives an empty
// string.
std::optional<std::string> ReadText(const char* path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Log lines show a refused URL with its odd bytes escaped, so a hostile address cannot forge
// log lines or terminal sequences.
std::string Printable(std::string_view s) {
    std::string out;
    // The unsigned type matters for the escape below: a signed byte above 0x7f would be widened to
    // a negative int and print as more than two digits. A newline comes out as \x0a.
    for (unsigned char c : s.substr(0, 300)) {
        if (c >= 0x20 && c < 0x7f) out += static_cast<char>(c);
        else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        }
    }
    if (s.size() > 300) out += "...";
    return out;
}

std::string Lower(std::string_view s) {
    std::string o(s);
    // tolower is undefined for negative values other than EOF, so the byte is made unsigned first.
    for (char& c : o) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return o;
}

}  // namespace

// --- Locale ---

std::string LanguageEnglishName(std::string_view code) {
    static const std::unordered_map<std::string, const char*> names = {
        {"af", "Afrikaans"}, {"ar", "Arabic"},     {"eu", "Basque"},      {"be", "Belarusian"}, {"bg", "Bulgarian"},
        {"ca", "Catalan"},   {"zh", "Chinese"},    {"cs", "Czech"},       {"da", "Danish"},     {"nl", "Dutch"},
        {"en", "English"},   {"et", "Estonian"},   {"fo", "Faroese"},     {"fi", "Finnish"},    {"fr", "French"},
        {"de", "German"},    {"el", "Greek"},      {"he", "Hebrew"},      {"hu", "Hungarian"},  {"is", "Icelandic"},
        {"id", "Indonesian"}, {"it", "Italian"},   {"ja", "Japanese"},    {"ko", "Korean"},     {"lv", "Latvian"},
        {"lt", "Lithuanian"}, {"nb", "Norwegian"}, {"nn", "Norwegian"},   {"no", "Norwegian"},  {"pl", "Polish"},
        {"pt", "Portuguese"}, {"ro", "Romanian"},  {"ru", "Russian"},     {"sr", "Serbian"},    {"sh", "SerboCroatian"},
        {"hr", "Croatian"},  {"sk", "Slovak"},     {"sl", "Slovenian"},   {"es", "Spanish"},    {"sv", "Swedish"},
        {"th", "Thai"},      {"tr", "Turkish"},    {"uk", "Ukrainian"},   {"vi", "Vietnamese"}, {"hi", "Hindi"},
        {"ms", "Malay"},     {"fa", "Persian"},    {"gl", "Galician"},
    };
    // Case is ignored, but the code must be the bare language: "PT" is found, "pt_BR" is not.
    // ParseLocale cuts the territory off before it calls this.
    auto it = names.find(Lower(code));
    return it == names.end() ? "Unknown" : it->second;
}

// Takes a POSIX locale name or a tag with hyphens. "de_AT.UTF-8@euro" is cut to "de_AT" and gives
// language "de", name "German" and country "AT". A name it cannot use leaves language and country
// empty and the name "Unknown".
LocaleInfo ParseLocale(std::string_view name) {
    LocaleInfo info;
    info.languageName = "Unknown";
    // Drop "@modifier" and ".codeset".
    std::string_view s = name.substr(0, name.find('@'));
    s = s.substr(0, s.find('.'));
    if (s.empty() || s == "C" || s == "POSIX") return info;
    // Only the first separator splits. "zh-Hans-CN" gives "zh" and "Hans-CN", and the latter is no
    // territory, so the country stays empty.
    const std::size_t sep = s.find_first_of("_-");
    std::string_view lang = s.substr(0, sep);
    std::string_view terr = sep == std::string_view::npos ? std::string_view{} : s.substr(sep + 1);
    auto alpha = [](std::string_view t) {
        return !t.empty() && std::all_of(t.begin(), t.end(), [](unsigned char c) { return std::isalpha(c); });
    };
    if (!alpha(lang) || lang.size() < 2 || lang.size() > 3) return info;
    info.language = Lower(lang);
    info.languageName = LanguageEnglishName(info.language);
    // A territory is two letters or three digits ("419"); anything else is not one.
    const bool digits = terr.size() == 3 && std::all_of(terr.begin(), terr.end(), [](unsigned char c) { return std::isdigit(c); });
    // The territory keeps the case it was written in; only the language is lowered.
    if ((terr.size() == 2 && alpha(terr)) || digits) info.country = std::string(terr);
    return info;
}

// Finds the line "key: number kB" and returns the number. The colon must follow the key directly,
// so "Mem" does not match "MemTotal:". A matching line without a number, or with a negative one,
// ends the search with nullopt.
std::optional<long long> ParseMeminfoKb(std::string_view text, std::string_view key) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        std::string_view line = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        pos = end == std::string_view::npos ? text.size() : end + 1;
        if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == ':') {
            std::string rest(line.substr(key.size() + 1));
            char* stop = nullptr;
            // strtoll skips the padding before the number and stops at the " kB" after it.
            long long v = std::strtoll(rest.c_str(), &stop, 10);
            if (stop == rest.c_str() || v < 0) return std::nullopt;
            return v;
        }
    }
    return std::nullopt;
}

namespace {

std::optional<long long> MeminfoMB(const char* key) {
    auto text = ReadText("/proc/meminfo");
    if (!text) return std::nullopt;
    auto kb = ParseMeminfoKb(*text, key);
    if (!kb) return std::nullopt;
    // Rounds down: 2047 kB counts as 1 MB.
    return *kb / 1024;
}

// Bridge state held by the current Context. The mutex guards the locale override, the market base
// and the launcher; the monitor, the watchdog and the hook id are handled without it.
struct BridgeState {
    std::mutex mutex;
    std::string localeOverride;
    std::string marketWebBase;
    std::function<bool(const std::vector<std::string>&)> launcher;
    std::unique_ptr<LowMemoryMonitor> monitor;
    std::unique_ptr<StallWatchdog> watchdog;
    int watchdogHook = 0;
    ~BridgeState() {
        // Resetting these joins their threads while the rest of the state still exists.
        monitor.reset();
        watchdog.reset();
    }
};
BridgeState& B() { return Context::Current().Get<BridgeState>(); }

}  // namespace

// --- Low-memory monitor ---

LowMemoryMonitor::LowMemoryMonitor(LowMemorySettings settings, std::function<void()> onLow)
    : settings_(std::move(settings)), onLow_(std::move(onLow)) {
    // The reader can be replaced through the settings; /proc/meminfo is the default.
    if (!settings_.availableMB) settings_.availableMB = [] { return MeminfoMB("MemAvailable"); };
    threshold_ = settings_.thresholdMB;
    if (threshold_ <= 0) {
        const long long total = HostBridge::systemMemorySize();
        // A twentieth of the memory, but at least 128 MB: 16000 MB gives 800, 2000 MB would give
        // 100 and so gets 128. An unknown size, reported as 0, also ends at 128.
        threshold_ = static_cast<int>(std::max<long long>(128, total / 20));
    }
    // Keeps a zero or negative interval from turning the polling thread into a busy loop.
    if (settings_.pollSeconds < 0.05f) settings_.pollSeconds = 0.05f;
}

// The thread's tick uses this object, so it must be joined before the members go.
LowMemoryMonitor::~LowMemoryMonitor() { Stop(); }

// One notice per shortage. With a threshold of 800 MB it fires at 799 and arms again only above
// 1000, so a value hovering around the threshold does not fire over and over. A failed reading
// changes nothing.
void LowMemoryMonitor::Poll() {
    std::optional<long long> mb = settings_.availableMB();
    if (!mb) return;
    if (armed_ && *mb < threshold_) {
        armed_ = false;
        Log::Warning("HostBridge: low memory (" + std::to_string(*mb) + " MB available, threshold " +
                     std::to_string(threshold_) + " MB)");
        // Poll runs on the monitor's own thread, so the callback is handed to the main thread.
        MainThread::Post(onLow_);
    } else if (!armed_ && *mb > threshold_ + threshold_ / 4) {
        armed_ = true;
    }
}

// Does nothing if a thread has been started and not yet joined. The first tick comes at once, and
// the interval is counted from the end of one tick to the start of the next.
void PeriodicThread::Start(float intervalSeconds, std::function<void()> tick) {
    if (thread_.joinable()) return;
    stop_ = false;
    thread_ = std::thread([this, intervalSeconds, tick = std::move(tick)] {
        std::unique_lock lock(mutex_);
        while (!stop_) {
            // The tick runs unlocked, so Stop can set the flag while a long tick is still going.
            lock.unlock();
            tick();
            lock.lock();
            // The predicate ends the wait at once if Stop came during the tick, and ignores
            // spurious wakeups.
            wake_.wait_for(lock, std::chrono::duration<float>(intervalSeconds), [this] { return stop_; });
        }
    });
}

// Waits for a tick in progress to finish, so it must not be called from inside the tick, where the
// thread would join itself. Without a running thread it returns at once.
void PeriodicThread::Stop() {
    {
        // Setting the flag under the lock keeps the wakeup from falling between the thread's check
        // and its wait. The lock is dropped before the join because the thread needs it to leave
        // its loop.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void LowMemoryMonitor::Start() { thread_.Start(settings_.pollSeconds, [this] { Poll(); }); }
void LowMemoryMonitor::Stop() { thread_.Stop(); }

// --- Stall watchdog ---

StallWatchdog::StallWatchdog(WatchdogSettings settings, std::function<void(const std::string&)> onStall)
    : settings_(std::move(settings)), onStall_(std::move(onStall)) {
    // A limit of zero or less means the default of 5 seconds.
    if (settings_.stallSeconds <= 0) settings_.stallSeconds = 5.0f;
    if (settings_.pollSeconds < 0.01f) settings_.pollSeconds = 0.01f;
    lastBeat_ = Now();
}

StallWatchdog::~StallWatchdog() { Stop(); }

double StallWatchdog::Now() const {
    if (settings_.clock) return settings_.clock();
    using namespace std::chrono;
    // The steady clock does not jump when the system time is changed, which would otherwise look
    // like a stall.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void StallWatchdog::Heartbeat() { lastBeat_ = Now(); }

// Reports a stall only once it is over, so that its full length is known. With a limit of 5 s and
// a last beat at 10.0, a poll at 15.0 marks the stall; if the next beat comes at 17.5, the
// following poll reports 7.5 s. A main thread that never comes back is never reported.
void StallWatchdog::Poll() {
    const double now = Now();
    const double beat = lastBeat_;
    if (!stalled_) {
        if (now - beat >= settings_.stallSeconds) {
            stalled_ = true;
            stallFrom_ = beat;
        }
        return;
    }
    if (beat > stallFrom_) {  // the main thread finished a frame again
        stalled_ = false;
        char buf[160];
        std::snprintf(buf, sizeof buf, "main thread stalled for %.1f s (limit %.1f s)", beat - stallFrom_,
                      static_cast<double>(settings_.stallSeconds));
        std::string info = buf;
        Log::Warning("HostBridge: " + info);
        // The posted call holds its own copies and not this object, as the watchdog may be gone by
        // the time it runs.
        auto cb = onStall_;
        MainThread::Post([cb, info] {
            if (cb) cb(info);
        });
    }
}

void StallWatchdog::Start() {
    // Leaves a running watchdog alone, so a second call does not reset its last beat.
    if (thread_.running()) return;
    // Time between construction and start must not count as a stall.
    lastBeat_ = Now();
    thread_.Start(settings_.pollSeconds, [this] { Poll(); });
}

void StallWatchdog::Stop() { thread_.Stop(); }

// --- Device ---

std::string HostBridge::deviceModel() {
    auto text = ReadText("/sys/devices/virtual/dmi/id/product_name");
    // The kernel ends the value with a newline, which would spoil the comparisons below.
    std::string name = text ? Trim(*text) : std::string();
    // Firmware often leaves the field at a board maker's placeholder.
    static const char* placeholders[] = {"To be filled by O.E.M.", "System Product Name", "Default string",
                                         "Not Applicable", "None", "System Version"};
    for (const char* p : placeholders)
        if (name == p) name.clear();
    bool printable = std::all_of(name.begin(), name.end(), [](unsigned char c) { return c >= 0x20 && c < 0x7f; });
    // An unreadable file, a placeholder and a name with bytes outside printable ASCII all end
    // here.
    if (name.empty() || !printable) return "Linux PC";
    return name;
}

// Total memory in MB, from /proc/meminfo or else from the page count: 4194304 pages of 4096 bytes
// make 16384 MB. 0 means unknown.
int HostBridge::systemMemorySize() {
    if (auto mb = MeminfoMB("MemTotal")) return static_cast<int>(*mb);
    const long pages = ::sysconf(_SC_PHYS_PAGES), page = ::sysconf(_SC_PAGESIZE);
    // Widened before multiplying, since the byte count can exceed a 32-bit long.
    if (pages > 0 && page > 0) return static_cast<int>(static_cast<long long>(pages) * page / (1024 * 1024));
    return 0;
}

// --- Locale ---

LocaleInfo HostBridge::locale() {
    {
        std::lock_guard lock(B().mutex);
        // An override wins over the environment, even one that parses to "Unknown".
        if (!B().localeOverride.empty()) return ParseLocale(B().localeOverride);
    }
    // The first variable that is set and not empty decides. LC_ALL=C therefore gives "Unknown"
    // without a look at LANG.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* v = std::getenv(var); v && *v) return ParseLocale(v);
    return ParseLocale("");
}

std::string HostBridge::countryCode() { return locale().country; }
std::string HostBridge::systemLanguage() { return locale().languageName; }

void HostBridge::SetLocaleOverride(const std::string& name) {
    std::lock_guard lock(B().mutex);
    // An empty name brings the environment's locale back.
    B().localeOverride = name;
}

// --- Low memory ---

namespace {
// Every cache lets go of what nobody holds before the game hears of the notice; the textures
// go last, once the caches above them have dropped their hold.
void LowMemoryNotice() {
    ReleaseQueue::Flush();   // what a scene change let go of goes now, not over the next frames
    TrimCaches();
    PuppetLibrary::Trim();
    TextureCache::Trim();
    HostBridge::lowMemory.Raise();
}
}  // namespace

void HostBridge::StartLowMemoryMonitor(LowMemorySettings settings) {
    // The old monitor's thread is joined first, so two never poll side by side.
    StopLowMemoryMonitor();
    B().monitor = std::make_unique<LowMemoryMonitor>(std::move(settings), LowMemoryNotice);
    B().monitor->Start();
}

void HostBridge::StopLowMemoryMonitor() { B().monitor.reset(); }

void HostBridge::SimulateLowMemory() {
    Log::Info("HostBridge: simulated low-memory notice");
    // Takes the same route as a real notice but needs no running monitor and leaves its armed
    // state alone.
    MainThread::Post(LowMemoryNotice);
}

// --- Stalls ---

void HostBridge::StartWatchdog(WatchdogSettings settings, std::function<void(const std::string&)> onStall) {
    // Also removes the earlier frame hook, which would otherwise stay registered once its id is
    // overwritten.
    StopWatchdog();
    B().watchdog = std::make_unique<StallWatchdog>(std::move(settings), std::move(onStall));
    B().watchdog->Start();
    // The end of each frame is the beat; a frame that takes longer than the limit is what the
    // watchdog sees as a stall.
    B().watchdogHook = Engine::AddFrameHook(FrameStage::EndOfFrame, [] {
        if (B().watchdog) B().watchdog->Heartbeat();
    });
}

void HostBridge::StopWatchdog() {
    // An id of 0 means no hook is registered. It is cleared afterwards, so a repeated stop does
    // not remove it twice.
    if (B().watchdogHook) Engine::RemoveFrameHook(B().watchdogHook);
    B().watchdogHook = 0;
    B().watchdog.reset();
}

void HostBridge::ProvokeStall(float seconds) {
    Log::Warning("HostBridge: provoking a stall of " + std::to_string(seconds) + " s on the main thread");
    // The sleep blocks the main thread itself, so no beat arrives meanwhile. It must last at least
    // the watchdog's limit to be noticed.
    MainThread::Post([seconds] { std::this_thread::sleep_for(std::chrono::duration<float>(std::max(0.0f, seconds))); });
}

void HostBridge::Shutdown() {
    StopLowMemoryMonitor();
    StopWatchdog();
}

// --- URLs ---

bool HostBridge::IsOpenableUrl(std::string_view url) {
    if (url.empty() || url.size() > 2048) return false;
    for (std::size_t i = 0; i < url.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(url[i]);
        // A short list of allowed characters. Spaces, quotes, backslashes, ';' and '&' are not on
        // it, so a query that joins parameters with '&' is refused.
        const bool ok = std::isalnum(c) || std::string_view("-._~:/?#@=+,%").find(static_cast<char>(c)) != std::string_view::npos;
        // isalnum depends on the C locale and may accept bytes above ASCII, hence the second test.
        if (!ok || c >= 0x80) return false;
        // A percent sign needs two hex digits after it: "%41" passes, while "%4" at the end is
        // refused before reading past the text.
        if (c == '%' && (i + 2 >= url.size() || !std::isxdigit(static_cast<unsigned char>(url[i + 1])) ||
                         !std::isxdigit(static_cast<unsigned char>(url[i + 2]))))
            return false;
    }
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos) return false;
    const std::string scheme = Lower(url.substr(0, colon));
    std::string_view rest = url.substr(colon + 1);
    if (scheme != "http" && scheme != "https" && scheme != "market") return false;
    if (rest.substr(0, 2) != "//") return false;
    rest.remove_prefix(2);
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // A market address has no host to check; something other than a slash must follow the "//".
    if (scheme == "market") return !rest.empty() && rest.front() != '/';
    // Drops user information before the host is checked: "user@:80" leaves ":80", which has no
    // host and is refused.
    const std::string_view host = authority.substr(authority.find('@') == std::string_view::npos ? 0 : authority.find('@') + 1);
    return !host.empty() && host.front() != ':' && host.front() != '.';
}

void HostBridge::SetMarketWebBase(const std::string& httpsBase) {
    std::lock_guard lock(B().mutex);
    // Not checked here; OpenUrl tests the address built from it. An empty base turns the rewriting
    // off.
    B().marketWebBase = httpsBase;
}

void HostBridge::SetLauncher(std::function<bool(const std::vector<std::string>&)> launcher) {
    std::lock_guard lock(B().mutex);
    // Replaces SpawnDetached in OpenUrl, for instance in tests; an empty function restores it.
    B().launcher = std::move(launcher);
}

// Looks the program up on PATH and passes the arguments directly, with no shell to interpret them.
// True means only that it was started, not that it succeeded.
bool HostBridge::SpawnDetached(const std::vector<std::string>& argv) {
    if (argv.empty()) return false;
    std::vector<char*> args;
    // The pointers borrow from argv, which outlives the spawn call; the cast only meets the C
    // signature.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    // The error code is the return value; errno is not used for it.
    const int err = ::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
    if (err != 0) {
        Log::Error("HostBridge: cannot start '" + argv[0] + "' (error " + std::to_string(err) +
                   ") — install xdg-utils to open links");
        return false;
    }
    // Reap the opener when it ends so it leaves no zombie behind; the game never waits for it.
    std::thread([pid, program = argv[0]] {
        int status = 0;
        // A signal can interrupt the wait, so it is tried again. Any other failure leaves status
        // at 0, which reads as a normal end and logs nothing.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
            Log::Warning("HostBridge: '" + program + "' ended with status " + std::to_string(WEXITSTATUS(status)));
    }).detach();
    return true;
}

bool HostBridge::OpenUrl(const std::string& url) {
    if (!IsOpenableUrl(url)) {
        Log::Warning("HostBridge: refused to open '" + Printable(url) +
                     "' — only http, https and market addresses with plain URL characters are opened");
        return false;
    }
    std::string target = url;
    std::function<bool(const std::vector<std::string>&)> launcher;
    {
        std::lock_guard lock(B().mutex);
        if (Lower(url.substr(0, 7)) == "market:" && !B().marketWebBase.empty()) target = B().marketWebBase + url.substr(9);
        // Copied so that it runs after the lock is released; a launcher that calls SetLauncher
        // would otherwise deadlock.
        launcher = B().launcher;
    }
    // The base was never checked on its own, so the joined address has to pass the same test.
    if (target != url && !IsOpenableUrl(target)) {
        Log::Warning("HostBridge: refused to open '" + Printable(target) + "' — check SetMarketWebBase");
        return false;
    }
    Log::Info("HostBridge: opening '" + target + "'");
    const std::vector<std::string> argv = {"xdg-open", target};
    return launcher ? launcher(argv) : SpawnDetached(argv);
}

bool OpenUrlWithDesktop(const std::string& url) { return HostBridge::OpenUrl(url); }

}  // namespace engine
