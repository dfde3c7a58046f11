// Scenes, the build settings and the scene manager.
//
// A scene is made by a builder function registered in the build settings with its build index
// and name (scene builders are the game's scene data). Loading is asynchronous: the scene's
// asset preparation runs on a worker thread, the objects are built on the main thread at
// activation. With activation held back, progress stops at 0.9 until allowed.
#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Event.h"

namespace engine {

class GameObject;
struct SceneData;

enum class LoadSceneMode { Single, Additive };

class Scene {
public:
    Scene() = default;
    explicit Scene(SceneData* d) : data_(d) {}
    bool IsValid() const;
    const std::string& name() const;
    int buildIndex() const;          // -1 for the persistent scene
    bool isLoaded() const;
    std::vector<GameObject*> GetRootGameObjects() const;
    int rootCount() const;
    SceneData* data() const { return data_; }
    bool operator==(const Scene& o) const { return data_ == o.data_; }
private:
    SceneData* data_ = nullptr;
};

// One entry of the build settings.
struct SceneDefinition {
    int buildIndex = -1;
    std::string name;
    std::function<void()> prepare;      // worker thread: rasterise art, synthesise sounds (optional)
    std::function<void(Scene)> build;   // main thread: creates the scene's objects
    // Main thread, just before `prepare` starts (optional): reads what only the main thread may
    // (the player's data) and leaves the prepare what it needs to know.
    std::function<void()> beforePrepare;
};

class AsyncOperation {
public:
    float progress() const { return progress_.load(); }
    bool isDone() const { return isDone_; }
    bool allowSceneActivation() const { return allowSceneActivation_; }
    void SetAllowSceneActivation(bool allow) { allowSceneActivation_ = allow; }
    Event<AsyncOperation*> completed;   // raised on the main thread when done

private:
    friend class SceneManager;
    friend class World;
    std::atomic<float> progress_{0};
    bool isDone_ = false;
    bool allowSceneActivation_ = true;
};

class BuildSettings {
public:
    static void Register(SceneDefinition def);   // replaces an entry with the same index
    static const SceneDefinition* Find(int buildIndex);
    static const SceneDefinition* Find(const std::string& name);
    static int sceneCountInBuildSettings();
    static void Clear();
};

class SceneManager {
public:
    // --- Loading ---
    // Unknown index or name: logs an error, changes nothing and returns null.
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single);
    // Starts a scene's prepare step (its art and sound) on a worker now, so a load of it
    // started later, e.g. after a curtain's wait, only builds. Unknown index: nothing happens.
    static void PrepareSceneAsync(int buildIndex);
    // Drops the record of prepares started ahead whose loads never came (a running one is waited
    // for), so the next load of such a scene prepares it again. What those steps made is the
    // scenes' own to let go (see the game's scene kit).
    static void ForgetEarlyPrepares();
    static std::shared_ptr<AsyncOperation> UnloadSceneAsync(int buildIndex);
    static std::shared_ptr<AsyncOperation> UnloadSceneAsync(Scene scene);

    // --- Loaded scenes ---
    static Scene GetActiveScene();
    static bool SetActiveScene(Scene scene);
    static int sceneCount();                 // loaded scenes, not counting the persistent one
    static Scene GetSceneAt(int index);
    static Scene GetSceneByBuildIndex(int buildIndex);
    static Scene persistentScene();          // where DontDestroyOnLoad objects live

    // --- Notices (raised on the main thread) ---
    struct SceneLoadedTag;
    struct SceneUnloadedTag;
    struct ActiveSceneChangedTag;
    static constexpr ContextEvent<SceneLoadedTag, Scene, LoadSceneMode> sceneLoaded{};
    static constexpr ContextEvent<SceneUnloadedTag, Scene> sceneUnloaded{};
    static constexpr ContextEvent<ActiveSceneChangedTag, Scene, Scene> activeSceneChanged{};

    // In deterministic mode (tests, headless automation) a frame waits for a load's worker
    // instead of going on without it, so every run sees the same frames.
    static void SetDeterministicLoads(bool on);
    static bool deterministicLoads();
    static bool isLoading();                 // a load or unload is pending
    // Asked each frame before a prepared load activates (outside deterministic mode); while it
    // answers false the old scene keeps showing, e.g. until the new scene's art is uploaded.
    static void SetActivationGate(std::function<bool()> gate);
};

}  // namespace engine
