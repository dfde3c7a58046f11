// The automation mode: a script of commands, one per line ('#' starts a comment), drives a
// headless run for end-to-end tests, bots and screenshots.
//
//   wait SECONDS | frames N | tap X Y | tap-object NAME | drag X0 Y0 X1 Y1 SECONDS
//   scratch-object NAME SECONDS | key escape|1|2|3|4|5 | focus on|off | pause on|off
//   screenshot FILE.png | dump FILE.json | dump - | quit
//   random FRAMES (a random player for soak runs, seeded by the run's seed)
//
// Screen coordinates are pixels with the origin at the bottom-left. Commands read from a stream
// run as they arrive, so a bot can read a dump on standard output and decide what to do next.
// An unknown command or a bad argument stops the script with a message naming the line.
#pragma once
#include <functional>
#include <iosfwd>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace engine {

class HeadlessPlatform;

// Where the script's frames come from and where its input goes (a headless platform and runner
// in the app; a test double in tests).
struct AutomationTarget {
    HeadlessPlatform* platform = nullptr;
    std::function<void()> frame;              // steps one frame
    int fps = 60;
};

class Automation {
public:
    explicit Automation(AutomationTarget target);

    // Runs a whole stream; returns the process exit code (0 done or quit, 1 on a bad line).
    int Run(std::istream& in, std::ostream& out, std::ostream& err);
    // Runs the script at `path` ("-" for standard input); an unreadable file is reported on
    // `err` under `program`'s name and gives exit code 2.
    int RunScript(const std::string& path, const std::string& program, std::ostream& out, std::ostream& err);
    // Runs one line; false and `error` set when it is bad. `quit` is set by the quit command.
    bool RunLine(const std::string& line, std::ostream& out, std::string& error);
    bool quit() const { return quit_; }
    int lineNumber() const { return line_; }

    // --- The dump (also used by tests) ---
    static std::string DumpJson(bool pretty);
    // Hook for the audio pause flag until the audio listener is part of the build.
    static void SetAudioPausedReader(std::function<bool()> reader);

    // --- Helpers shared with the test drivers ---
    static GameObject* FindObject(const std::string& nameOrPath);   // active objects first
    static bool ObjectScreenRect(GameObject* g, Rect& screenRect);  // drawn bounds on screen
    void Tap(Vector2 screen);
    // `rest`: seconds the finger stays still at `to` before it lifts, as a hand does when it sets something down.
    void Drag(Vector2 from, Vector2 to, double seconds, double rest = 0);
    void Scratch(const Rect& screenRect, double seconds);
    void RandomPlay(long long frames);

private:
    void Frames(int n);
    AutomationTarget target_;
    bool quit_ = false;
    int line_ = 0;
    long long framesStepped_ = 0;   // counted here: a target's frame need not advance the clock
};

}  // namespace engine
