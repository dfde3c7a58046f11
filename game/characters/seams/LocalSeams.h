// Stand-ins for the UI, rendering and puppet pieces still being built on other branches;
// removed as each one lands.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Core.h"

namespace engine {

// main() caches nothing: each call searches by type again, so callers test the result and should
// not repeat it needlessly in a loop.
class Camera : public Component {
public:
    static Camera* main() { return FindObjectOfTypeHelper(); }
    bool WantsUpdate() const override { return false; }
private:
    static Camera* FindObjectOfTypeHelper() { return GameObject::FindObjectOfType<Camera>(); }
};

class Canvas : public Component {
public:
    // Only stored; nothing in this class reads it.
    Ref<Camera> worldCamera;
    bool WantsUpdate() const override { return false; }
};

// Alpha is a plain number here, starting fully opaque. It is neither clamped nor passed on to
// children.
class CanvasGroup : public Component {
public:
    float alpha() const { return alpha_; }
    void SetAlpha(float a) { alpha_ = a; }
    bool WantsUpdate() const override { return false; }
private:
    float alpha_ = 1;
};

class ParticleSystem : public Component {
public:
    // Play and Stop only flip the flag below.
    void Play() { playing = true; }
    void Stop() { playing = false; }
    bool isPlaying() const { return playing; }
    // True from creation, so isPlaying() holds before any Play().
    bool playing = true;
    bool WantsUpdate() const override { return false; }
};

class Text : public Component {
public:
    const std::string& text() const { return text_; }
    // Taken by value and moved, so a temporary string is stored without a copy.
    void SetText(std::string t) { text_ = std::move(t); }
    bool WantsUpdate() const override { return false; }
private:
    std::string text_;
};

// Holds a tint and draws nothing itself.
class Image : public Component {
public:
    Color color() const { return color_; }
    void SetColor(Color c) { color_ = c; }
    bool WantsUpdate() const override { return false; }
private:
    Color color_;
};

}  // namespace engine

#include "game/characters/Dinosaur.h"
