// Helper of the kill-during-save loop (scripts/kill-save-loop): writes the preferences again and
// again, each time with a new generation number, and prints every generation once its save is on
// disk; with --check it prints the generation a file holds, or "unreadable".
//   prefs_writer FILE            write until killed
//   prefs_writer --check FILE    read back
#include <cstdio>
#include <string>

#include "engine/core/Log.h"
#include "engine/storage/Preferences.h"

using engine::Preferences;

int main(int argc, char** argv) {
    engine::Log::SetEcho(false);
    if (argc == 3 && std::string(argv[1]) == "--check") {
        Preferences::Open(argv[2]);
        const int g = Preferences::GetInt("generation", -1);
        const std::string body = Preferences::GetString("body");
        // The body repeats the generation, so a mix of two saves shows.
        if (g < 0 || body != std::string(4096 + std::size_t(g % 1000), char('a' + g % 26))) std::printf("unreadable\n");
        else std::printf("%d\n", g);
        Preferences::Close();
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: prefs_writer FILE | --check FILE\n");
        return 2;
    }
    Preferences::Open(argv[1]);
    for (int g = Preferences::GetInt("generation", 0) + 1;; ++g) {
        Preferences::SetInt("generation", g);
        Preferences::SetString("body", std::string(4096 + std::size_t(g % 1000), char('a' + g % 26)));
        // Saves are written by a background writer; a generation counts as finished once it is
        // on disk, so the loop waits for it before saying so.
        if (!Preferences::Save() || !Preferences::Flush()) return 1;
        std::printf("%d\n", g);
        std::fflush(stdout);
    }
}
