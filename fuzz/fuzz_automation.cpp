// The automation script parser, one line at a time against an empty world. Lines that would
// write files (screenshot, dump to a file) are left out: a fuzzer must not write where its
// input says.
#include <sstream>

#include "engine/platform/Automation.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Engine();
    engine::Automation automation({nullptr, [] {}, 60});
    std::istringstream in(fuzz::Text(data, size));
    std::ostringstream out;
    for (std::string line; std::getline(in, line);) {
        if (line.find("screenshot") != std::string::npos || line.find("dump") != std::string::npos) continue;
        std::string error;
        if (!automation.RunLine(line, out, error) || automation.quit()) break;
    }
    return 0;
}
