#include "session/KeyTyping.h"

namespace {

class NoTyper final : public KeyTyper {
public:
    std::string WhyCannotType() const override { return "Wpisywanie kodu nie jest jeszcze dostępne."; }
    Result<void> Type(std::string_view, bool) override
    {
        return Failure(Error{.text = "Unable to type", .detail = WhyCannotType(), .systemCode = 0});
    }
};

}  // namespace

std::unique_ptr<KeyTyper> SystemKeyTyper() { return std::make_unique<NoTyper>(); }
