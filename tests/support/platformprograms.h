#pragma once

// Programs that every machine of the platform has, for spreadsheet commands that start
// and do nothing harmful: one found on PATH by its name, one given arguments, one named
// by its absolute path; and one that ends at once, having done nothing.
extern const char kProgramOnPath[];
extern const char kProgramWithArguments[];
extern const char kProgramByPath[];
extern const char kCommandThatDoesNothing[];
// What ends the file name of a program: ".exe" on Windows.
extern const char kProgramSuffix[];
