// Components for the ads test scene: banner buttons and a button that loads a scene by name.
#pragma once
#include <string>

#include "engine/core/Core.h"

namespace Quorvel::Test {

class BannerTests : public engine::Component {
public:
    void ShowBanner();
    void HideBanner();
    void DestroyBanner();
};

}  // namespace Quorvel::Test

namespace Quorvel {

class TestButtonGoToScene : public engine::Component {
public:
    std::string m_sceneToGo = "MainMenu";
    void GoToScene();  // replaces the current scenes
};

}  // namespace Quorvel
