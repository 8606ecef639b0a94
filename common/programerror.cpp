/*
 * Records the call chain during construction, before a throw unwinds the stack.
 */
#include "common/programerror.h"

#include "common/callchain.h"

ProgramError::ProgramError(std::string subsystem, const std::string& description)
    : std::runtime_error(description),
      subsystem_(std::move(subsystem)),
      callChain_(currentCallChain())
{}
