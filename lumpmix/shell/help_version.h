#pragma once
// "--help" (or "-h") and "--version" as the first argument, answered on
// standard output before the banner and without a main WAD. The command
// table's own -help (anywhere else on the command line) stays as it is.

// True when the first argument was one of them and its answer was written;
// a write that fails is a FatalError.
bool AnswerHelpOrVersion(int argc, const char* const* argv);
