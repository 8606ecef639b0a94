#include "tests/support/platformprograms.h"

const char kProgramOnPath[] = "true";
const char kProgramWithArguments[] = "env -i";
const char kProgramByPath[] = "/bin/true";
const char kCommandThatDoesNothing[] = "true";
const char kProgramSuffix[] = "";
