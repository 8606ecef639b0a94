/*
 * One mutex guards both flag and callback, so a cancel() racing with attach() still reaches the
 * interrupt.
 */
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
    // Runs under the lock, which is not recursive: the interrupt must not call back into this
    // object.
    if (interrupt_)
        interrupt_();
}

Cancellation::Hook Cancellation::attach(std::function<void()> interrupt)
{
    const std::lock_guard guard(lock_);
    if (cancelled_)
        interrupt();
    interrupt_ = std::move(interrupt);
    return Hook(this);
}

Cancellation::Hook::~Hook() = default;

void Cancellation::Hook::Detach::operator()(Cancellation* owner) const
{
    const std::lock_guard guard(owner->lock_);
    owner->interrupt_ = nullptr;
}
