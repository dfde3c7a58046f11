/*
 * Holds shared pointers in a first-in, first-out queue and drops them gradually. Later() appends,
 * Step() releases from the front until its time budget is spent, and Flush() empties the queue in
 * one go. An object is destroyed here only if the queue held its last reference.
 */
#include "engine/core/ReleaseQueue.h"

#include <chrono>
#include <deque>

#include "engine/core/Context.h"

namespace engine {

namespace {
struct Queue {
    std::deque<std::shared_ptr<const void>> items;
};
Queue& Q() { return Context::Current().Get<Queue>(); }
}  // namespace

void ReleaseQueue::Later(std::shared_ptr<const void> last) {
    if (last) Q().items.push_back(std::move(last));
}

void ReleaseQueue::Step(double budgetMs) {
    auto& items = Q().items;
    if (items.empty()) return;
    const auto start = std::chrono::steady_clock::now();
    const auto budget = std::chrono::duration<double, std::milli>(budgetMs);
    // The clock is read after each release, so a budget of 0 still frees one item, and one slow
    // destructor can overrun the budget.
    do {
        // Popped before it goes: what it holds may queue more as it is destroyed.
        std::shared_ptr<const void> next = std::move(items.front());
        items.pop_front();
        next.reset();
    } while (!items.empty() && std::chrono::steady_clock::now() - start < budget);
}

void ReleaseQueue::Flush() {
    auto& items = Q().items;
    // Emptiness is tested afresh each pass, so things queued by a destructor during the flush go
    // too.
    while (!items.empty()) {
        std::shared_ptr<const void> next = std::move(items.front());
        items.pop_front();
    }
}

std::size_t ReleaseQueue::pending() { return Q().items.size(); }

}  // namespace engine
