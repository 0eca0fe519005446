#include "platform/error_report.h"

#include <exception>

namespace platform {

void guarded(ErrorReport& report, const std::function<void()>& handler) {
    // Qt's event loop must never see an exception; the report is the only way out.
    try {
        handler();
    } catch (const std::exception& e) {
        report.report(e.what());
    } catch (...) {
        report.report(kUnknownFailure);
    }
}

}  // namespace platform
