// The user folder (XDG base-directory convention, or overridden on the command line).
#pragma once
#include <string>

namespace engine {

class Paths {
public:
    static std::string DefaultUserDir();                 // $XDG_DATA_HOME/dino-museum or ~/.local/share/dino-museum
    static void SetUserDir(const std::string& dir);      // creates it
    static const std::string& userDir();
    static std::string InUserDir(const std::string& relative);
};

}  // namespace engine
