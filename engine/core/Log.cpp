/*
 * Sends each log line to standard error, an optional file and the registered sinks. These
 * destinations live in a LogState found through the current context, or in a process-wide fallback
 * when there is none. Writing and configuring both look that state up under one global lock, but
 * sinks are called after it is released.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <mutex>
#include <vector>

#include "engine/core/Context.h"

namespace engine {

LogState::~LogState() {
    if (file) std::fclose(file);
}

// The lock and the fallback are never destroyed: a context torn down at exit still logs.
std::mutex& Log::Lock() {
    static std::mutex& m = *new std::mutex;
    return m;
}

namespace {
// Lines written with no context (a worker after shutdown) still reach standard error.
LogState& Fallback() {
    static LogState& s = *new LogState;
    return s;
}
// Callers hold Lock() while they use the returned reference.
LogState& State() {
    Context* c = Context::CurrentOrNull();
    LogState* s = c ? c->log() : nullptr;
    return s ? *s : Fallback();
}
const char* LevelName(LogLevel l) {
    switch (l) {
        case LogLevel::Debug: return "debug";
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "?";
}
}  // namespace

void Log::Write(LogLevel level, std::string_view text) {
    std::vector<Sink> sinks;
    {
        std::lock_guard lock(Lock());
        auto& s = State();
        // The minimum level filters the echo only; the file and the sinks get lines of any level.
        // The precision in %.*s is needed because a string_view need not end in a null.
        if (s.echo && level >= s.minEcho)
            std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), static_cast<int>(text.size()), text.data());
        if (s.file) {
            std::fprintf(s.file, "[%s] %.*s\n", LevelName(level), static_cast<int>(text.size()), text.data());
            std::fflush(s.file);
        }
        sinks.reserve(s.sinks.size());
        // Copied so the sinks run unlocked: one that logs again would otherwise deadlock on this
        // non-recursive mutex.
        for (auto& [t, sink] : s.sinks) sinks.push_back(sink);
    }
    for (auto& sink : sinks) sink(level, text);
}

int Log::AddSink(Sink sink) {
    (void)Context::Current();   // sinks belong to a context; made outside the lock, which making takes
    std::lock_guard lock(Lock());
    auto& s = State();
    // Tokens count up from 1 in each LogState and are not reused after a removal.
    int t = s.nextToken++;
    s.sinks.emplace_back(t, std::move(sink));
    return t;
}

void Log::RemoveSink(int token) {
    std::lock_guard lock(Lock());
    auto& s = State();
    std::erase_if(s.sinks, [token](auto& p) { return p.first == token; });
}

bool Log::OpenFile(const std::string& path) {
    (void)Context::Current();
    std::lock_guard lock(Lock());
    auto& s = State();
    // The old file is closed before the new one is tried, so a failed open leaves no log file at
    // all.
    if (s.file) std::fclose(s.file);
    s.file = std::fopen(path.c_str(), "a");
    return s.file != nullptr;
}

void Log::CloseFile() {
    std::lock_guard lock(Lock());
    auto& s = State();
    if (s.file) std::fclose(s.file);
    // Cleared so that Write skips the file and the destructor does not close it twice.
    s.file = nullptr;
}

void Log::SetEcho(bool toStderr) {
    std::lock_guard lock(Lock());
    State().echo = toStderr;
}

void Log::SetMinimumEchoLevel(LogLevel level) {
    std::lock_guard lock(Lock());
    State().minEcho = level;
}

LogCapture::LogCapture() {
    token_ = Log::AddSink([this](LogLevel l, std::string_view t) { lines_.emplace_back(l, std::string(t)); });
}
LogCapture::~LogCapture() { Log::RemoveSink(token_); }

bool LogCapture::Contains(std::string_view needle) const { return Count(needle) > 0; }
// Counts lines, not occurrences: "aa" adds one for the needle "a". An empty needle matches each
// captured line.
int LogCapture::Count(std::string_view needle) const {
    int n = 0;
    for (auto& [l, t] : lines_)
        if (t.find(needle) != std::string::npos) ++n;
    return n;
}

}  // namespace engine
