// Resources: the content folder the game loads at run time (definitions, texts, templates).
#pragma once
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"

namespace engine {

struct TextAsset {
    std::string name;   // file name without extension
    std::string path;   // full path
    std::string text;
};

class Resources {
public:
    // --- The content folder ---
    static void SetContentRoot(const std::string& dir);
    static const std::string& contentRoot();
    static std::string PathOf(const std::string& relative);  // contentRoot/relative
    // Finds the content folder: content/ next to the executable (a build), PREFIX/share/dino-museum
    // for an executable in PREFIX/bin, content/ in the working directory, then dino-museum/ in
    // each of the desktop's data folders ($XDG_DATA_DIRS). Empty when none holds the species.
    static std::string LocateContent(const std::string& executablePath);
    static std::vector<std::string> ContentCandidates(const std::string& executablePath, const char* xdgDataDirs);

    // --- Loading ---
    // Every file of a folder (optionally filtered by extension), sorted by file name.
    static std::vector<TextAsset> LoadAll(const std::string& folder, const std::string& extension = ".json");
    // A text resource by name, searched in the content root and its "texts" folder.
    static std::optional<TextAsset> LoadText(const std::string& name);
    static std::optional<std::string> ReadFile(const std::string& relative);

    // --- Templates (prefabs) by name ---
    static void RegisterTemplate(Template t);
    static const Template* LoadTemplate(const std::string& name);
    static void ClearTemplates();
};

}  // namespace engine
