/*
 * Sends systemd READY=1 with a status line; sd_notifyf's negative error comes back positive.
 */
#include "platform/service_manager.h"

#include <systemd/sd-daemon.h>

namespace service_manager {

int notifyReady(const std::string& status) {
    const int result = sd_notifyf(0, "READY=1\nSTATUS=%s", status.c_str());
    return result < 0 ? -result : 0;
}

}  // namespace service_manager
