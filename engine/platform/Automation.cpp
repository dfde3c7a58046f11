/*
 * Plays a text script against the game: each line becomes queued input and stepped frames, a
 * screenshot or a JSON dump of the scenes. Run reads lines and hands them to RunLine, which checks
 * the arguments before it acts, then calls the gesture methods. Those queue pointer events on the
 * headless platform and call Frames, the one place where the game's frame function runs. Commands
 * that name an object find it first and turn it into a screen rectangle. The quit flag is shared
 * by all of them: once set, Frames steps nothing more and Run reads no further line.
 */
#include "engine/platform/Automation.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iostream>
#include <istream>
#include <ostream>
#include <sstream>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/Collider2D.h"
#include "engine/platform/HeadlessPlatform.h"
#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/storage/Preferences.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {
// One reader for the whole process, shared by every Automation object; while it is empty the dump
// reports audio as not paused.
std::function<bool()> g_audioPaused;

std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

// The whole word must be a number: "1.5" passes, while "1.5s" fails because parsing stops before
// the end. from_chars also accepts "inf" and "nan", which isfinite then refuses, so later
// arithmetic on times and positions starts from finite values.
bool ParseDouble(const std::string& s, double& v) {
    const char* b = s.data();
    const char* e = b + s.size();
    auto r = std::from_chars(b, e, v);
    return r.ec == std::errc() && r.ptr == e && std::isfinite(v);
}

// As strict as ParseDouble: "12.0" fails at the dot, and a value too large for long long comes
// back with an error code instead of wrapping.
bool ParseInt(const std::string& s, long long& v) {
    const char* b = s.data();
    const char* e = b + s.size();
    auto r = std::from_chars(b, e, v);
    return r.ec == std::errc() && r.ptr == e;
}

// Where a world point shows on screen for the object that owns it: overlay UI is already in
// screen pixels; camera canvases and the world go through their camera.
bool ScreenPointOf(GameObject* g, Vector3 world, Vector2& out) {
    if (g->GetComponentInParent<RectTransform>()) {
        if (Canvas* c = g->GetComponentInParent<Canvas>()) {
            Canvas* root = c;
            // Climbs to the outermost canvas, whose camera decides the mapping for everything
            // nested in it. Each search starts at the parent of the last canvas found, so the walk
            // moves strictly upward and ends at a transform without a parent.
            for (Canvas* p = c; p; p = p->transform()->parent() ? p->transform()->parent()->gameObject()->GetComponentInParent<Canvas>() : nullptr)
                root = p;
            if (Camera* cam = root->EffectiveCamera()) {
                out = Vector2(cam->WorldToScreenPoint(world));
                return true;
            }
            out = {world.x, world.y};
            return true;
        }
    }
    // World objects arrive here, and so does a RectTransform with no canvas above it. With no main
    // camera there is no screen position to give, and out is left untouched.
    Camera* cam = Camera::main();
    if (!cam) return false;
    out = Vector2(cam->WorldToScreenPoint(world));
    return true;
}

// Tries int32, then float, and takes anything else as a string. std::get throws on a mismatch, so
// a further kind of preference value would need its own line above it.
nlohmann::ordered_json PrefValue(const Preferences::Value& v) {
    if (auto* i = std::get_if<std::int32_t>(&v)) return *i;
    if (auto* f = std::get_if<float>(&v)) return *f;
    return std::get<std::string>(v);
}

