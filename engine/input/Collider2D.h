// 2D colliders for pointer hits and point queries: box, circle and polygon, in their object's
// local space (offset, then the transform). No physics simulation.
#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Collider2D : public Component {
public:
    Collider2D();
    ~Collider2D() override;
    Vector2 offset{0, 0};
    bool isTrigger = false;
    bool OverlapPoint(Vector2 world) const;     // false when not active and enabled
    virtual Bounds bounds() const = 0;          // world space
    static const std::vector<Collider2D*>& All();
protected:
    virtual bool ContainsLocal(Vector2 local) const = 0;
    Bounds BoundsOfLocal(Vector2 min, Vector2 max) const;
private:
    std::size_t registryIndex_ = 0;
};

class BoxCollider2D : public Collider2D {
public:
    Vector2 size{1, 1};
    Bounds bounds() const override;
protected:
    bool ContainsLocal(Vector2 local) const override;
};

class CircleCollider2D : public Collider2D {
public:
    float radius = 0.5f;
    Bounds bounds() const override;
protected:
    bool ContainsLocal(Vector2 local) const override;
};

class PolygonCollider2D : public Collider2D {
public:
    std::vector<Vector2> points;   // local units, any winding; may be concave
    Bounds bounds() const override;
protected:
    bool ContainsLocal(Vector2 local) const override;
};

class Physics2D {
public:
    // The topmost collider at a world point (by its renderer's sorting), or null.
    static Collider2D* OverlapPoint(Vector2 world);
    static std::vector<Collider2D*> OverlapPointAll(Vector2 world);   // topmost first
};

}  // namespace engine
