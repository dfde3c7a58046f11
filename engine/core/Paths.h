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
    // Whether files can be written in the user folder; `reason` says why not (it is a file, it
    // is read-only, ...). Tried by writing and removing a small file.
    static bool UserDirWritable(std::string& reason);
};

}  // namespace engine
