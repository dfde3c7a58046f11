// The preferences file reader: any bytes on disk must read as a store or be set aside.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/storage/Preferences.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Engine();
    // Made once per process and named by process id, so fuzzers running side by side do not
    // overwrite each other's file.
    static const std::string dir = [] {
        std::string d = (std::filesystem::temp_directory_path() / ("dm-fuzz-prefs-" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(d);
        return d;
    }();
    const std::string path = dir + "/prefs.bin";
    std::error_code ec;
    // Whatever the previous run left is cleared, so a result depends on this input alone.
    for (auto& e : std::filesystem::directory_iterator(dir, ec)) std::filesystem::remove(e.path(), ec);
    {
        // The stream's scope ends before Open, so the bytes are flushed and the file closed when
        // it is read.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    engine::Preferences::Open(path);
    for (const auto& [key, value] : engine::Preferences::All()) (void)engine::Preferences::GetString(key);
    engine::Preferences::Close();
    return 0;
}
