/*
 * Gives tests the build's bin folder, taken from the environment, and scratch folders. TempFolder
 * makes a unique folder with mkdtemp in its constructor and removes the whole tree in its
 * destructor; CopyIn, Names and Read work on entries inside it.
 */
#include "folders.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace vw::test {

namespace {

std::filesystem::path MakeFolder() {
    // mkdtemp rewrites the trailing XXXXXX in place, so it gets the string's own writable buffer.
    std::string name = (std::filesystem::temp_directory_path() / "vw-test.XXXXXX").string();
    if (!::mkdtemp(name.data())) throw std::runtime_error("mkdtemp failed for " + name);
    return name;
}

}  // namespace

std::string BuildBin() {
    const char* bin = std::getenv("VW_BUILD_BIN");
    return bin ? bin : "";
}

TempFolder::TempFolder() : path(MakeFolder()) {}

TempFolder::~TempFolder() {
    // Errors are ignored so the destructor never throws, even when the folder is already gone.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

std::string TempFolder::CopyIn(const std::string& file) const {
    const auto target = path / std::filesystem::path(file).filename();
    std::filesystem::copy_file(file, target, std::filesystem::copy_options::overwrite_existing);
    return target.string();
}

std::vector<std::string> TempFolder::Names() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(path)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::uint8_t> TempFolder::Read(const std::string& name) const {
    // A missing or unreadable file yields an empty vector rather than an error.
    std::ifstream in(path / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace vw::test
