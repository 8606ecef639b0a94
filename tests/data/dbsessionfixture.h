#pragma once

#include "common/cancellation.h"

#include <atomic>
#include <chrono>
#include <thread>

class DbSession;

// What the tests of the session share.

// Makes the scratch database ensayos_pruebas, of typed columns that the program's account
// may read, and connects `session` to it as that account.
void openScratchDatabase(DbSession& session);
// Takes the scratch database away again.
void dropScratchDatabase();

// Cancels from another thread once `after` has passed, as "Cancelar" does.
class CancelLater {
public:
    CancelLater(Cancellation& cancellation, std::chrono::milliseconds after)
        : thread_([&cancellation, after, this] {
              std::this_thread::sleep_for(after);
              cancellation.cancel();
              done_ = true;
          })
    {}
    ~CancelLater() { thread_.join(); }
    bool done() const { return done_; }

private:
    std::atomic<bool> done_ = false;
    std::thread thread_;
};
