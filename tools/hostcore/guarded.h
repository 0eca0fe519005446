#pragma once

#include <exception>
#include <string>
#include <utility>

namespace hostcore {

/// Runs an event's work; a failure is told to `log` as one line and the bridge goes on, since
/// one broken event must not take the players' game down with it.
template <typename Log, typename Work>
void guarded(const Log& log, Work&& work) {
    try {
        std::forward<Work>(work)();
    } catch (const std::exception& e) {
        log(std::string("internal error, the bridge goes on: ") + e.what());
    }
}

}  // namespace hostcore
