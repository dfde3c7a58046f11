// A program the way tools are written: the engine's default context made on first use, objects,
// handles and textures kept in static variables, and a plain return from main with no shutdown.
// Under the sanitizers a wrong order of teardown at exit (a static outliving what it points
// into, or the reverse) is a use after free and fails the test that runs this.
#include <cstdio>
#include <memory>

#include "engine/core/Core.h"
#include "engine/render/Texture.h"

namespace {
struct Kept {
    engine::Ref<engine::GameObject> object;      // a handle into the context's world
    std::shared_ptr<engine::Texture> texture;    // a texture the context's cache also holds
    ~Kept() {
        // Reading a handle during exit must give null or the object, never freed memory.
        if (engine::GameObject* g = object.get()) std::printf("still alive at exit: %s\n", g->name().c_str());
    }
};
Kept kept;
}  // namespace

int main(int argc, char** argv) {
    engine::Resources::SetContentRoot(argc > 1 ? argv[1] : "content");
    engine::GameObject* g = engine::GameObject::Create("Kept");
    kept.object = engine::Ref<engine::GameObject>(g);
    kept.texture = engine::TextureCache::Svg("puppets/bowl.svg", 1);
    static engine::Ref<engine::GameObject> alsoKept(engine::GameObject::Create("AlsoKept"));
    std::printf("made %s and a %dx%d texture\n", g->name().c_str(), kept.texture->width(), kept.texture->height());
    return 0;
}
