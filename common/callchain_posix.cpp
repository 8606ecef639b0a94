/*
 * Walks the stack with Boost.Stacktrace and turns its frames into text.
 */
#include "common/callchain.h"

#include <boost/stacktrace.hpp>

#include <sstream>

std::string currentCallChain()
{
    std::ostringstream out;
    // Skip this function's own frame.
    const boost::stacktrace::stacktrace trace(1, static_cast<std::size_t>(-1));
    for (const auto& frame : trace) {
        const std::string name = frame.name();
        // Frames without a name leave no line, so callers can be absent.
        if (!name.empty())
            out << "Llamado desde: " << name << '\n';
    }
    return out.str();
}
