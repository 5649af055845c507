/*
 * Makes and removes a test's own folder, and reads files and folders back as values to compare.
 */
#include "support/Files.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

TempFolder::TempFolder(const std::string& name)
{
    std::string pattern = (fs::temp_directory_path() / (name + ".XXXXXX")).string();
    // mkdtemp fills in the six X's in place, so `pattern` holds the real path only after this
    // call.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a folder like " + pattern);
    path_ = pattern;
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    // Owner rights come back before the iterator enters each folder, since remove_all needs them;
    // a symlink would have its target changed.
    for (const auto& entry : fs::recursive_directory_iterator(path_, ignored))
        if (!entry.is_symlink())
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
}

std::string ReadBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::set<std::string> NamesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}
