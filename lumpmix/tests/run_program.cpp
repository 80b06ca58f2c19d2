/*
 * Starts the built program with the given arguments in a child process, and gets the banner every
 * run prints.
 */
#include "tests/run_program.h"

ChildResult RunLumpmix(const std::vector<std::string>& args, const RunOptions& options) {
    ChildRequest request;
    request.argv.push_back(LUMPMIX_BINARY);
    request.argv.insert(request.argv.end(), args.begin(), args.end());
    request.workDir = options.workDir;
    request.env.assign(options.setEnv.begin(), options.setEnv.end());
    request.unsetEnv = options.unsetEnv;
    return RunChild(request);
}

std::string BannerText() {
    // Computed once per test process: a -pir8 run prints the banner and then the joke line, which
    // is cut from the end.
    static const std::string banner = RunLumpmix({"-pir8"}).out;
    const std::string joke = "\nI'm sure you feel frustrated now...\n";
    return banner.substr(0, banner.size() - joke.size());
}
