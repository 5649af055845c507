#include "win32/PortWatch.h"

bool PortWatch::Start(HANDLE event, HWND window, UINT message, WPARAM tag)
{
    Stop();
    HANDLE own = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), event, ::GetCurrentProcess(), &own, SYNCHRONIZE, FALSE, 0))
        return false;
    event_.Reset(own);
    window_ = window;
    message_ = message;
    tag_ = tag;
    // Once: the window looks at the port, which starts the port's next wait, and then watches again.
    if (!::RegisterWaitForSingleObject(&wait_, event_.Get(), EventSet, this, INFINITE,
                                       WT_EXECUTEONLYONCE | WT_EXECUTEINWAITTHREAD)) {
        wait_ = nullptr;
        event_.Reset();
        return false;
    }
    return true;
}

void PortWatch::Stop() noexcept
{
    if (wait_ != nullptr) {
        // Returns once the callback, if it runs, has returned.
        (void)::UnregisterWaitEx(wait_, INVALID_HANDLE_VALUE);
        wait_ = nullptr;
    }
    event_.Reset();
}

void CALLBACK PortWatch::EventSet(void* watch, BOOLEAN)
{
    const auto* self = static_cast<const PortWatch*>(watch);
    ::PostMessageW(self->window_, self->message_, self->tag_, 0);
}
