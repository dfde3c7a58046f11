/*
 * Runs the built game as a child process and parses what it prints or logs. RunGame makes one
 * blocking run through the shell, with script, output and errors kept in files. GameSession forks
 * the game itself and talks over two pipes: Send writes a line, Dump waits for the next JSON line,
 * and Quit or the destructor reaps the process. The remaining functions are stateless readers that
 * turn text or files into JSON and search it, returning empty, null or discarded values when
 * something is absent.
 */
#include "tests/support/GameProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace testing_support {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// WEXITSTATUS has a meaning only when WIFEXITED holds. Other endings become -1, which no normal
// exit can give, as those are 0 to 255.
int ExitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

}  // namespace

std::string GameBinary() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    // The first parent_path drops the test binary's name and the second its directory. If the link
    // cannot be read, self is empty and the result is the relative path "dino-museum".
    return (self.parent_path().parent_path() / "dino-museum").string();
}

bool GameIsBuilt() { return fs::exists(GameBinary()); }

std::string Slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

int Occurrences(const std::string& text, const std::string& what) {
    int n = 0;
    // Each search resumes after the previous match, so "aa" is found once in "aaa". `what` must
    // not be empty, or the position would never advance.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

GameRun RunGame(const GameStart& start, const std::string& script) {
    const std::string scriptFile = start.files + ".txt", outFile = start.files + ".out", errFile = start.files + ".err";
    // The temporary stream is flushed and closed at the end of this statement, so the script is
    // complete before the shell opens it.
    std::ofstream(scriptFile) << script;
    std::string cmd = Quoted(GameBinary());
    // The options stay unquoted so that the shell splits them into words; each path is quoted to
    // remain one word.
    if (start.scriptOnStdin)
        cmd += " " + start.options + " --user-dir " + Quoted(start.userDir) + " < " + Quoted(scriptFile);
    else
        cmd += " --headless --script " + Quoted(scriptFile) + " --user-dir " + Quoted(start.userDir) + " " + start.options;
    cmd += " > " + Quoted(outFile) + " 2> " + Quoted(errFile);
    GameRun r;
    // system() returns only when the shell has finished, so both output files can be read right
    // after it.
    r.code = ExitCode(std::system(cmd.c_str()));
    r.out = Slurp(outFile);
    r.err = Slurp(errFile);
    return r;
}

GameSession::GameSession(const std::string& userDir, const std::string& errFile, const std::vector<std::string>& options) {
    // A game that dies mid-test must fail the test, not end it on a write to a closed pipe.
    ::signal(SIGPIPE, SIG_IGN);
    // `in` becomes the game's standard input and `out` its standard output; index 0 is the read
    // end, index 1 the write end.
    int in[2], out[2];
    // On an early return the members keep their -1 defaults, which is how started() reports the
    // failure.
    if (::pipe(in) != 0) return;
    if (::pipe(out) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return;
    }
    std::vector<std::string> all{GameBinary(), "--headless", "--script", "-", "--user-dir", userDir};
    all.insert(all.end(), options.begin(), options.end());
    // argv points into the strings of `all`, so `all` must be complete before this loop: a later
    // insertion could move them. execv needs the closing null pointer.
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = ::fork();
    // In the child, execv returns only on failure. _exit(127) then ends the copy without running
    // the test process's exit handlers, and Quit reports 127.
    if (pid_ == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // If the file could not be opened, the game keeps the test's own standard error.
        if (err >= 0) ::dup2(err, 2);
        ::close(in[1]);
        ::close(out[0]);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    // The destructor closes only the member descriptors, which are not set yet, so the two
    // remaining ends are closed here.
    if (pid_ < 0) {
        ::close(in[1]);
        ::close(out[0]);
        return;
    }
    toGame_ = in[1];
    fromGame_ = out[0];
}

// After Quit, toGame_ is -1 and ended_ is true, so only fromGame_ is left to close. Otherwise the
// waitpid after the kill keeps a zombie from staying behind.
GameSession::~GameSession() {
    if (toGame_ >= 0) ::close(toGame_);
    if (fromGame_ >= 0) ::close(fromGame_);
    if (pid_ > 0 && !ended_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

void GameSession::Send(const std::string& line) {
    const std::string l = line + "\n";
    // A partial write counts as a failure too, since the game would have received a broken
    // command.
    if (toGame_ < 0 || ::write(toGame_, l.data(), l.size()) != static_cast<ssize_t>(l.size()))
        ADD_FAILURE() << "app gone at: " << line;
}

json GameSession::Dump() {
    Send("dump -");
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Each pass first uses up the complete lines in pending_ and only then waits for more. A read
    // may end mid-line: after "log\n{\"a\":" the first line is dropped and the rest waits for its
    // newline.
    for (;;) {
        for (std::size_t nl = pending_.find('\n'); nl != std::string::npos; nl = pending_.find('\n')) {
            const std::string line = pending_.substr(0, nl);
            pending_.erase(0, nl + 1);
            if (!line.empty() && line[0] == '{') return json::parse(line, nullptr, false);
        }
        // The time left is measured against one fixed deadline, so other output does not extend
        // it: after 12 s the next poll waits at most 18 s.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(giveUp - std::chrono::steady_clock::now());
        pollfd p{fromGame_, POLLIN, 0};
        if (fromGame_ < 0 || left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return json();
        char buf[1 << 16];
        const ssize_t n = ::read(fromGame_, buf, sizeof buf);
        if (n <= 0) return json();   // the game has gone
        pending_.append(buf, static_cast<std::size_t>(n));
    }
}

int GameSession::Quit() {
    if (pid_ <= 0 || ended_) return -1;
    Send("quit");
    ::close(toGame_);
    // The -1 stops the destructor from closing this descriptor number again, when it may already
    // belong to something else.
    toGame_ = -1;
    // Whatever the game still prints is read, so that it never blocks on a full pipe.
    char buf[4096];
    while (fromGame_ >= 0 && ::read(fromGame_, buf, sizeof buf) > 0) {}
    int status = 0;
    ::waitpid(pid_, &status, 0);
    // Once reaped, the pid may be reused by the system, so the destructor must not signal it.
    ended_ = true;
    return ExitCode(status);
}

std::vector<json> Dumps(const std::string& out) {
    std::vector<json> dumps;
    std::istringstream lines(out);
    // A line that starts with a brace but does not parse is still added, as a discarded value, so
    // it keeps its place in the order.
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] == '{') dumps.push_back(json::parse(line, nullptr, false));
    return dumps;
}

json FirstDump(const std::string& out) {
    std::vector<json> dumps = Dumps(out);
    // Discarded is also what a failed parse gives, so one is_discarded() check covers both cases.
    return dumps.empty() ? json(json::value_t::discarded) : std::move(dumps.front());
}

json LastDump(const std::string& out) {
    std::vector<json> dumps = Dumps(out);
    return dumps.empty() ? json(json::value_t::discarded) : std::move(dumps.back());
}

json ReadJson(const std::string& path) {
    std::ifstream in(path);
    return json::parse(in, nullptr, false);
}

// The result points into `dump`, which must outlive it; do not pass a temporary and keep the
// pointer.
const json* FindObject(const json& dump, const std::string& name) {
    if (!dump.is_object() || !dump.contains("objects")) return nullptr;
    for (const json& o : dump["objects"])
        if (o.value("name", "") == name) return &o;
    return nullptr;
}

bool HasObject(const json& dump, const std::string& name) { return FindObject(dump, name) != nullptr; }

bool ActiveIn(const json& dump, const std::string& name) {
    const json* o = FindObject(dump, name);
    return o && o->value("active", false);
}

// With two objects of one name, the first inactive and the second active, ActiveIn gives false and
// this gives true.
bool AnyActiveIn(const json& dump, const std::string& name) {
    if (!dump.is_object() || !dump.contains("objects")) return false;
    for (const json& o : dump["objects"])
        if (o.value("name", "") == name && o.value("active", false)) return true;
    return false;
}

bool Has(const json& object, const std::string& component) {
    if (!object.is_object() || !object.contains("components")) return false;
    for (const json& c : object["components"])
        if (c == component) return true;
    return false;
}

std::vector<std::string> ActiveWith(const json& dump, const std::string& component) {
    std::vector<std::string> names;
    if (!dump.is_object() || !dump.contains("objects")) return names;
    for (const json& o : dump["objects"])
        if (o.value("active", false) && Has(o, component)) names.push_back(o.value("name", ""));
    return names;
}

json AnalyticsEvent::param(const std::string& paramName) const {
    for (const json& p : params)
        if (p.is_object() && p.value("name", "") == paramName) return p;
    return {};
}

std::string AnalyticsLogPath(const std::string& userDir) { return userDir + "/analytics/events.jsonl"; }

std::vector<AnalyticsEvent> ReadAnalyticsEvents(const std::string& userDir) {
    std::vector<AnalyticsEvent> events;
    std::ifstream in(AnalyticsLogPath(userDir));
    for (std::string line; std::getline(in, line);) {
        const json e = json::parse(line, nullptr, false);
        // A line that fails to parse is a discarded value, not an object, so this check skips it
        // as well.
        if (!e.is_object()) continue;
        AnalyticsEvent ev;
        ev.name = e.value("name", "");
        // Without "params" the event keeps its default empty array, and param() then returns null.
        if (e.contains("params")) ev.params = e["params"];
        events.push_back(std::move(ev));
    }
    return events;
}

}  // namespace testing_support
