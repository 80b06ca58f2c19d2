#pragma once
// The table of options and commands, walked in order: the first row whose
// name is a prefix of the argument (after its "-" or "/") wins.

#include <cstdint>

enum CommandKind : std::int16_t {
    CmdEnd = 1,       // matches anything left: not implemented
    CmdImmediate = 2, // runs, then the program ends
    CmdOption = 3,    // changes the shell state, the walk goes on
    CmdWad = 4,       // finds the main WAD, runs, then the program ends
};

// `n` counts the arguments from the row's own (args[0]) to the end.
using CommandHandler = void (*)(int n, const char* const* args);

struct CommandRow {
    CommandKind kind;
    std::int16_t argCount; // arguments consumed, the row's own included
    const char* name;
    CommandHandler handler;
    const char* usage; // printed after the name in help and usage messages
    const char* help;  // rows without one are not listed by -help
};

// The rows in order; the last one is the CmdEnd row.
const CommandRow* CommandTable();
// The first row matching the argument (which begins with "-" or "/").
const CommandRow& CommandFind(const char* argument);
