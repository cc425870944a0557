// Runs one of the programs of the build tree (qelo-mkdsk, qelo-mkmdr, ...)
// as a user would from a shell, with its messages dropped.
#pragma once

#include <string>

namespace qelo::test {

// The program's exit status, or -1 when it did not exit normally.
int RunTool(const std::string& program, const std::string& arguments);

} // namespace qelo::test
