// A curtain's picture and its soft fall. The picture is full-screen and large, so it is made
// only when the curtain comes down, on a worker so no frame waits for it, and let go when the
// curtain lifts. Its canvas group fades from clear to opaque once the picture is up; the curtain
// blocks input from its first frame, picture or not.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/core/Core.h"

namespace engine {
class Image;
class Sprite;
}

class CurtainFade : public engine::Component {
public:
    float duration = 0.25f;                   // seconds, real time
    std::string art;                          // the curtain's picture, made each time it comes down
    engine::Ref<engine::Image> picture;       // where the picture shows
    std::function<void()> onCovered;          // once per showing, when the screen is fully covered

    ~CurtainFade() override { Forget(); }
    bool covered() const { return covered_; }
    bool WantsUpdate() const override { return true; }

protected:
    void OnEnable() override;
    void Update() override;
    void OnDisable() override;

private:
    struct Making;                            // the picture on its way from the worker
    void ShowPicture(std::shared_ptr<engine::Sprite> sprite);
    void Forget();                            // waits for a worker still making a picture

    std::shared_ptr<Making> making_;
    std::thread worker_;
    bool covered_ = false;
    int framesWaited_ = 0;                    // updates since the picture was asked for
};
