// The host bridge: what the game asks of the operating system — device model, memory size,
// locale and language, low-memory notices, a stall watchdog and opening URLs.
//
// Index
//   Device      deviceModel, systemMemorySize
//   Locale      locale, countryCode, systemLanguage, SetLocaleOverride; ParseLocale (pure)
//   Memory      lowMemory (event), StartLowMemoryMonitor, SimulateLowMemory; LowMemoryMonitor
//   Stalls      StartWatchdog, ProvokeStall; StallWatchdog
//   URLs        OpenUrl / OpenUrlWithDesktop, IsOpenableUrl, SetMarketWebBase
//
// Every notice reaches the game on the main thread through the main-thread queue.
#pragma once
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/core/Event.h"

namespace engine {

// --- Locale (pure helpers) ---

struct LocaleInfo {
    std::string language;      // ISO 639 code in lower case ("es"); empty when unknown
    std::string country;       // the territory exactly as the locale writes it ("ES"); empty when none
    std::string languageName;  // English name of the language ("Spanish"); "Unknown" when not known
};
// Reads a POSIX locale name, "language[_TERRITORY][.codeset][@modifier]" ("es_ES.UTF-8",
// "ca_ES@valencia"); a hyphen works as the separator too ("pt-BR"). "C", "POSIX" and "" are unknown.
LocaleInfo ParseLocale(std::string_view name);
std::string LanguageEnglishName(std::string_view code);  // "fr" → "French"; "Unknown" when unlisted

// Reads a "Key:   123 kB" field of /proc/meminfo text, in kB.
std::optional<long long> ParseMeminfoKb(std::string_view text, std::string_view key);

// --- Low-memory monitor ---

struct LowMemorySettings {
    int thresholdMB = 0;         // notice when available memory drops below this; 0: 5% of the total, at least 128
    float pollSeconds = 2.0f;    // background check interval
    // Available memory in MB; empty when it cannot be read. Default: MemAvailable of /proc/meminfo.
    std::function<std::optional<long long>()> availableMB;
};

// Checks available memory on a background thread and posts `onLow` to the main thread once each
// time it crosses below the threshold; it re-arms when memory climbs back a quarter above it.
// A background thread that calls one function at a fixed interval until stopped; Stop wakes it
// at once rather than waiting out the interval.
class PeriodicThread {
public:
    ~PeriodicThread() { Stop(); }
    void Start(float intervalSeconds, std::function<void()> tick);  // no-op while running
    void Stop();
    bool running() const { return thread_.joinable(); }
private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_;
};

class LowMemoryMonitor {
public:
    LowMemoryMonitor(LowMemorySettings settings, std::function<void()> onLow);
    ~LowMemoryMonitor();
    void Start();          // the background thread
    void Stop();
    void Poll();           // one check (what the thread does each interval; tests call it directly)
    int thresholdMB() const { return threshold_; }
private:
    LowMemorySettings settings_;
    std::function<void()> onLow_;
    int threshold_ = 128;
    bool armed_ = true;
    PeriodicThread thread_;
};

// --- Stall watchdog ---

struct WatchdogSettings {
    float stallSeconds = 5.0f;   // a frame taking longer than this is a stall
    float pollSeconds = 0.25f;   // background check interval
    std::function<double()> clock;  // seconds, monotonic; default the steady clock
};

// Notices when the main thread has not finished a frame for `stallSeconds`. When the main
// thread comes back, `onStall(info)` is posted to it with a line describing the stall.
class StallWatchdog {
public:
    StallWatchdog(WatchdogSettings settings, std::function<void(const std::string& info)> onStall);
    ~StallWatchdog();
    void Heartbeat();      // main thread, once per finished frame
    void Start();
    void Stop();
    void Poll();           // one check (what the thread does each interval)
private:
    double Now() const;
    WatchdogSettings settings_;
    std::function<void(const std::string&)> onStall_;
    std::atomic<double> lastBeat_{0};
    bool stalled_ = false;
    double stallFrom_ = 0;
    PeriodicThread thread_;
};

// --- The bridge (main thread unless noted) ---

class HostBridge {
public:
    // --- Device ---
    static std::string deviceModel();     // the machine's product name, or "Linux PC"
    static int systemMemorySize();        // MB of RAM

    // --- Locale ---
    static LocaleInfo locale();           // the override, or LC_ALL / LC_MESSAGES / LANG, first set
    static std::string countryCode();     // empty when the locale names no territory
    static std::string systemLanguage();  // English name, "Unknown" when not known
    static void SetLocaleOverride(const std::string& name);  // e.g. "es_ES" (the app's --locale); "" clears

    // --- Low memory ---
    struct LowMemoryTag;
    static constexpr ContextEvent<LowMemoryTag> lowMemory{};   // raised on the main thread, after the caches were trimmed (TrimCaches)
    static void StartLowMemoryMonitor(LowMemorySettings settings = {});
    static void StopLowMemoryMonitor();
    static void SimulateLowMemory();      // same path as a real notice: raised at the next queue drain

    // --- Stalls ---
    // Starts the watchdog and beats it at the end of every frame. `onStall` runs on the main thread.
    static void StartWatchdog(WatchdogSettings settings, std::function<void(const std::string& info)> onStall);
    static void StopWatchdog();
    static void ProvokeStall(float seconds);  // blocks the main thread at its next queue drain (test button)

    // --- URLs ---
    // Opens http, https and market addresses with the desktop's opener (xdg-open), started
    // directly with an argument list, never through a shell. Refused: any other scheme, a missing
    // host, more than 2048 characters, and any character outside
    //   A-Z a-z 0-9 - . _ ~ : / ? # @ = + , %   (and '%' only before two hex digits)
    // so whitespace, quotes, backticks, ; | & $ < > \ ( ) * ! and control or non-ASCII bytes never
    // reach the opener (encode them as %XX). A market:// address goes to the web base set by
    // SetMarketWebBase with its path and query appended; without one it goes to the opener
    // as it is, for a store client that handles the scheme. Every call is logged.
    static bool OpenUrl(const std::string& url);
    static bool IsOpenableUrl(std::string_view url);
    static void SetMarketWebBase(const std::string& httpsBase);  // e.g. "https://store.example/apps/"; "" clears
    // What starts the opener: receives the argument list (program first). Tests replace it; an
    // empty function restores the real one.
    static void SetLauncher(std::function<bool(const std::vector<std::string>& argv)> launcher);
    static bool SpawnDetached(const std::vector<std::string>& argv);  // the real launcher

    static void Shutdown();               // stops the monitor and the watchdog
};

// The opener as a free function, for Application::OpenURL.
bool OpenUrlWithDesktop(const std::string& url);

}  // namespace engine