// Where an object that is drawn or takes touches shows on screen: its own renderer's bounds, its
// own graphic's rectangle or its own collider's bounds, in screen pixels (origin bottom-left).
bool OwnScreenRect(GameObject* g, Rect& r) {
    bool any = false;
    // The corners start inverted, so the first projected point sets both of them and later points
    // only widen the box.
    Vector2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
    auto add = [&](Vector3 w) {
        Vector2 s;
        if (!ScreenPointOf(g, w, s)) return;
        lo = {std::min(lo.x, s.x), std::min(lo.y, s.y)};
        hi = {std::max(hi.x, s.x), std::max(hi.y, s.y)};
        any = true;
    };
    auto addBounds = [&](const Bounds& b) {
        add(b.min());
        add(b.max());
    };
    // The sources are tried in order and the next one is used only while no point has been
    // projected, so an object with both a renderer and a collider reports the renderer's bounds.
    if (auto* rr = g->GetComponent<Renderer>()) addBounds(rr->bounds());
    if (!any && g->GetComponent<Graphic>())
        if (auto* rt = g->GetComponent<RectTransform>()) {
            Vector3 c[4];
            rt->GetWorldCorners(c);
            for (auto& p : c) add(p);
        }
    if (!any)
        if (auto* c = g->GetComponent<Collider2D>()) addBounds(c->bounds());
    if (!any) return false;
    // Corners at (10, 20) and (50, 80) give x 10, y 20, width 40 and height 60.
    r = {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
    return true;
}

// Appends the object and then its children to one flat array, so a parent precedes its descendants
// and "path" carries the hierarchy. Inactive objects are not filtered out here; "active" tells
// them apart.
void DumpTree(GameObject* g, const std::string& sceneName, nlohmann::ordered_json& out) {
    nlohmann::ordered_json o;
    o["path"] = g->Path();
    o["name"] = g->name();
    o["scene"] = sceneName;
    o["active"] = g->activeInHierarchy();
    Vector3 p = g->transform()->position();
    o["position"] = {p.x, p.y, p.z};
    // The on-screen centre, for UI and world objects alike; with the rectangle when it is drawn or touched.
    Rect rect;
    Vector2 s;
    // A rectangle gives its middle: x 100, y 50, 40 wide and 20 high puts "screen" at (120, 60).
    // Without one the transform's position is projected, and null means that no camera could place
    // it; "rect" is then absent.
    if (OwnScreenRect(g, rect)) {
        o["screen"] = {rect.x + rect.width / 2, rect.y + rect.height / 2};
        o["rect"] = {rect.x, rect.y, rect.width, rect.height};
    } else if (ScreenPointOf(g, p, s)) {
        o["screen"] = {s.x, s.y};
    } else {
        o["screen"] = nullptr;
    }
    Vector3 ls = g->transform()->localScale();
    o["scale"] = {ls.x, ls.y, ls.z};
    auto comps = nlohmann::ordered_json::array();
    for (auto& c : g->components())
        if (c->alive()) comps.push_back(c->TypeName());
    o["components"] = comps;
    out.push_back(std::move(o));
    for (Transform* ch : g->transform()->children()) DumpTree(ch->gameObject(), sceneName, out);
}
}  // namespace

void Automation::SetAudioPausedReader(std::function<bool()> reader) { g_audioPaused = std::move(reader); }

