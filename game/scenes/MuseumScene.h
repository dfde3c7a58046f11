// The museum (build index 6): the carousel of habitats over the sky, the drag surface on the
// controller's camera, the habitat of every species and the closed habitat ("BiomaClosed").
// It also runs alone (no MainGame): then it brings its own hub, camera and drag surface and
// reads the saved collection itself.
#pragma once
#include <string>

namespace engine {
class GameObject;
}

// Registers the scene, the habitat templates the species files name under "Bioma", the closed
// habitat and the drag surface's part of the persistent root.
void RegisterMuseumScene();

// Makes `surface` the camera-drag surface: the CameraDrag component, its touch area behind
// every habitat and the swipe sound.
void AddCameraDragSurface(engine::GameObject& surface);

namespace MuseumNames {
inline constexpr const char* kClosedTemplate = "BiomaClosed";
inline std::string Open(int id) { return "Bioma" + std::to_string(id); }
inline std::string Closed(int id) { return "BiomaClosed" + std::to_string(id); }
inline std::string Puppet(int id, int k) { return "MuseumDino" + std::to_string(id) + "_" + std::to_string(k); }
}  // namespace MuseumNames
