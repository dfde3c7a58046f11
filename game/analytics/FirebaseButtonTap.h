// Lets a button log a fixed analytics event with fixed text parameters on every click.
#pragma once
#include <string>
#include <vector>

#include "engine/core/Core.h"
#include "services/analytics/AnalyticsService.h"

class FirebaseButtonTap : public engine::Component {
public:
    struct FirebaseParameter {
        std::string paramName;
        std::string paramValue;
    };

    engine::Ref<engine::Component> button;          // the button on this object, found at creation
    std::string eventName;                           // set in the scene
    std::vector<FirebaseParameter> parameters;       // set in the scene
    std::vector<services::Parameter> _parameters;    // built from `parameters` at creation

    void CopyParameters();  // one text parameter per entry, same order
    void LogEvent();        // logs eventName with _parameters through FirebaseManager::Instance

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    engine::EventToken clickToken_ = 0;
};
