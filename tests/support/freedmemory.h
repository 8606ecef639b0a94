#pragma once

#include <QByteArrayView>
#include <QString>

// What the process lets go of while a step runs, looked through for a secret. A test
// program that links this library replaces free() and realloc() with its own: every
// block given back to the C library, by the program, the C++ runtime (operator delete),
// Qt and the database client library alike, is searched for the marker before it goes
// back, while a FreedMemoryWatch lives. A secret wiped before its memory went passes; one
// left in a freed block, which a core dump or the next owner of the block would show,
// is counted. A core dump cannot tell that apart: freed memory is soon reused.
// Linux (glibc) only.
class FreedMemoryWatch {
public:
    // Watches from here on, on every thread. One watch at a time. The marker's own
    // bytes must outlive the watch: a temporary copy of it freed meanwhile is counted.
    explicit FreedMemoryWatch(QByteArrayView marker);
    ~FreedMemoryWatch();
    FreedMemoryWatch(const FreedMemoryWatch&) = delete;
    FreedMemoryWatch& operator=(const FreedMemoryWatch&) = delete;

    // Ends the watch; what was found meanwhile: empty when no freed block held the
    // marker, else how many did and the calls that let the first one go.
    QString stop();

private:
    bool watching_ = true;
};
