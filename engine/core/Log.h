// Engine log: levels, an optional file in the user folder, and sinks (tests capture lines here).
#pragma once
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

enum class LogLevel { Debug, Info, Warning, Error };

class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view)>;

    // --- Writing ---
    static void Write(LogLevel level, std::string_view text);
    static void Debug(std::string_view text) { Write(LogLevel::Debug, text); }
    static void Info(std::string_view text) { Write(LogLevel::Info, text); }
    static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    static void Error(std::string_view text) { Write(LogLevel::Error, text); }

    // --- Destinations ---
    static int AddSink(Sink sink);              // returns a token for RemoveSink
    static void RemoveSink(int token);
    static bool OpenFile(const std::string& path);  // appends; false when it cannot be opened
    static void CloseFile();
    static void SetEcho(bool toStderr);         // echo to standard error (on by default)
    static void SetMinimumEchoLevel(LogLevel level);
    static std::mutex& Lock();                  // guards every context's log state
};

// One context's destinations.
struct LogState {
    std::vector<std::pair<int, Log::Sink>> sinks;
    int nextToken = 1;
    FILE* file = nullptr;
    bool echo = true;
    LogLevel minEcho = LogLevel::Debug;
    LogState() = default;
    LogState(const LogState&) = delete;
    LogState& operator=(const LogState&) = delete;
    ~LogState();
};

// Captures every line written while alive; for tests.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    bool Contains(std::string_view needle) const;           // any line contains needle
    int Count(std::string_view needle) const;               // lines containing needle
    const std::vector<std::pair<LogLevel, std::string>>& lines() const { return lines_; }
    void Clear() { lines_.clear(); }
private:
    int token_;
    std::vector<std::pair<LogLevel, std::string>> lines_;
};

}  // namespace engine

// The game's debug lines (written as the game's own messages, character for character).
namespace Debug {
inline void Log(std::string_view text) { engine::Log::Debug(text); }
inline void LogWarning(std::string_view text) { engine::Log::Warning(text); }
inline void LogError(std::string_view text) { engine::Log::Error(text); }
}  // namespace Debug
