// The built game as a child process, for the app's end-to-end tests: one scripted headless run,
// or a session fed one command at a time, and readers for what a run leaves behind (its dumps,
// the analytics log). The tests say what a result must be; the helpers only report a command
// that never reached the game.
#pragma once
#include <nlohmann/json.hpp>
#include <sys/types.h>

#include <string>
#include <vector>

namespace testing_support {

// The game built beside the test binaries (build/tests/<module>_tests -> build/dino-museum).
std::string GameBinary();
bool GameIsBuilt();

// The whole file, or "" when it cannot be read.
std::string Slurp(const std::string& path);
// Non-overlapping occurrences of `what` in `text`.
int Occurrences(const std::string& text, const std::string& what);

struct GameRun {
    int code = -1;          // the exit status; -1 when the game did not end by itself
    std::string out, err;   // what it printed on standard output and standard error
    bool ok() const { return code == 0; }
};

// One start of the game. The script and what the game prints stay on disk beside the test
// (<files>.txt, <files>.out, <files>.err) for a look when it fails.
struct GameStart {
    std::string userDir;        // --user-dir
    std::string files;          // the path the kept files are named after
    std::string options;        // further options as a shell takes them: "--seed 7 --locale fr_FR"
    // Off: the game runs headless on the script file. On: `options` is the whole command line
    // and the script comes on standard input.
    bool scriptOnStdin = false;
};
GameRun RunGame(const GameStart& start, const std::string& script);

// The game on a pipe, headless, reading its script from standard input: commands go in one at a
// time and each dump comes back before the next command is sent. Standard error goes to a file.
class GameSession {
public:
    GameSession(const std::string& userDir, const std::string& errFile, const std::vector<std::string>& options);
    ~GameSession();   // a session not quit is killed, so a failed test does not hang on it
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    bool started() const { return pid_ > 0 && toGame_ >= 0 && fromGame_ >= 0; }
    void Send(const std::string& line);   // a test failure when the game is gone
    // The state after every command so far; null when the game has gone or 30 s pass silently.
    nlohmann::json Dump();
    int Quit();   // the exit status, -1 when the game did not end by itself

private:
    pid_t pid_ = -1;
    int toGame_ = -1, fromGame_ = -1;
    std::string pending_;   // output read past the last dump
    bool ended_ = false;
};

// --- What a run leaves behind ---

// Every line of `out` that is a dump (a JSON object on one line), parsed, in order.
std::vector<nlohmann::json> Dumps(const std::string& out);
// The first and the last dump in `out`; a discarded value when there is none.
nlohmann::json FirstDump(const std::string& out);
nlohmann::json LastDump(const std::string& out);
// A file written by `dump FILE`; a discarded value when it is missing or broken.
nlohmann::json ReadJson(const std::string& path);

// The dumped object of that name (the first, when names repeat), or null.
const nlohmann::json* FindObject(const nlohmann::json& dump, const std::string& name);
bool HasObject(const nlohmann::json& dump, const std::string& name);
// The first object of that name is active.
bool ActiveIn(const nlohmann::json& dump, const std::string& name);
// Some object of that name is active.
bool AnyActiveIn(const nlohmann::json& dump, const std::string& name);
// The dumped object carries the component.
bool Has(const nlohmann::json& object, const std::string& component);
// The names of the active objects carrying the component, in dump order.
std::vector<std::string> ActiveWith(const nlohmann::json& dump, const std::string& component);

struct AnalyticsEvent {
    std::string name;
    nlohmann::json params = nlohmann::json::array();   // [{"name", "type", "value"}, ...]
    // The param of that name ({"name", "type", "value"}), or null.
    nlohmann::json param(const std::string& paramName) const;
};
std::string AnalyticsLogPath(const std::string& userDir);
// The user folder's analytics events in order; lines that are not JSON objects are skipped.
std::vector<AnalyticsEvent> ReadAnalyticsEvents(const std::string& userDir);

}  // namespace testing_support
