// A whole game in a Russian-locale run of the built app: the network choice picks the mediation
// network, its sandbox serves a labelled test banner through the dig, puzzle, colouring and
// feeding, and the test interstitial the game asks for on the way home from a game. A bot drives the app
// through its standard input and reacts to what each dump shows. The ad request log of the run
// must then hold the children's-game rules.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TestWorld.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

std::string AppPath() {
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    buf[n] = 0;
    return (fs::path(buf).parent_path().parent_path() / "dino-museum").string();
}

std::string Slurp(const fs::path& p) {
    std::ifstream f(p);
    return {std::istreambuf_iterator<char>(f), {}};
}

// The app in its automation mode, fed one command at a time.
class Bot {
public:
    Bot(const fs::path& dir, const std::vector<std::string>& args) : dir_(dir) {
        int in[2];
        if (::pipe(in) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            const int err = ::open((dir / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int out = ::open("/dev/null", O_WRONLY);
            ::dup2(err, 2);
            ::dup2(out, 1);
            ::close(in[1]);
            std::vector<std::string> all{AppPath(), "--headless", "--script", "-", "--user-dir", (dir / "user").string()};
            all.insert(all.end(), args.begin(), args.end());
            std::vector<char*> argv;
            for (auto& a : all) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        stdin_ = in[1];
    }
    ~Bot() {
        if (stdin_ >= 0) ::close(stdin_);
        if (pid_ > 0 && !waited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    void Send(const std::string& line) {
        const std::string l = line + "\n";
        if (stdin_ >= 0 && ::write(stdin_, l.data(), l.size()) != static_cast<ssize_t>(l.size())) ADD_FAILURE() << "app gone at: " << line;
    }
    // The app's state after every command sent so far.
    json Dump() {
        const fs::path file = dir_ / ("dump" + std::to_string(++dumps_) + ".json");
        Send("dump " + file.string());
        for (int i = 0; i < 600; ++i) {
            json j = json::parse(Slurp(file), nullptr, false);
            if (!j.is_discarded() && j.contains("objects")) return j;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ADD_FAILURE() << "no dump from the app: " << Slurp(dir_ / "err.txt");
        return json::object();
    }
    int Quit() {
        Send("quit");
        ::close(stdin_);
        stdin_ = -1;
        int status = 0;
        ::waitpid(pid_, &status, 0);
        waited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    bool started() const { return pid_ > 0 && stdin_ >= 0; }

private:
    fs::path dir_;
    pid_t pid_ = -1;
    int stdin_ = -1;
    int dumps_ = 0;
    bool waited_ = false;
};

std::vector<std::string> Active(const json& dump, const std::string& component) {
    std::vector<std::string> names;
    for (const auto& o : dump["objects"]) {
        if (o["active"] != true) continue;
        for (const auto& c : o["components"])
            if (c == component) names.push_back(o["name"]);
    }
    return names;
}

bool HasActive(const json& dump, const std::string& name) {
    for (const auto& o : dump["objects"])
        if (o["name"] == name && o["active"] == true) return true;
    return false;
}

int Scene(const json& dump) { return dump["activeScene"].value("buildIndex", -1); }

// The rules every line of a mediation run keeps: this network only, every request
// child-directed, no full-screen ad in the first moments of a cold start, and never two
// full-screen ads closer than the interval.
void ExpectChildrensGameRules(const std::vector<json>& lines, double coldStartSeconds, double interval) {
    double lastFullScreen = -1e9;
    for (const json& l : lines) {
        EXPECT_EQ(l["network"], "LEVELPLAY") << l.dump();
        if (l["event"] == "request") {
            EXPECT_EQ(l["childDirected"], true) << l.dump();
            EXPECT_EQ(l["underAgeOfConsent"], true) << l.dump();
            EXPECT_EQ(l["extras"]["is_child_directed"], "true") << l.dump();
        }
        const bool fullScreen = l["format"] != "banner";
        if (fullScreen && l["event"] == "show") {
            const double t = l["time"].get<double>();
            EXPECT_GT(t, coldStartSeconds) << "a full-screen ad at cold start: " << l.dump();
            EXPECT_GE(t - lastFullScreen, interval) << "two full-screen ads within the interval: " << l.dump();
        }
        if (fullScreen && l["event"] == "close") lastFullScreen = l["time"].get<double>();
    }
}

TEST(LevelPlayEndToEnd, ARussianRunPlaysAWholeGameWithTheMediationTestAdsOnly) {
    if (!fs::exists(AppPath())) GTEST_SKIP() << "dino-museum is not built next to the tests";
    testing_support::TempDir tmp;
    const fs::path dir(tmp.path());
    const char* keep = std::getenv("DM_SHOTS");
    const fs::path shots = keep ? fs::path(keep) : dir;
    Bot bot(dir, {"--locale", "ru_RU", "--seed", "7", "--size", "1280x720"});
    ASSERT_TRUE(bot.started());

    // Menu, then the dig with its test banner; the way home asks for the interstitial.
    bot.Send("wait 8");
    bot.Send("tap-object PlayButton");
    bot.Send("wait 4");
    json d = bot.Dump();
    ASSERT_EQ(Scene(d), 2);
    EXPECT_TRUE(HasActive(d, "TestBannerStrip")) << "no test banner in the dig";
    bot.Send("screenshot " + (shots / "levelplay_dig_banner.png").string());
    bot.Send("tap-object HomeButton");
    bot.Send("wait 4");
    d = bot.Dump();
    EXPECT_TRUE(HasActive(d, "LevelPlayTestAd")) << "no test interstitial on the way home";
    EXPECT_TRUE(d.value("audioPaused", false)) << "the game's sound plays under the ad";
    bot.Send("screenshot " + (shots / "levelplay_interstitial.png").string());
    // The menu behind the ad takes no touch.
    ASSERT_EQ(Scene(d), 1);
    bot.Send("tap-object PlayButton");
    bot.Send("wait 3");
    d = bot.Dump();
    EXPECT_EQ(Scene(d), 1) << "a tap went through the ad";
    bot.Send("tap-object CloseAdButton");
    bot.Send("wait 1");
    d = bot.Dump();
    EXPECT_FALSE(HasActive(d, "LevelPlayTestAd"));
    EXPECT_FALSE(d.value("audioPaused", true));
    // Back in the menu the rating prompt may ask first.
    if (HasActive(d, "RateClose")) bot.Send("tap-object RateClose");
    bot.Send("wait 1");

    // At once into a game and home again: inside the interval no second ad shows.
    bot.Send("tap-object PlayButton");
    bot.Send("wait 5");
    bot.Send("tap-object HomeButton");
    bot.Send("wait 4");
    d = bot.Dump();
    EXPECT_FALSE(HasActive(d, "LevelPlayTestAd"));
    ASSERT_EQ(Scene(d), 1);
    if (HasActive(d, "RateClose")) bot.Send("tap-object RateClose");
    bot.Send("wait 1");

    // A whole game under the banner. The dig: every bone scratched free.
    bot.Send("tap-object PlayButton");
    bot.Send("wait 4");
    d = bot.Dump();
    ASSERT_EQ(Scene(d), 2);
    const auto bones = Active(d, "Bone");
    ASSERT_FALSE(bones.empty());
    for (const auto& b : bones) bot.Send("scratch-object " + b + " 1");

    // The puzzle: every piece onto its slot.
    bot.Send("wait 11");
    d = bot.Dump();
    ASSERT_EQ(Scene(d), 3);
    EXPECT_TRUE(HasActive(d, "TestBannerStrip"));
    const auto pieces = Active(d, "PuzzlePiece");
    ASSERT_EQ(pieces.size(), bones.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        bot.Send("drag-object Piece" + std::to_string(i) + " Slot" + std::to_string(i) + " 0.6");
        bot.Send("wait 0.3");
    }

    // The colouring: one colour on every area, then done.
    bot.Send("wait 12");
    d = bot.Dump();
    ASSERT_EQ(Scene(d), 4);
    bot.Send("tap-object Color2");
    for (int i = 0; HasActive(d, "Area" + std::to_string(i)); ++i) {
        bot.Send("tap-object Area" + std::to_string(i));
        bot.Send("wait 0.3");
    }
    bot.Send("tap-object ColorDoneButton");

    // The feeding: foods offered in turn until the dinosaur eats and the unlock card shows.
    bot.Send("wait 8");
    d = bot.Dump();
    ASSERT_EQ(Scene(d), 5);
    EXPECT_TRUE(HasActive(d, "TestBannerStrip"));
    std::vector<std::string> foods;
    for (const auto& o : d["objects"]) {
        const std::string name = o["name"];
        if (o["active"] == true && name.rfind("Food", 0) == 0 && name.find('_') != std::string::npos) foods.push_back(name);
    }
    bool unlocked = false;
    for (const auto& f : foods) {
        bot.Send("drag-object " + f + " Bowl 0.6");
        bot.Send("wait 3");
        if ((unlocked = HasActive(bot.Dump(), "PlayAgainButton"))) break;
    }
    ASSERT_TRUE(unlocked) << "no food unlocked the dinosaur";
    bot.Send("wait 2");
    bot.Send("screenshot " + (shots / "levelplay_unlock.png").string());
    bot.Send("tap-object PlayAgainButton");
    bot.Send("wait 5");
    EXPECT_EQ(Scene(bot.Dump()), 2) << "the next game did not start";
    ASSERT_EQ(bot.Quit(), 0) << Slurp(dir / "err.txt");

    const std::string err = Slurp(dir / "err.txt");
    EXPECT_EQ(err.find("[error]"), std::string::npos) << err;
    EXPECT_NE(err.find("Max interstitial interval has not been reached. Show interstitial cancelled"), std::string::npos);

    std::vector<json> lines;
    std::ifstream log(dir / "user/ads/requests.jsonl");
    ASSERT_TRUE(log) << "no ads/requests.jsonl";
    for (std::string line; std::getline(log, line);) lines.push_back(json::parse(line));
    int shows = 0, bannerRequests = 0;
    for (const json& l : lines) {
        shows += l["format"] == "interstitial" && l["event"] == "show";
        bannerRequests += l["format"] == "banner" && l["event"] == "request";
    }
    EXPECT_EQ(shows, 1);
    EXPECT_GE(bannerRequests, 1);
    // The settings record's default interval between full-screen ads.
    ExpectChildrensGameRules(lines, 10.0, 30.0);
}

}  // namespace
