// Where tests find the build's programs and put their own files: the build's
// bin folder, and temporary folders removed with everything in them. Any
// thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vw::test {

// The build's bin folder (VW_BUILD_BIN, which ctest sets); "" when unset.
std::string BuildBin();

// A fresh folder under the system's temporary folder, removed with its files.
class TempFolder {
public:
    TempFolder();  // throws std::runtime_error when none can be made
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path path;

    // Copies a file in, keeping its mode; returns the copy's path.
    std::string CopyIn(const std::string& file) const;
    // The names of the entries in the folder, sorted.
    std::vector<std::string> Names() const;
    std::vector<std::uint8_t> Read(const std::string& name) const;
};

}  // namespace vw::test
