#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "support.h"
#include "ui/Unit1.h"

/// A main window made in a fresh working folder holding the six files.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override { folder.writeAll(settingsWithPort("0")); }

    /// Runs the start-up in the folder as it is now.
    TForm1& create() {
        form = std::make_unique<TForm1>(log);
        return *form;
    }

    WorkFolder folder;
    std::ostringstream log;
    std::unique_ptr<TForm1> form;
};
