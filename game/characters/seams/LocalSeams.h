// Stand-ins for pieces that are still being built on other branches; removed as each one lands.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Core.h"

namespace engine {

class AudioClip {
public:
    std::string name;
};

class AudioSource : public Component {
public:
    std::shared_ptr<AudioClip> clip;
    void PlayOneShot(const std::shared_ptr<AudioClip>& c, float = 1.0f) { if (c) oneShots.push_back(c); }
    bool isPlaying() const { return !oneShots.empty(); }
    std::vector<std::shared_ptr<AudioClip>> oneShots;
    bool WantsUpdate() const override { return false; }
};

class Animator : public Component {
public:
    void SetTrigger(const std::string& n) { triggers.push_back(n); }
    std::vector<std::string> triggers;
    bool WantsUpdate() const override { return false; }
};

class Camera : public Component {
public:
    static Camera* main() { return FindObjectOfTypeHelper(); }
    bool WantsUpdate() const override { return false; }
private:
    static Camera* FindObjectOfTypeHelper() { return GameObject::FindObjectOfType<Camera>(); }
};

class Canvas : public Component {
public:
    Ref<Camera> worldCamera;
    bool WantsUpdate() const override { return false; }
};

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
    void Play() { playing = true; }
    void Stop() { playing = false; }
    bool isPlaying() const { return playing; }
    bool playing = true;
    bool WantsUpdate() const override { return false; }
};

class Text : public Component {
public:
    const std::string& text() const { return text_; }
    void SetText(std::string t) { text_ = std::move(t); }
    bool WantsUpdate() const override { return false; }
private:
    std::string text_;
};

class Image : public Component {
public:
    Color color() const { return color_; }
    void SetColor(Color c) { color_ = c; }
    bool WantsUpdate() const override { return false; }
private:
    Color color_;
};

// A linear-in-time fade with an out-quad ease, stepped on the frame's tween stage.
inline void SeamFade(std::function<float()> get, std::function<void(float)> set, float to, float duration,
                     std::function<void()> done) {
    struct State { float from, to, duration, t = 0; std::function<void(float)> set; std::function<void()> done; int token = 0; };
    auto s = std::make_shared<State>(State{get(), to, duration, 0, std::move(set), std::move(done)});
    s->token = Engine::AddFrameHook(FrameStage::Tweens, [s] {
        if (s->token == 0) return;
        s->t += Time::deltaTime();
        float k = s->duration > 0 ? std::min(1.0f, s->t / s->duration) : 1.0f;
        float e = 1 - (1 - k) * (1 - k);
        s->set(s->from + (s->to - s->from) * e);
        if (k >= 1) {
            int tok = s->token;
            s->token = 0;
            MainThread::Post([tok] { Engine::RemoveFrameHook(tok); });  // not while hooks run
            if (s->done) s->done();
        }
    });
}

}  // namespace engine

class Dinosaur : public engine::Component {
public:
    std::vector<engine::Color> DinoColors;
    void InitForUnlockCanvas(const std::vector<engine::Color>* colors) { if (colors) DinoColors = *colors; }
    bool WantsUpdate() const override { return false; }
};
