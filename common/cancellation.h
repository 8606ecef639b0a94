#pragma once

#include <functional>
#include <list>
#include <memory>
#include <mutex>

// The user's "Cancelar" as work on another thread sees it: a flag to look at between
// steps, and a way to break off a step that is waiting, such as a statement on the
// server. Any thread may cancel; the work looks and hooks itself in from its own.
class Cancellation {
public:
    bool cancelled() const;
    void cancel();

    // While the returned guard lives, cancel() also calls `interrupt`, at once when the
    // work was cancelled already. Several may be attached at a time, each by a part of
    // the work that waits in its own way; a cancel calls them in the order they came.
    // The guard's end takes its own away alone, and waits for a running one.
    class Hook {
    public:
        Hook() = default;
        Hook(Hook&&) = default;
        Hook& operator=(Hook&&) = default;
        ~Hook();

    private:
        friend class Cancellation;
        struct Detach {
            std::list<std::function<void()>>::iterator at;
            void operator()(Cancellation* owner) const;
        };
        Hook(Cancellation* owner, std::list<std::function<void()>>::iterator at) : owner_(owner, Detach{at}) {}
        std::unique_ptr<Cancellation, Detach> owner_;
    };
    [[nodiscard]] Hook attach(std::function<void()> interrupt);

private:
    mutable std::mutex lock_;
    bool cancelled_ = false;
    std::list<std::function<void()>> interrupts_;
};
