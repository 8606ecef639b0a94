#pragma once

#include <functional>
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
    // work was cancelled already. The guard's end waits for a running `interrupt`.
    class Hook {
    public:
        Hook() = default;
        Hook(Hook&&) = default;
        Hook& operator=(Hook&&) = default;
        ~Hook();

    private:
        friend class Cancellation;
        explicit Hook(Cancellation* owner) : owner_(owner) {}
        struct Detach {
            void operator()(Cancellation* owner) const;
        };
        std::unique_ptr<Cancellation, Detach> owner_;
    };
    [[nodiscard]] Hook attach(std::function<void()> interrupt);

private:
    mutable std::mutex lock_;
    bool cancelled_ = false;
    std::function<void()> interrupt_;
};
