// The scenes that open the game: the publisher splash (build index 0) and the main menu (1),
// which carries the persistent root object with the scene-flow controller, its overlay canvas,
// the curtains, the main camera and the notification hub.
#pragma once
#include <functional>
#include <string>
#include <vector>
#include <string>

namespace engine {
class GameObject;
}
class MainGame;

// Registers "lumSplash" (0) and "Intro" (1).
void RegisterShellScenes();

// The persistent root object as the main menu builds it (inside a scene builder or a template,
// so its fields are wired before it wakes). Scene tests use it with stand-in scenes.
void BuildPersistentRoot();

// Lets another area of the game add its pieces to the persistent root each time it is built
// (the museum puts its CameraDrag on game.CameraDragObject, say). Parts run in the order they
// were added, inside the builder, after the shell's own objects exist; register them before the
// main menu first loads (from RegisterGameScenes).
void AddPersistentRootPart(std::function<void(engine::GameObject& root, MainGame& game)> part);

// The same for the persistent "Services" object the splash makes (analytics today; remote
// configuration and the ads manager belong there too): parts run when the splash is built.
void AddServicesPart(std::function<void(engine::GameObject& services)> part);

// And for the main menu's canvas (the rating button, the parents' door, the cross-promotion
// button): parts run after the menu's own elements, below the settings panel.
void AddMainMenuPart(std::function<void(engine::GameObject& menuCanvas)> part);
// The art such a part draws (its files, as it names them to the scene kit's art lookup): made in
// the menu's prepare step, off the main thread, so the menu's first frame rasterises none of it.
void AddMainMenuArt(std::vector<std::string> files);
// The art of a part's closed panels, made only when the panel opens (see PanelPictures): the
// menu's prepare step reads just their sizes, so the build parses none of them.
void AddMainMenuPanelArt(std::vector<std::string> files);
// Likewise the sound recipes of the parts added to the menu or the persistent root.
void AddMainMenuSounds(std::vector<std::string> recipes);

// Names of the objects tests and automation scripts look for.
namespace ShellNames {
inline constexpr const char* kRoot = "GameRoot";
inline constexpr const char* kMenuScene = "Intro";
inline constexpr const char* kSplashScene = "lumSplash";
}  // namespace ShellNames
