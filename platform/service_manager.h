#pragma once

#include <string>

// The service manager that may have started the program (systemd, for a unit of
// Type=notify): it counts the service started only when told so.
namespace service_manager {

/// Tells the service manager that the program is ready, with a one-line status for
/// `systemctl status`. Nothing when no service manager asked for it (NOTIFY_SOCKET unset).
/// 0, or the error number when the message could not be sent.
int notifyReady(const std::string& status);

}  // namespace service_manager
