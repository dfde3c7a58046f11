// The benchmarks' view of this process's memory, from the kernel's own figures.
#pragma once
#include <fstream>
#include <string>

namespace bench {

// A line of /proc/self/status in MB ("VmHWM", "VmRSS", "RssAnon", "RssFile"); 0 when absent.
inline double StatusMb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string k = std::string(key) + ":";
    while (std::getline(in, line))
        if (line.compare(0, k.size(), k) == 0) return std::stod(line.substr(k.size())) / 1024.0;  // kB
    return 0;
}

// The high-water mark (VmHWM) starts again from what is resident now.
inline void ResetPeak() {
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
}

}  // namespace bench
