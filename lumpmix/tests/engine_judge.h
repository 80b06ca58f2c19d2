// The real game as judge of the WADs this tool writes: Debian's chocolate-doom
// or dsda-doom runs headless (dummy video and audio drivers, no sound, a HOME
// of its own) and times a short demo of ours on the given IWAD and PWADs. A WAD passes
// when the engine says it added every file and timed exactly the demo's tics.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The engines that judge: one faithful to the original game, one of today's.
enum class Engine { Chocolate, Dsda };
inline constexpr Engine Engines[] = {Engine::Chocolate, Engine::Dsda};
// The installed program of an engine.
const char* EnginePath(Engine engine);

// A version-1.9 demo for one player that walks, turns and fires on the given
// map (episode 1..4 for Doom maps, 1 for Doom II), `tics` tics long.
std::vector<std::uint8_t> DemoBuild(int episode, int map, int tics);

struct EngineVerdict {
    bool playedThrough = false; // every WAD added and the demo timed to its last tic
    int exitCode = -1;
    int gametics = -1;   // from "timed N gametics", -1 when absent
    std::string failure; // why it did not play through
    std::string output;  // the engine's standard output and error
};

// Plays a demo of `tics` tics on the map through `iwad` and `pwads`;
// `workDir` is an empty scratch directory for the demo file and the HOME.
EngineVerdict EngineJudge(const std::string& workDir, const std::string& iwad,
                          const std::vector<std::string>& pwads, int episode, int map,
                          int tics = 105, Engine engine = Engine::Chocolate);
