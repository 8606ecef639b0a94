#pragma once

#include <windows.h>

#include <memory>

// A kernel object's handle closed when it goes; INVALID_HANDLE_VALUE holds none.
struct HandleCloser {
    void operator()(HANDLE h) const
    {
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
};
using Handle = std::unique_ptr<void, HandleCloser>;
