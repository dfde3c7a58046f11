/*
 * Routes calls by name to the stall watchdog and carries its reports back to receivers registered
 * by object name. CallStatic hands the method to CallWatchdog, which must see "create" before it
 * accepts "start". The watchdog's callback then goes through Send, which queues the delivery on
 * the main thread. The receivers and the created flag share one record taken from the current
 * engine context.
 */
#include "services/host/HostClasses.h"

#include <map>

#include "engine/core/Context.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/platform/HostBridge.h"

namespace services {
namespace {

struct Receivers {
    // Incremented before use, so tokens start at 1 and are not reused after Unregister; the map's
    // token order is also the delivery order.
    int next = 0;
    std::map<int, std::pair<std::string, HostMessages::Receiver>> byToken;
    bool created = false;  // "create" was called on the watchdog class
};
Receivers& R() { return engine::Context::Current().Get<Receivers>(); }

void StartWatchdog() {
    engine::WatchdogSettings settings;
    settings.stallSeconds = SystemControlQRVHost::kStallSeconds;
    engine::HostBridge::StartWatchdog(settings, [](const std::string& info) {
        HostMessages::Send(SystemControlQRVHost::kStallReceiver, "ANRDetected", info);
    });
    HostMessages::Send(SystemControlQRVHost::kStallReceiver, "DebugFromJava", "watchdog started");
}

bool CallWatchdog(const std::string& method) {
    if (method == "create") {
        R().created = true;
        return true;
    }
    if (method == "start") {
        if (!R().created) {
            engine::Log::Warning("SystemControlQRV: 'start' before 'create'; ignored");
            return false;
        }
        StartWatchdog();
        return true;
    }
    if (method == "forceANR") {
        // The forced stall of 6 seconds outlasts the 5-second threshold, so a running watchdog has
        // time to notice it.
        engine::HostBridge::ProvokeStall(SystemControlQRVHost::kForcedStallSeconds);
        return true;
    }
    return false;
}

}  // namespace

bool HostClass::CallStatic(const std::string& className, const std::string& method) {
    const bool known = className == "SystemControlQRV" && CallWatchdog(method);
    if (!known) engine::Log::Warning("Host class call not known: " + className + "." + method);
    return known;
}

int HostMessages::Register(const std::string& objectName, Receiver receiver) {
    const int token = ++R().next;
    R().byToken[token] = {objectName, std::move(receiver)};
    return token;
}

void HostMessages::Unregister(int token) { R().byToken.erase(token); }

void HostMessages::Send(const std::string& objectName, const std::string& method, const std::string& text) {
    engine::MainThread::Post([objectName, method, text] {
        // Receivers are copied out first, since one may register or unregister while it runs and
        // change the map under the loop. One removed by an earlier receiver in this delivery still
        // gets the message.
        std::vector<Receiver> targets;
        for (auto& [token, entry] : R().byToken)
            if (entry.first == objectName) targets.push_back(entry.second);
        if (targets.empty()) {
            engine::Log::Warning("Host message " + objectName + "." + method + " has no receiver");
            return;
        }
        engine::Log::Info("Host message: " + objectName + "." + method);
        for (auto& t : targets) t(method, text);
    });
}

}  // namespace services
