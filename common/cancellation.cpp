#include "common/cancellation.h"

bool Cancellation::cancelled() const
{
    const std::lock_guard guard(lock_);
    return cancelled_;
}

void Cancellation::cancel()
{
    const std::lock_guard guard(lock_);
    cancelled_ = true;
    for (const std::function<void()>& interrupt : interrupts_)
        interrupt();
}

Cancellation::Hook Cancellation::attach(std::function<void()> interrupt)
{
    const std::lock_guard guard(lock_);
    if (cancelled_)
        interrupt();
    return Hook(this, interrupts_.insert(interrupts_.end(), std::move(interrupt)));
}

Cancellation::Hook::~Hook() = default;

void Cancellation::Hook::Detach::operator()(Cancellation* owner) const
{
    const std::lock_guard guard(owner->lock_);
    owner->interrupts_.erase(at);
}
