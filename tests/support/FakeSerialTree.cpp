#include "support/FakeSerialTree.h"

#include <algorithm>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

FakeSerialTree::FakeSerialTree(const std::string& name)
    : root_(fs::temp_directory_path() / ("vorlin-" + name + "-" + std::to_string(::getpid()))),
      ttyClass_(root_ / "class-tty"),
      devices_(root_ / "devices"),
      dev_(root_ / "dev"),
      byId_(dev_ / "serial" / "by-id")
{
    fs::remove_all(root_);
    fs::create_directories(ttyClass_);
    fs::create_directories(byId_);
}

FakeSerialTree::~FakeSerialTree()
{
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

void FakeSerialTree::AddPort(const std::string& name, bool hasDevice, const char* uartType)
{
    fs::create_directories(ttyClass_ / name);
    if (hasDevice) {
        fs::create_directories(devices_ / name);
        fs::create_directory_symlink(devices_ / name, ttyClass_ / name / "device");
    }
    if (uartType != nullptr)
        std::ofstream(ttyClass_ / name / "type") << uartType << '\n';
}

void FakeSerialTree::AddDeviceNode(const std::string& name) { std::ofstream(dev_ / name).put('\n'); }

void FakeSerialTree::AddLastingName(const std::string& name, const fs::path& target)
{
    fs::create_symlink(target, byId_ / name);
}

std::vector<std::string> FakeSerialTree::PortsInListingOrder(const std::vector<std::string>& names) const
{
    std::vector<std::string> ordered;
    for (const auto& entry : fs::directory_iterator(ttyClass_)) {
        const std::string name = entry.path().filename();
        if (names.empty() || std::find(names.begin(), names.end(), name) != names.end())
            ordered.push_back("/dev/" + name);
    }
    return ordered;
}
