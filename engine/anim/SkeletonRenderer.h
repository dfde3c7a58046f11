// Puppet components: SkeletonRenderer draws a puppet in world space and sorts like any renderer
// (sorting layer, then order in layer); it is the object's MeshRenderer, so code that looks for
// "the mesh renderer" of a character finds it. SkeletonGraphic draws a puppet inside a UI canvas.
// Both are posed at the engine's animation stage (by the Animator on the same object, or by
// their own looping startingAnimation) and draw all slots from one atlas texture, so puppets of
// a species batch together.
//
// Index
//   MeshRenderer        a renderer whose picture is a mesh of textured triangles
//   SkeletonRenderer    world-space puppet: puppetName, the skeleton, slot lookup and tinting
//   SkeletonGraphic     UI-space puppet, the same API in canvas units
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Puppet.h"
#include "engine/core/Math.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Graphic.h"

namespace engine {

class Texture;

// A renderer whose picture is a mesh of textured triangles built every frame.
class MeshRenderer : public Renderer {
public:
};

class SkeletonRenderer : public MeshRenderer, public SkeletonHolder {
public:
    // --- Set-up ---
    bool SetPuppet(const std::string& puppetName);   // content/puppets/<name>.json; false (logged) when missing
    void SetAsset(PuppetAsset asset);
    Puppet& puppet() override { return puppet_; }
    std::string startingAnimation;                   // loops when no Animator drives the puppet
    Color color = Color::white();                    // multiplies every slot (fades of the whole puppet)

    // --- Slots ---
    Slot* FindSlot(const std::string& name);         // null when missing
    bool SetSlotColor(const std::string& name, Color tint);  // false when missing

    // --- Drawing ---
    Bounds bounds() const override;
    void Render(DrawList& list) override;
    void BuildMesh(PuppetMesh& mesh) const;          // this frame's triangles in world space
    Affine2 skeletonToWorld() const;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    Puppet puppet_;
    PuppetMesh mesh_;                                // reused every frame
};

class SkeletonGraphic : public Graphic, public SkeletonHolder {
public:
    // --- Set-up ---
    bool SetPuppet(const std::string& puppetName);
    void SetAsset(PuppetAsset asset);
    Puppet& puppet() override { return puppet_; }
    std::string startingAnimation;
    float unitsPerWorld = 100;   // canvas units per skeleton world unit (size on the card)
    Vector2 origin;              // skeleton-space point drawn at the rectangle's pivot

    // --- Slots ---
    Slot* FindSlot(const std::string& name);
    bool SetSlotColor(const std::string& name, Color tint);

    // --- Drawing: `origin` sits at the rectangle's pivot ---
    void Render(DrawList& list) override;
    void BuildMesh(PuppetMesh& mesh) const;          // canvas world space
    Affine2 skeletonToLocal() const {
        return Affine2::Scale(unitsPerWorld, unitsPerWorld) * Affine2::Translation(-origin.x, -origin.y);
    }

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    Puppet puppet_;
    PuppetMesh mesh_;
};

// The device-side picture of a puppet atlas, made once per atlas (main thread).
std::shared_ptr<Texture> AtlasTexture(const std::shared_ptr<const SkeletonArt>& art);
// Submits a built mesh: vertex colours times `tint`.
void SubmitPuppetMesh(DrawList& list, const PuppetMesh& mesh, Color tint);

}  // namespace engine
