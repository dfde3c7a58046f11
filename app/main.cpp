// dino-museum: command line, platform choice and the main loop.
#include <cstdio>
#include <string>

#include "engine/core/Core.h"
#include "engine/storage/Preferences.h"

int main(int argc, char** argv) {
    std::string content = engine::Resources::LocateContent(argc > 0 ? argv[0] : "");
    if (content.empty()) {
        std::fprintf(stderr, "dino-museum: the content folder was not found next to the executable or in the working directory\n");
        return 2;
    }
    engine::Resources::SetContentRoot(content);
    engine::Preferences::Open(engine::Paths::InUserDir("prefs.bin"));
    engine::Preferences::Save();
    return 0;
}