std::string Automation::DumpJson(bool pretty) {
    Canvas::UpdateAll();  // rectangles as they are drawn this frame
    nlohmann::ordered_json j;
    j["frame"] = Time::frameCount();
    j["time"] = Time::timeAsDouble();
    j["realtime"] = Time::realtimeSinceStartupAsDouble();
    Scene active = SceneManager::GetActiveScene();
    // With no valid active scene the entry still exists, holding an empty name and index -1, so
    // readers need not test for it.
    j["activeScene"] = {{"name", active.IsValid() ? active.name() : ""}, {"buildIndex", active.IsValid() ? active.buildIndex() : -1}};
    auto scenes = nlohmann::ordered_json::array();
    auto objects = nlohmann::ordered_json::array();
    for (int i = 0; i < SceneManager::sceneCount(); ++i) {
        Scene s = SceneManager::GetSceneAt(i);
        scenes.push_back({{"name", s.name()}, {"buildIndex", s.buildIndex()}, {"isLoaded", s.isLoaded()}});
        for (GameObject* g : s.GetRootGameObjects()) DumpTree(g, s.name(), objects);
    }
    // Walked apart from the loop above: its objects join "objects", but no entry is added to
    // "scenes" for it.
    Scene persistent = SceneManager::persistentScene();
    if (persistent.IsValid())
        for (GameObject* g : persistent.GetRootGameObjects()) DumpTree(g, persistent.name(), objects);
    j["scenes"] = scenes;
    j["objects"] = objects;
    nlohmann::ordered_json prefs = nlohmann::ordered_json::object();
    for (auto& [k, v] : Preferences::All()) prefs[k] = PrefValue(v);
    j["prefs"] = prefs;
    j["audioPaused"] = g_audioPaused ? g_audioPaused() : false;
    // Keys may hold any bytes; never let a stray one stop the dump.
    return j.dump(pretty ? 2 : -1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// Asks GameObject::Find first, then scans for an active object whose full path or plain name
// matches exactly. With duplicate names the first one met wins, so a script that must hit a
// certain object should give its path.
GameObject* Automation::FindObject(const std::string& nameOrPath) {
    if (GameObject* g = GameObject::Find(nameOrPath)) return g;
    for (GameObject* g : GameObject::AllObjects(false))
        if (g->activeInHierarchy() && (g->Path() == nameOrPath || g->name() == nameOrPath)) return g;
    return nullptr;
}

// Unlike OwnScreenRect this covers the children too and counts only enabled renderers and
// colliders, so a parent without graphics of its own still gets the area its visible children
// fill. Canvases are updated first, since world corners depend on their layout.
bool Automation::ObjectScreenRect(GameObject* g, Rect& r) {
    if (!g) return false;
    Canvas::UpdateAll();
    bool any = false;
    Vector2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
    auto addWorld = [&](GameObject* owner, Vector3 w) {
        Vector2 s;
        if (!ScreenPointOf(owner, w, s)) return;
        lo = {std::min(lo.x, s.x), std::min(lo.y, s.y)};
        hi = {std::max(hi.x, s.x), std::max(hi.y, s.y)};
        any = true;
    };
    auto addBounds = [&](GameObject* owner, const Bounds& b) {
        Vector3 mn = b.min(), mx = b.max();
        addWorld(owner, mn);
        addWorld(owner, mx);
    };
    for (Renderer* rr : g->GetComponentsInChildren<Renderer>())
        if (rr->isActiveAndEnabled()) addBounds(rr->gameObject(), rr->bounds());
    if (!any)
        if (auto* rt = g->GetComponent<RectTransform>()) {
            Vector3 c[4];
            rt->GetWorldCorners(c);
            for (auto& p : c) addWorld(g, p);
        }
    if (!any)
        for (Collider2D* c : g->GetComponentsInChildren<Collider2D>())
            if (c->isActiveAndEnabled()) addBounds(c->gameObject(), c->bounds());
    // With nothing to measure, the position alone gives a rectangle of zero size, whose centre can
    // still be tapped.
    if (!any) addWorld(g, g->transform()->position());
    if (!any) return false;
    r = {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
    return true;
}

Automation::Automation(AutomationTarget target) : target_(std::move(target)) {
    // Seconds are turned into frames by multiplying with fps, so zero or less would make every
    // wait empty.
    if (target_.fps <= 0) target_.fps = 60;
}

// Quit is tested after each step, so the frame that asks for it is completed and counted, and the
// rest are dropped. Steps are counted even when no frame function is set, which lets loops that
// watch framesStepped_ come to an end. A count of 0 or less does nothing.
void Automation::Frames(int n) {
    for (int i = 0; i < n && !quit_; ++i) {
        if (target_.frame) target_.frame();
        ++framesStepped_;
        if (Engine::quitRequested()) quit_ = true;
    }
}

void Automation::Tap(Vector2 p) {
    if (!target_.platform) return;
    target_.platform->QueuePointerDown(p);
    // Press and release fall in different frames, so the game sees the pointer held down before it
    // lifts.
    Frames(1);
    target_.platform->QueuePointerUp(p);
    Frames(1);
}

void Automation::Drag(Vector2 a, Vector2 b, double seconds, double rest) {
    if (!target_.platform) return;
    // One move per frame: at 60 fps, 0.5 seconds is 30 moves and 0.51 seconds rounds up to 31. The
    // 1e-9 keeps a product that lands a hair above a whole number from costing an extra frame.
    // Zero seconds still gives one move, so the pointer reaches b before it lifts.
    const int steps = std::max(1, static_cast<int>(std::ceil(seconds * target_.fps - 1e-9)));
    target_.platform->QueuePointerDown(a);
    Frames(1);
    for (int i = 1; i <= steps; ++i) {
        target_.platform->QueuePointerMove(Vector2::Lerp(a, b, float(i) / float(steps)));
        Frames(1);
    }
    // The pointer stays pressed at b with no new moves; 0.2 seconds at 60 fps holds it for 12
    // frames.
    if (rest > 0) Frames(static_cast<int>(std::ceil(rest * target_.fps - 1e-9)));
    target_.platform->QueuePointerUp(b);
    Frames(1);
}

void Automation::Scratch(const Rect& bounds, double seconds) {
    if (!target_.platform) return;
    // Just inside the edges, so the first touch lands on the object and not beside it.
    const float ix = std::min(2.0f, bounds.width * 0.05f), iy = std::min(2.0f, bounds.height * 0.05f);
    // A side of 200 is inset by 2 at each end and leaves 196; a side of 20 is inset by 1 and
    // leaves 18. The 5% limit keeps small rectangles from being turned inside out.
    const Rect r{bounds.x + ix, bounds.y + iy, bounds.width - 2 * ix, bounds.height - 2 * iy};
    // A zigzag from the top-left corner down to the bottom, sweeping the whole width each pass.
    const int passes = 8;
    std::vector<Vector2> corners;
    // Each level adds the side where it starts and then the far side, and the next level starts on
    // that far side, so strokes run across, down, back and down again. Eight passes give 17
    // corners and 16 strokes, ending at the bottom left.
    for (int i = 0; i <= passes; ++i) {
        float y = r.yMax() - r.height * float(i) / float(passes);
        corners.push_back(i % 2 == 0 ? Vector2{r.xMin(), y} : Vector2{r.xMax(), y});
        if (i < passes) corners.push_back(i % 2 == 0 ? Vector2{r.xMax(), y} : Vector2{r.xMin(), y});
    }
    float total = 0;
    for (std::size_t i = 1; i < corners.size(); ++i) total += (corners[i] - corners[i - 1]).magnitude();
    const int steps = std::max(1, static_cast<int>(std::ceil(seconds * target_.fps - 1e-9)));
    target_.platform->QueuePointerDown(corners.front());
    Frames(1);
    // One move a frame, spread along the path in proportion to each stroke's length, and every
    // turn visited so the strokes reach the edges.
    for (std::size_t i = 1; i < corners.size(); ++i) {
        const float len = (corners[i] - corners[i - 1]).magnitude();
        // For an inset area of 160 by 80 the path is 1360 long; with 60 steps each crossing gets 7
        // moves and each 10-high drop rounds to 0 and is raised to 1, 64 moves in all. The
        // duration is therefore approximate. A path of zero length gets one move per stroke and
        // avoids the division.
        const int n = std::max(1, static_cast<int>(std::lround(total > 0 ? len / total * float(steps) : 1)));
        for (int k = 1; k <= n; ++k) {
            target_.platform->QueuePointerMove(Vector2::Lerp(corners[i - 1], corners[i], float(k) / float(n)));
            Frames(1);
        }
    }
    target_.platform->QueuePointerUp(corners.back());
    Frames(1);
}

// A random player for soak runs: mostly taps on what is on screen (so it finds the buttons
// that lead from scene to scene), plus taps anywhere, drags, scratches, keys, focus and pause.
// Its own generator, seeded from the run's seed, leaves the game's random numbers alone.
void Automation::RandomPlay(long long frames) {
    // The shifts below would turn a state of zero into zero for ever; adding 1 keeps a seed of 0
    // from starting there. The same seed repeats the same sequence of choices.
    std::uint64_t state = Random::seed() * 0x9E3779B97F4A7C15ull + 1;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    // Keeps the top 24 bits, which a float holds exactly, so the result runs from 0 up to but
    // never reaching 1.
    auto unit = [&] { return float(next() >> 40) / float(1 << 24); };
    const float w = float(Screen::width()), h = float(Screen::height());
    auto anywhere = [&] { return Vector2{unit() * w, unit() * h}; };
    // The limit is tested between actions only, so the last gesture may run past it.
    const long long end = framesStepped_ + frames;
    bool focused = true, paused = false;
    while (framesStepped_ < end && !quit_) {
        // One draw picks the action: 50% tap an object, 10% tap anywhere, 15% drag, 10% scratch,
        // 7% key, 4% focus and 4% pause. An object tap with no targets becomes a tap anywhere.
        const float pick = unit();
        if (pick < 0.6f) {
            std::vector<Rect> targets;
            if (pick < 0.5f)
                for (GameObject* g : GameObject::AllObjects(false)) {
                    Rect r;
                    // Objects known only by their position have no area and are passed over.
                    if (g->activeInHierarchy() && ObjectScreenRect(g, r) && r.width > 0 && r.height > 0) targets.push_back(r);
                }
            if (targets.empty()) Tap(anywhere());
            else {
                const Rect& r = targets[next() % targets.size()];
                Tap({r.x + unit() * r.width, r.y + unit() * r.height});
            }
        } else if (pick < 0.75f) {
            Drag(anywhere(), anywhere(), 0.1 + unit() * 0.8);
        } else if (pick < 0.85f) {
            const Vector2 a = anywhere();
            Scratch({a.x, a.y, 40 + unit() * 300, 40 + unit() * 300}, 0.2 + unit());
        } else if (pick < 0.92f) {
            static const char* keys[] = {"escape", "1", "2", "3", "4", "5"};
            if (target_.platform) target_.platform->QueueKey(Input::KeyFromName(keys[next() % 6]));
            Frames(1);
        } else if (pick < 0.96f) {
            focused = !focused;
            if (target_.platform) target_.platform->QueueFocus(focused);
            Frames(1 + int(next() % 30));
        } else {
            paused = !paused;
            if (target_.platform) target_.platform->QueuePause(paused);
            Frames(1 + int(next() % 30));
        }
        // After each action a lost focus, and likewise a pause, has an even chance of being
        // undone, so the run does not stay idle for long. The assignment inside the call keeps the
        // local flag in step with what was queued.
        if (!focused && unit() < 0.5f && target_.platform) target_.platform->QueueFocus(focused = true);
        if (paused && unit() < 0.5f && target_.platform) target_.platform->QueuePause(paused = false);
        // Leaves 0 to 19 frames between actions. Without a platform the taps, drags and scratches
        // step no frames, and these are what still move the run towards its end.
        Frames(int(next() % 20));
    }
}

bool Automation::RunLine(const std::string& raw, std::ostream& out, std::string& error) {
    std::string line = raw;
    // A '#' starts a comment anywhere in the line, and words split at white space with no quoting,
    // so object and file names in a script can contain neither. A line left empty succeeds.
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    auto w = Split(line);
    if (w.empty()) return true;
    const std::string& cmd = w[0];
    // n leaves out the command itself: "tap 10 20" is three words and passes need(2). It must come
    // first in each condition, because the helpers below index w without checking its size.
    auto need = [&](std::size_t n, const char* usage) {
        if (w.size() == n + 1) return true;
        error = "'" + cmd + "' expects: " + usage;
        return false;
    };
    auto num = [&](std::size_t i, double& v) {
        if (ParseDouble(w[i], v)) return true;
        error = "'" + cmd + "': '" + w[i] + "' is not a number";
        return false;
    };
    // Times become frame counts; past the same bound as 'frames' the count would not fit.
    auto seconds = [&](std::size_t i, double& v) {
        if (!num(i, v)) return false;
        if (v < 0) {
            error = "'" + cmd + "' needs a time of 0 or more seconds";
            return false;
        }
        // At 60 fps this allows about 1666666 seconds. Converting a double outside the range of
        // int is undefined, so the test has to precede the casts made by the commands.
        if (v * target_.fps > 100000000.0) {
            error = "'" + cmd + "': " + w[i] + " seconds is more than 100000000 frames";
            return false;
        }
        return true;
    };
    auto onOff = [&](bool& v) {
        if (w[1] == "on") v = true;
        else if (w[1] == "off") v = false;
        else {
            error = "'" + cmd + "' expects on or off, not '" + w[1] + "'";
            return false;
        }
        return true;
    };
    if (cmd == "wait") {
        double s;
        if (!need(1, "wait SECONDS") || !seconds(1, s)) return false;
        // "wait 0.01" at 60 fps is 0.6 of a frame and steps one; "wait 0" steps none.
        Frames(static_cast<int>(std::ceil(s * target_.fps - 1e-9)));
    } else if (cmd == "frames") {
        long long n;
        if (!need(1, "frames N")) return false;
        if (!ParseInt(w[1], n) || n < 0 || n > 100000000) { error = "'frames' needs a whole number of 0 or more"; return false; }
        Frames(static_cast<int>(n));
    } else if (cmd == "tap") {
        double x, y;
        if (!need(2, "tap X Y") || !num(1, x) || !num(2, y)) return false;
        Tap({float(x), float(y)});
    } else if (cmd == "tap-object" || cmd == "scratch-object") {
        const bool tap = cmd == "tap-object";
        double s = 0;
        if (tap ? !need(1, "tap-object NAME") : (!need(2, "scratch-object NAME SECONDS") || !seconds(2, s))) return false;
        GameObject* g = FindObject(w[1]);
        Rect r;
        if (!g) { error = "'" + cmd + "': no active object named '" + w[1] + "'"; return false; }
        // The rectangle is taken once, before the first touch; a scratch keeps to it even if the
        // object moves meanwhile.
        if (!ObjectScreenRect(g, r)) { error = "'" + cmd + "': '" + w[1] + "' is not on screen (no camera)"; return false; }
        if (tap) Tap(r.center());
        else Scratch(r, s);
    } else if (cmd == "drag") {
        double x0, y0, x1, y1, s;
        if (!need(5, "drag X0 Y0 X1 Y1 SECONDS") || !num(1, x0) || !num(2, y0) || !num(3, x1) || !num(4, y1) || !seconds(5, s)) return false;
        Drag({float(x0), float(y0)}, {float(x1), float(y1)}, s);
    } else if (cmd == "drag-object") {
        double s;
        if (!need(3, "drag-object NAME TARGET_NAME SECONDS") || !seconds(3, s)) return false;
        Rect from, to;
        // Both objects are found and measured before the pointer goes down, so a missing target
        // fails without leaving a drag half done. Word 1 fills from and word 2 fills to.
        for (std::size_t i : {1u, 2u}) {
            GameObject* g = FindObject(w[i]);
            if (!g) { error = "'drag-object': no active object named '" + w[i] + "'"; return false; }
            if (!ObjectScreenRect(g, i == 1 ? from : to)) { error = "'drag-object': '" + w[i] + "' is not on screen (no camera)"; return false; }
        }
        // A short rest at the target lets what follows the finger catch up before it lifts.
        Drag(from.center(), to.center(), s, 0.2);
    } else if (cmd == "key") {
        if (!need(1, "key escape|1|2|3|4|5")) return false;
        KeyCode k = Input::KeyFromName(w[1].c_str());
        // Any other key that KeyFromName may resolve is refused, which keeps scripts to these six.
        if (k != KeyCode::Escape && k != KeyCode::Alpha1 && k != KeyCode::Alpha2 && k != KeyCode::Alpha3 &&
            k != KeyCode::Alpha4 && k != KeyCode::Alpha5) {
            error = "'key' knows escape, 1, 2, 3, 4 and 5, not '" + w[1] + "'";
            return false;
        }
        if (target_.platform) target_.platform->QueueKey(k);
        Frames(1);
    } else if (cmd == "random") {
        long long n;
        if (!need(1, "random FRAMES")) return false;
        if (!ParseInt(w[1], n) || n < 0 || n > 100000000) { error = "'random' needs a whole number of frames from 0 to 100000000"; return false; }
        RandomPlay(n);
    } else if (cmd == "focus" || cmd == "pause") {
        bool v;
        if (!need(1, "on|off") || !onOff(v)) return false;
        if (target_.platform) {
            if (cmd == "focus") target_.platform->QueueFocus(v);
            else target_.platform->QueuePause(v);
        }
        Frames(1);
    } else if (cmd == "stall") {
        // Blocks the main loop (as a hung frame would), then runs on in real time for a second so
        // a stall watchdog can see the loop come back and report.
        double s;
        // Uses num and not seconds, because this time is slept for real and never becomes a frame
        // count; it has its own limit of 60.
        if (!need(1, "stall SECONDS") || !num(1, s)) return false;
        if (s < 0 || s > 60) { error = "'stall' needs a time from 0 to 60 seconds"; return false; }
        std::this_thread::sleep_for(std::chrono::duration<double>(s));
        // Sixty sleeps of 17 ms make 1.02 seconds, plus whatever the frames themselves take.
        for (int i = 0; i < 60; ++i) {
            Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(17));
        }
    } else if (cmd == "screenshot") {
        if (!need(1, "screenshot FILE.png")) return false;
        // Having no platform counts as a failed write, so a script cannot pass without its
        // picture.
        if (!target_.platform || !target_.platform->Screenshot(w[1])) { error = "'screenshot': could not write '" + w[1] + "'"; return false; }
    } else if (cmd == "dump") {
        if (!need(1, "dump FILE.json|-")) return false;
        // "-" writes one compact line and flushes it, so a program reading the output gets each
        // dump at once; a file gets the indented form.
        if (w[1] == "-") {
            out << DumpJson(false) << '\n';
            out.flush();
        } else {
            std::ofstream f(w[1], std::ios::binary | std::ios::trunc);
            // A file that did not open leaves the stream failed, so this one test reports that as
            // well.
            if (!(f << DumpJson(true) << '\n')) { error = "'dump': could not write '" + w[1] + "'"; return false; }
        }
    } else if (cmd == "quit") {
        if (!need(0, "quit")) return false;
        // Steps no frame; Run sees the flag before its next read and returns 0.
        quit_ = true;
    } else {
        error = "unknown command '" + cmd + "'";
        return false;
    }
    return true;
}

// Returns 2 when the script cannot be opened, which a caller can tell from 1 for a failed line and
// 0 for a script that ran to its end or quit.
int Automation::RunScript(const std::string& path, const std::string& program, std::ostream& out, std::ostream& err) {
    if (path == "-") return Run(std::cin, out, err);
    std::ifstream script(path);
    if (!script) {
        err << program << ": the script '" << path << "' cannot be read\n";
        return 2;
    }
    return Run(script, out, err);
}

int Automation::Run(std::istream& in, std::ostream& out, std::ostream& err) {
    std::string line;
    while (!quit_ && std::getline(in, line)) {
        // Blank and comment lines count too, so the number in an error matches the script as an
        // editor shows it.
        ++line_;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string error;
        // The first failing line ends the run, since later commands usually depend on the state
        // earlier ones reached.
        if (!RunLine(line, out, error)) {
            err << "script line " << line_ << ": " << error << '\n';
            err.flush();
            return 1;
        }
    }
    return 0;
}

}  // namespace engine
