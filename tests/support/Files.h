#pragma once

// Files as tests look at them: a folder of their own, a file's bytes, a folder's names.

#include <filesystem>
#include <set>
#include <string>

// A new, empty folder under the temporary folder, "<name>.XXXXXX", removed with all it holds
// (also what a test made unwritable) when the object goes. Throws when it cannot be made.
class TempFolder {
public:
    explicit TempFolder(const std::string& name);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The file's bytes; empty when it cannot be read.
std::string ReadBytes(const std::filesystem::path& file);

// The names of what the folder holds.
std::set<std::string> NamesIn(const std::filesystem::path& folder);
