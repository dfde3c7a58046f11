/*
 * Finds the content folder, reads text files from it and keeps a registry of templates by name.
 * The root and the registry live in the current Context, and the loaders resolve their paths
 * against the root, so SetContentRoot() has to come before them. File reads go through Slurp(),
 * which turns a missing or refused file into an empty optional.
 */
#include "engine/core/Resources.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "engine/core/Context.h"
#include "engine/core/Log.h"
#include "engine/core/TextLimits.h"

namespace engine {
namespace fs = std::filesystem;
namespace {
struct ResourceState {
    std::string root;
    // LoadTemplate() hands out pointers into this map; std::map keeps its nodes in place while
    // other names are added.
    std::map<std::string, Template> templates;
};
std::string& Root() { return Context::Current().Get<ResourceState>().root; }
std::map<std::string, Template>& Templates() { return Context::Current().Get<ResourceState>().templates; }
// Content files are small; one past the cap is refused by name rather than read whole.
std::optional<std::string> Slurp(const fs::path& p) {
    std::error_code ec;
    // A missing file is passed over quietly, while a failed read is logged; both come back as
    // nullopt.
    if (!fs::exists(p, ec)) return std::nullopt;
    std::string error;
    auto text = TextLimits::ReadFile(p.string(), TextLimits::kContentFileBytes, &error);
    if (!text) Log::Error("Resources: '" + p.string() + "' " + error + "; refused");
    return text;
}
}  // namespace

void Resources::SetContentRoot(const std::string& dir) { Root() = dir; }
const std::string& Resources::contentRoot() { return Root(); }
std::string Resources::PathOf(const std::string& relative) { return (fs::path(Root()) / relative).string(); }

// Lists the places to look in order of preference, without checking that they exist. For
// /opt/app/bin/game, with no symlinks involved, the list starts with /opt/app/bin/content,
// /opt/app/content and /opt/app/share/dino-museum.
std::vector<std::string> Resources::ContentCandidates(const std::string& executablePath, const char* xdgDataDirs) {
    std::error_code ec;
    std::vector<std::string> out;
    if (!executablePath.empty()) {
        // Symlinks are resolved first, so a link to the executable still leads to the folders
        // around the real file.
        fs::path exe = fs::weakly_canonical(fs::path(executablePath), ec);
        out.push_back((exe.parent_path() / "content").string());                          // the build folder
        out.push_back((exe.parent_path().parent_path() / "content").string());
        out.push_back((exe.parent_path().parent_path() / "share" / "dino-museum").string());  // PREFIX/bin -> PREFIX/share
    }
    out.push_back((fs::current_path(ec) / "content").string());
    // Installed copies, in the desktop's data folders (the user's own data folder holds saves,
    // never content, so it is not searched).
    std::string dirs = xdgDataDirs && *xdgDataDirs ? xdgDataDirs : "/usr/local/share:/usr/share";
    std::size_t start = 0;
    // Splits at colons. For the last entry end is dirs.size(), so start becomes one past it and
    // the loop stops. "/a::/b" yields /a/dino-museum and /b/dino-museum, the empty middle entry
    // being dropped.
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        // A relative entry would depend on the working directory, so it is skipped.
        if (!dir.empty() && fs::path(dir).is_absolute()) out.push_back((fs::path(dir) / "dino-museum").string());
        start = end + 1;
    }
    return out;
}

std::string Resources::LocateContent(const std::string& executablePath) {
    std::error_code ec;
    // A content folder is one that holds the species; a stray "content" folder does not count.
    for (const std::string& c : ContentCandidates(executablePath, std::getenv("XDG_DATA_DIRS")))
        if (fs::is_directory(fs::path(c) / "species", ec)) return fs::weakly_canonical(c, ec).string();
    return {};
}

// Subfolders are not entered. A file that cannot be read is logged and left out, so the result can
// be shorter than the folder's listing.
std::vector<TextAsset> Resources::LoadAll(const std::string& folder, const std::string& extension) {
    std::vector<TextAsset> out;
    std::error_code ec;
    fs::path dir = fs::path(Root()) / folder;
    if (!fs::is_directory(dir, ec)) {
        Log::Error("Resources: folder '" + dir.string() + "' not found — check the content folder");
        return out;
    }
    std::vector<fs::path> files;
    for (auto& e : fs::directory_iterator(dir, ec))
        if (e.is_regular_file() && (extension.empty() || e.path().extension() == extension)) files.push_back(e.path());
    // Directory iteration has no fixed order, so sorting makes each run load alike. Names compare
    // as text: "10.json" comes before "2.json".
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
        return a.filename().string() < b.filename().string();
    });
    for (auto& f : files) {
        auto text = Slurp(f);
        if (!text) {
            Log::Error("Resources: cannot read '" + f.string() + "'");
            continue;
        }
        out.push_back({f.stem().string(), f.string(), std::move(*text)});
    }
    return out;
}

std::optional<TextAsset> Resources::LoadText(const std::string& name) {
    std::error_code ec;
    // The root comes before "texts", so a readable match there wins.
    for (const char* sub : {"", "texts"}) {
        fs::path dir = fs::path(Root()) / sub;
        if (!fs::is_directory(dir, ec)) continue;
        for (auto& e : fs::directory_iterator(dir, ec)) {
            if (!e.is_regular_file()) continue;
            // Comparing both forms lets "intro" and "intro.txt" find the same file.
            if (e.path().stem() == name || e.path().filename() == name) {
                // A match that cannot be read does not end the search; a later file may still
                // answer.
                if (auto t = Slurp(e.path())) return TextAsset{e.path().stem().string(), e.path().string(), *t};
            }
        }
    }
    return std::nullopt;
}

std::optional<std::string> Resources::ReadFile(const std::string& relative) { return Slurp(fs::path(Root()) / relative); }

void Resources::RegisterTemplate(Template t) {
    // The key is copied out so that it does not depend on t, which is moved from below.
    // Registering a name again replaces the earlier template.
    std::string name = t.name;
    Templates()[name] = std::move(t);
}
const Template* Resources::LoadTemplate(const std::string& name) {
    // Looked up with find(), because operator[] would add an empty template under an unknown name.
    auto it = Templates().find(name);
    if (it == Templates().end()) {
        Log::Error("Resources: template '" + name + "' is not registered — check the scene builders");
        return nullptr;
    }
    return &it->second;
}
// Pointers obtained from LoadTemplate() dangle after this.
void Resources::ClearTemplates() { Templates().clear(); }

}  // namespace engine
