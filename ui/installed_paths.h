#pragma once

#include <string>

// Where an install put the files that go with the programs, found next to the running program
// so that they hold wherever the install went; from a build tree, their place in the source.
namespace installed_paths {

/// The folder of the shipped data files.
std::string shippedData();
/// The README.
std::string readme();

}  // namespace installed_paths
