// Saving preferences: what the caller's frame pays for Save() (a snapshot handed to the writer),
// and what a whole save costs on disk against the floor of a bare write, flush and rename of the
// same bytes in the same folder. A player's store is a few kilobytes; a large one is used here.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/core/Core.h"
#include "engine/storage/Preferences.h"

using namespace engine;
using SteadyClock = std::chrono::steady_clock;

namespace {
double Ms(SteadyClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
}

void BareWrite(const std::string& path, const std::string& data) {
    const std::string tmp = path + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    if (::write(fd, data.data(), data.size()) < 0) std::perror("write");
    ::fsync(fd);
    ::close(fd);
    ::rename(tmp.c_str(), path.c_str());
}
}  // namespace

int main() {
    constexpr int kRounds = 60;
    namespace fs = std::filesystem;
    Log::SetEcho(false);
    HeadlessRunner runner(60);
    std::string templ = (fs::temp_directory_path() / "dm-bench-save-XXXXXX").string();
    if (!::mkdtemp(templ.data())) return 1;
    const std::string dir = templ;
    const std::string path = dir + "/prefs.bin";

    Preferences::Open(path);
    for (int i = 0; i < 200; ++i) Preferences::SetString("dino" + std::to_string(i), std::string(64, char('a' + i % 26)));
    Preferences::Save();
    Preferences::Flush();
    const auto size = fs::file_size(path);
    std::string bytes(size, 'x');

    std::vector<double> call, whole, floor;
    for (int r = 0; r < kRounds; ++r) {
        Preferences::SetInt("round", r);
        const auto t0 = SteadyClock::now();
        Preferences::Save();
        const auto t1 = SteadyClock::now();
        Preferences::Flush();
        const auto t2 = SteadyClock::now();
        call.push_back(Ms(t1 - t0));
        whole.push_back(Ms(t2 - t0));
        const auto f0 = SteadyClock::now();
        BareWrite(dir + "/floor.bin", bytes);
        floor.push_back(Ms(SteadyClock::now() - f0));
    }
    // A burst as a scene change might make: ten saves in a row cost one or two writes.
    const auto b0 = SteadyClock::now();
    for (int i = 0; i < 10; ++i) {
        Preferences::SetInt("burst", i);
        Preferences::Save();
    }
    Preferences::Flush();
    const double burst = Ms(SteadyClock::now() - b0);
    Preferences::Close();
    fs::remove_all(dir);

    const double callMax = *std::max_element(call.begin(), call.end());
    std::printf("store of %zu bytes, %d saves\n", static_cast<std::size_t>(size), kRounds);
    std::printf("Save() on the caller: median %.4f ms, worst %.4f ms (the frame pays only this)\n", Median(call), callMax);
    std::printf("whole save (tmp, flush, backup link, rename, folder flush): median %.3f ms\n", Median(whole));
    std::printf("floor (write, flush, rename): median %.3f ms\n", Median(floor));
    std::printf("ten saves in a burst: %.3f ms\n", burst);
    std::printf("RESULT save_over_floor=%.3f save_call_ms_max=%.4f burst10_over_floor=%.3f\n", Median(whole) / Median(floor),
                callMax, burst / Median(floor));
    Engine::Shutdown();
    return 0;
}
