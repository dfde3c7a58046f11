// The app's own host-side classes, reached by name the way a phone's host package is, and the
// messages they send back to scene objects by object and method name.
//
//   HostClass::CallStatic("SystemControlQRV", "start");
//   HostMessages::Register("AdsManager", [](method, text) { ... });   // main thread
//
// "SystemControlQRV" is the stall watchdog: "create" makes it, "start" starts it (again, when
// asked twice), "forceANR" blocks the main loop long enough to be noticed. It reports
// "ANRDetected" (a line describing the stall) and "DebugFromJava" (its own debug lines) to the
// object named by kStallReceiver. Every message reaches its receiver through the main-thread
// queue, never on the watchdog's thread.
#pragma once
#include <functional>
#include <string>

namespace services {

class HostClass {
public:
    // False (and a warning) when the class or the method is not known.
    static bool CallStatic(const std::string& className, const std::string& method);
};

class HostMessages {
public:
    using Receiver = std::function<void(const std::string& method, const std::string& text)>;
    static int Register(const std::string& objectName, Receiver receiver);  // returns a token
    static void Unregister(int token);
    // From any thread; delivered at the next drain of the main-thread queue, or dropped with a
    // warning when no receiver of that name is registered then.
    static void Send(const std::string& objectName, const std::string& method, const std::string& text);
};

struct SystemControlQRVHost {
    static inline const std::string kStallReceiver = "AdsManager";
    static constexpr float kStallSeconds = 5.0f;       // no finished frame for this long is a stall
    static constexpr float kForcedStallSeconds = 6.0f; // what "forceANR" blocks the main loop for
};

}  // namespace services
