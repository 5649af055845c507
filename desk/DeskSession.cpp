#include "desk/DeskSession.h"

#include "platform/ExecutablePath.h"

namespace {

// The program cannot name itself (the system would not say where it is): an entry cannot be made.
class NoSystemStart final : public SystemStart {
public:
    explicit NoSystemStart(Error why) : why_(std::move(why)) {}
    Result<bool> IsOn() const override { return false; }
    Result<void> Set(bool) override { return Failure(why_); }

private:
    Error why_;
};

}  // namespace

DeskSession SystemSession()
{
    Result<FilePath> executable = ExecutablePath();
    return {.typer = SystemKeyTyper(),
            .systemStart = executable ? SystemStartFor(*executable)
                                      : std::make_unique<NoSystemStart>(executable.Error()),
            .localTime = LocalMomentNow};
}
