// The automation script parser, one line at a time against an empty world whose frames do not
// move the clock. Lines that would write files (screenshot, dump to a file) are left out: a
// fuzzer must not write where its input says. So are stalls, which block the loop on purpose.
#include <sstream>

#include "engine/platform/Automation.h"
#include "engine/core/Engine.h"
#include "fuzz/FuzzSupport.h"

namespace {
constexpr long long kFrameBudget = 200000;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Engine();
    // A line may ask for up to 100 million frames, and a few such lines take minutes: past a
    // budget the frame asks the engine to quit, which stops the script as a real quit would.
    engine::Engine::ClearQuit();
    long long frames = 0;
    engine::Automation automation({nullptr, [&frames] {
                                       if (++frames == kFrameBudget) engine::Engine::RequestQuit();
                                   },
                                   60});
    std::istringstream in(fuzz::Text(data, size));
    std::ostringstream out;
    for (std::string line; std::getline(in, line);) {
        if (line.find("screenshot") != std::string::npos || line.find("dump") != std::string::npos ||
            line.find("stall") != std::string::npos)
            continue;
        std::string error;
        if (!automation.RunLine(line, out, error) || automation.quit()) break;
    }
    engine::Engine::ClearQuit();
    return 0;
}
