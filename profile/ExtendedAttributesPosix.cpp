#include "profile/ExtendedAttributesPosix.h"

#include <sys/types.h>
#include <sys/xattr.h>

#include <cerrno>
#include <optional>
#include <string>

namespace profile::disk {

namespace {

// What `read` gives into a buffer of the size it first asks for. The attributes may grow between
// asking and reading, so it asks again a few times: a buffer too small fails with ERANGE, and an
// empty one only asks for the size again.
template <typename Read>
std::optional<std::string> ReadSized(Read read)
{
    constexpr int Attempts = 3;
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        const ssize_t size = read(nullptr, 0);
        if (size < 0) {
            return std::nullopt;
        }
        std::string buffer(static_cast<std::size_t>(size), '\0');
        const ssize_t got = read(buffer.data(), buffer.size());
        if (got >= 0 && static_cast<std::size_t>(got) <= buffer.size()) {
            buffer.resize(static_cast<std::size_t>(got));
            return buffer;
        }
        if (got < 0 && errno != ERANGE) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace

void CopyExtendedAttributes(const std::filesystem::path& from, int to)
{
    const std::optional<std::string> names =
        ReadSized([&](char* buffer, std::size_t size) { return ::llistxattr(from.c_str(), buffer, size); });
    if (!names) {
        return;
    }
    // The list is names one after another, each ending in a NUL.
    for (std::size_t start = 0; start < names->size();) {
        const std::string name = names->c_str() + start;
        start += name.size() + 1;
        const std::optional<std::string> value = ReadSized([&](char* buffer, std::size_t size) {
            return ::lgetxattr(from.c_str(), name.c_str(), buffer, size);
        });
        if (value) {
            // A failure here is one of those left behind (see the header).
            static_cast<void>(::fsetxattr(to, name.c_str(), value->data(), value->size(), 0));
        }
    }
}

}  // namespace profile::disk
