// Puppet components: SkeletonRenderer draws a puppet in world space and sorts like any renderer
// (sorting layer, then order in layer); it is the object's MeshRenderer, so code that looks for
// "the mesh renderer" of a character finds it. SkeletonGraphic draws a puppet inside a UI canvas.
//
// Index
//   MeshRenderer        a renderer whose picture is a mesh of textured triangles
//   SkeletonRenderer    world-space puppet: puppetName, the skeleton, slot lookup and tinting
//   SkeletonGraphic     UI-space puppet, the same API in canvas units
#pragma once
#include <string>

#include "engine/anim/Puppet.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class MeshRenderer : public Component {
public:
    // --- Sorting ---
    std::string sortingLayerName = "Default";
    int sortingOrder = 0;

    // --- Picture ---
    // Fills `mesh` with this frame's triangles in world space; false when there is nothing to draw.
    virtual bool BuildMesh(PuppetMesh& mesh) = 0;
    virtual Bounds bounds() const = 0;

    std::string TypeName() const override { return "MeshRenderer"; }
    bool WantsUpdate() const override { return false; }
};

class SkeletonRenderer : public MeshRenderer, public SkeletonHolder {
public:
    // --- Set-up ---
    bool SetPuppet(const std::string& puppetName);   // content/puppets/<name>.json; false (logged) when missing
    void SetAsset(PuppetAsset asset);
    Puppet& puppet() override { return puppet_; }
    std::string startingAnimation;                   // loops when no Animator drives the puppet

    // --- Slots ---
    Slot* FindSlot(const std::string& name);         // null when missing
    bool SetSlotColor(const std::string& name, Color tint);  // false when missing

    // --- Drawing ---
    bool BuildMesh(PuppetMesh& mesh) override;
    Bounds bounds() const override;
    Affine2 skeletonToWorld() const;

    std::string TypeName() const override { return "SkeletonRenderer"; }

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    Puppet puppet_;
};

class SkeletonGraphic : public Component, public SkeletonHolder {
public:
    // --- Set-up ---
    bool SetPuppet(const std::string& puppetName);
    void SetAsset(PuppetAsset asset);
    Puppet& puppet() override { return puppet_; }
    std::string startingAnimation;
    float unitsPerWorld = 100;   // canvas units per skeleton world unit (size on the card)
    Color color = Color::white();  // multiplies every slot (fades of the whole card)

    // --- Slots ---
    Slot* FindSlot(const std::string& name);
    bool SetSlotColor(const std::string& name, Color tint);

    // --- Drawing: triangles in the local space of this object's (rect) transform ---
    bool BuildMesh(PuppetMesh& mesh);
    Affine2 skeletonToLocal() const { return Affine2::Scale(unitsPerWorld, unitsPerWorld); }

    std::string TypeName() const override { return "SkeletonGraphic"; }
    bool WantsUpdate() const override { return false; }

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    Puppet puppet_;
};

}  // namespace engine
