/*
 * Stores local position, rotation and scale, and derives world values from the chain of parents.
 * The setters end in MarkDirty, which flags the whole subtree, and the world matrix is rebuilt
 * when it is next read. Changing the parent is left to World, which also has scenes and activity
 * to update.
 */
#include "engine/core/Transform.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace engine {

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    World::Get().Reparent(this, parent, worldPositionStays);
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return children_[static_cast<std::size_t>(index)];
}

namespace {
// Null for a root, whose order is kept by its scene's root list instead.
std::vector<Transform*>* SiblingList(Transform* t) {
    if (t->parent()) return const_cast<std::vector<Transform*>*>(&t->parent()->children());
    return nullptr;
}
}  // namespace

int Transform::GetSiblingIndex() const {
    if (parent_) {
        auto& c = parent_->children_;
        return static_cast<int>(std::find(c.begin(), c.end(), this) - c.begin());
    }
    if (auto* s = gameObject()->sceneData()) return std::max(0, s->roots.IndexOf(gameObject()));
    return 0;
}

void Transform::SetSiblingIndex(int index) {
    auto move = [index](auto& list, auto* item) {
        auto it = std::find(list.begin(), list.end(), item);
        if (it == list.end()) return;
        list.erase(it);
        // The index counts positions after the removal: moving a to 1 in [a, b, c] gives [b, a,
        // c].
        int i = std::clamp(index, 0, static_cast<int>(list.size()));
        list.insert(list.begin() + i, item);
    };
    if (auto* list = SiblingList(this)) move(*list, this);
    else if (auto* s = gameObject()->sceneData()) s->roots.Move(gameObject(), index);
    MarkDirty();
}

// The huge index is clamped to the end of the list.
void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }
void Transform::SetAsFirstSibling() { SetSiblingIndex(0); }

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

Transform* Transform::Find(const std::string& childPath) const {
    const Transform* cur = this;
    std::size_t start = 0;
    // Uses <= so that an empty last part is still looked up: "a/" asks for a child of a with an
    // empty name.
    while (start <= childPath.size()) {
        std::size_t slash = childPath.find('/', start);
        std::string part = childPath.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        const Transform* next = nullptr;
        for (Transform* c : cur->children_)
            if (c->gameObject()->name() == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        cur = next;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return const_cast<Transform*>(cur);
}

bool Transform::IsChildOf(const Transform* ancestor) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == ancestor) return true;
    return false;
}

// Recurses even when already dirty, because version_ must change on each move for those who cache
// by it.
void Transform::MarkDirty() {
    dirty_ = true;
    ++version_;
    for (Transform* c : children_) c->MarkDirty();
}

std::uint64_t Transform::version() const { return version_; }

void Transform::SetLocalPosition(Vector3 p) {
    localPosition_ = p;
    MarkDirty();
}
void Transform::SetLocalRotation(Quaternion q) {
    localRotation_ = q;
    MarkDirty();
}
Vector3 Transform::localEulerAngles() const { return localRotation_.eulerAngles(); }
void Transform::SetLocalEulerAngles(Vector3 e) { SetLocalRotation(Quaternion::Euler(e)); }
void Transform::SetLocalScale(Vector3 s) {
    localScale_ = s;
    MarkDirty();
}

const Matrix4x4& Transform::localToWorldMatrix() const {
    if (dirty_) {
        Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
        // Building this matrix also brings the ancestors' matrices up to date, so a clean
        // transform has clean ancestors; that is why MarkDirty must reach the descendants.
        world_ = parent_ ? parent_->localToWorldMatrix() * local : local;
        dirty_ = false;
    }
    return world_;
}

Vector3 Transform::position() const { return localToWorldMatrix().translation(); }

void Transform::SetPosition(Vector3 p) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
    MarkDirty();
}

Quaternion Transform::rotation() const { return parent_ ? parent_->rotation() * localRotation_ : localRotation_; }

void Transform::SetRotation(Quaternion q) {
    // World rotation is parent * local, so the local one is the parent's inverse applied from the
    // left.
    localRotation_ = parent_ ? parent_->rotation().inverse() * q : q;
    MarkDirty();
}

Vector3 Transform::lossyScale() const {
    Vector3 s = localScale_;
    // Multiplies the scales axis by axis and leaves rotations out: 2 under a parent of 3 gives 6.
    for (Transform* p = parent_; p; p = p->parent_) s = Vector3::Scale(s, p->localScale_);
    return s;
}

void Transform::Rotate(Vector3 e) { SetLocalRotation(localRotation_ * Quaternion::Euler(e)); }

}  // namespace engine
