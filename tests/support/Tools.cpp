/*
 * Runs a build tree program through the shell, which splits the arguments string, so spaces inside
 * an argument need quoting.
 */
#include "tests/support/Tools.h"

#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <sys/wait.h>

namespace qelo::test {

int RunTool(const std::string& program, const std::string& arguments) {
    const std::string command = BuildDir() + "/" + program + " " + arguments + " 2>/dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace qelo::test
