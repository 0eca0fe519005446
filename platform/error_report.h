#pragma once

#include <functional>
#include <string>

namespace platform {

/// The program's general error report: where a failure that ends an event handler is shown.
class ErrorReport {
public:
    virtual ~ErrorReport() = default;
    virtual void report(const std::string& message) = 0;
};

/// The message given for a failure that carries none of its own.
inline constexpr const char* kUnknownFailure = "Unknown failure";

/// Runs one event handler; a failure ends it and goes to the report instead of the event loop.
void guarded(ErrorReport& report, const std::function<void()>& handler);

}  // namespace platform
