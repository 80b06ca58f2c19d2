#pragma once
// The three commands that change a WAD in place, as the fault tests run them
// in a directory holding DOOM.WAD, MONSTER.WAD and TEXTURES.WAD.

#include <string>
#include <vector>

struct InPlaceCommand {
    const char* what;
    std::vector<std::string> args; // after the program name
    std::string target;            // the file changed in place
};

inline const InPlaceCommand MergeCommand{"-merge", {"-merge", "MONSTER.WAD"}, "DOOM.WAD"};
inline const InPlaceCommand AppendCommand{"-append", {"-append", "MONSTER.WAD"}, "MONSTER.WAD"};
inline const InPlaceCommand JoinCommand{
    "-join", {"-join", "MONSTER.WAD", "TEXTURES.WAD"}, "MONSTER.WAD"};
inline const InPlaceCommand InPlaceCommands[] = {MergeCommand, AppendCommand, JoinCommand};
