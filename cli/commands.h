#pragma once
// The subcommands. Each takes its arguments with args[0] its own name, prints
// its --help, and returns the exit code; a wrong command line throws
// UsageError.

#include <string>
#include <vector>

int runKeygen(std::vector<char*> args);
int runEncrypt(std::vector<char*> args);
int runDecrypt(std::vector<char*> args);
int runCheck(std::vector<char*> args);
int runExport(std::vector<char*> args);
int runImport(std::vector<char*> args);
