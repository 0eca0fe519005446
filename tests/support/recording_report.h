#pragma once

#include <string>
#include <vector>

#include "platform/error_report.h"

/// The general error report, keeping every message instead of showing it.
class RecordingReport : public platform::ErrorReport {
public:
    void report(const std::string& message) override { messages.push_back(message); }
    std::vector<std::string> messages;
};
