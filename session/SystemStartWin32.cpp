#include "session/SystemStart.h"

namespace {

class NoSystemStart final : public SystemStart {
public:
    Result<bool> IsOn() const override { return false; }
    Result<void> Set(bool) override
    {
        return Failure(Error{.text = "Unable to change the start with the system", .detail = "Not built yet.", .systemCode = 0});
    }
};

}  // namespace

std::unique_ptr<SystemStart> SystemStartFor(const FilePath&) { return std::make_unique<NoSystemStart>(); }
