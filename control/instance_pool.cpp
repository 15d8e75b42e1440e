/*
 * Keeps returned numbers on a stack and takes from its top before raising a counter; one mutex
 * guards both, so calls may come from different threads.
 */
#include "control/instance_pool.h"

#include <mutex>
#include <vector>

namespace wk::qzic::InstancePool {

namespace {
std::mutex guard;
std::vector<int> returned;
int counter = 0;
} // namespace

int Take() {
    std::lock_guard lock(guard);
    if (!returned.empty()) {
        const int number = returned.back();
        returned.pop_back();
        return number;
    }
    return ++counter;
}

void Give(int number) {
    std::lock_guard lock(guard);
    returned.push_back(number);
}

} // namespace wk::qzic::InstancePool
