#include "tests/support/platformprograms.h"

const char kProgramOnPath[] = "cmd.exe";
const char kProgramWithArguments[] = "cmd.exe /c rem";
const char kProgramByPath[] = "C:\\windows\\system32\\cmd.exe";
const char kCommandThatDoesNothing[] = "cmd.exe /c rem";
const char kProgramSuffix[] = ".exe";
