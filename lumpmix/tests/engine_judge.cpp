/*
 * Writes a short demo, plays it in an installed engine with no display or sound and a HOME of its
 * own, and judges the engine's combined output. DemoBuild lays out a 13-byte header, four bytes
 * per tic and an end byte. EngineJudge writes that demo to judge.lmp in workDir, builds the
 * command line, runs the child, and then checks in order: that the child started and did not time
 * out, that every file is reported as added and none as unopenable, and that the timed gametic
 * count equals the requested tics. The first failed check sets failure and returns, so
 * playedThrough is set only when all of them pass.
 */
#include "engine_judge.h"

#include "testing/child_process.h"

#include <filesystem>
#include <fstream>
#include <regex>

namespace {

constexpr std::uint8_t DemoVersion19 = 109;
constexpr std::uint8_t DemoEnd = 0x80;
constexpr std::uint8_t SkillMedium = 2;
constexpr std::uint8_t ButtonAttack = 1;

// Each tic is four bytes in the order forward, side, turn, buttons. A signed move is stored as its
// two's-complement byte, so a forward move of -25 would be written as 231.
void PutTic(std::vector<std::uint8_t>& demo, std::int8_t forward, std::int8_t side,
            std::uint8_t turn, std::uint8_t buttons) {
    demo.push_back(static_cast<std::uint8_t>(forward));
    demo.push_back(static_cast<std::uint8_t>(side));
    demo.push_back(turn);
    demo.push_back(buttons);
}

// Matches only a whole line of output: the text must start the output or follow a newline, and
// must end the output or precede one. So " adding a.wad" does not match the line " adding
// a.wad.bak", because the character after it is '.'.
bool HasLine(const std::string& output, const std::string& line) {
    std::size_t pos = 0;
    while ((pos = output.find(line, pos)) != std::string::npos) {
        bool atStart = pos == 0 || output[pos - 1] == '\n';
        std::size_t end = pos + line.size();
        if (atStart && (end == output.size() || output[end] == '\n')) {
            return true;
        }
        // A rejected occurrence moves the search past itself, so the loop always ends.
        pos = end;
    }
    return false;
}

} // namespace

const char* EnginePath(Engine engine) {
    // Any engine value other than Dsda gets the other path.
    return engine == Engine::Dsda ? "/usr/games/dsda-doom" : "/usr/games/chocolate-doom";
}

// The demo is 13 + 4 * tics + 1 bytes, so 105 tics give 434 bytes. Episode and map are narrowed to
// a byte unchecked.
std::vector<std::uint8_t> DemoBuild(int episode, int map, int tics) {
    std::vector<std::uint8_t> demo = {
        DemoVersion19,
        SkillMedium,
        static_cast<std::uint8_t>(episode),
        static_cast<std::uint8_t>(map),
        0, // deathmatch
        0, // respawn
        0, // fast
        0, // no monsters
        0, // console player
        1, // player 1 in game
        0,
        0,
        0,
    };
    for (int tic = 0; tic < tics; ++tic) {
        // Walk forward, then strafe while turning; fire in bursts throughout.
        bool walking = tic < tics / 2;
        std::int8_t forward = walking ? 25 : 0;
        std::int8_t side = walking ? 0 : 24;
        std::uint8_t turn = walking ? 0 : 3;
        // Attack is held for five tics of every ten: tics 0 to 4, 10 to 14, and so on.
        std::uint8_t buttons = (tic % 10) < 5 ? ButtonAttack : 0;
        PutTic(demo, forward, side, turn, buttons);
    }
    demo.push_back(DemoEnd);
    return demo;
}

EngineVerdict EngineJudge(const std::string& workDir, const std::string& iwad,
                          const std::vector<std::string>& pwads, int episode, int map, int tics,
                          Engine engine) {
    namespace fs = std::filesystem;
    EngineVerdict verdict;
    // HOME points inside the scratch directory, so whatever the engine writes under its home stays
    // in workDir.
    const fs::path home = fs::path(workDir) / "engine-home";
    fs::create_directories(home);
    const fs::path demoPath = fs::path(workDir) / "judge.lmp";
    {
        std::vector<std::uint8_t> demo = DemoBuild(episode, map, tics);
        std::ofstream out(demoPath, std::ios::binary);
        out.write(reinterpret_cast<const char*>(demo.data()),
                  static_cast<std::streamsize>(demo.size()));
    }

    ChildRequest request;
    request.argv = {EnginePath(engine), "-iwad", iwad, "-nosound", "-nomusic"};
    if (engine == Engine::Dsda) {
        request.argv.push_back("-nodraw"); // it draws nothing the judge looks at
    }
    if (!pwads.empty()) {
        request.argv.push_back("-file");
        request.argv.insert(request.argv.end(), pwads.begin(), pwads.end());
    }
    request.argv.push_back("-timedemo");
    request.argv.push_back(demoPath.string());
    request.workDir = workDir;
    request.env = {
        {"HOME", home.string()}, {"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}};
    ChildResult run = RunChild(request);
    verdict.exitCode = run.exitCode;
    // Standard output comes first and standard error follows, so both the timing line and the file
    // messages are searched in one string.
    verdict.output = run.out + run.err;
    // An engine that never started leaves gametics at -1 and ends the judging here.
    if (!run.started) {
        verdict.failure =
            std::string("cannot run ") + EnginePath(engine) + " (bash scripts/setup.sh)";
        return verdict;
    }
    if (run.timedOut) {
        verdict.failure = "engine timed out";
        return verdict;
    }

    std::smatch match;
    // chocolate-doom says "timed", dsda-doom "Timed".
    static const std::regex timed(R"((?:^|\n)[Tt]imed (\d+) gametics)");
    if (std::regex_search(verdict.output, match, timed)) {
        // Without a timing line, gametics stays -1 and cannot equal the requested tics, so the
        // check below fails.
        verdict.gametics = std::stoi(match[1].str());
    }
    // The IWAD is checked first and then each PWAD in the order given; the first one missing names
    // the failure.
    std::vector<std::string> files = {iwad};
    files.insert(files.end(), pwads.begin(), pwads.end());
    for (const std::string& file : files) {
        // The path is matched exactly as it was passed on the command line, so the engine must
        // echo the same string.
        if (!HasLine(verdict.output, " adding " + file) ||
            HasLine(verdict.output, " couldn't open " + file)) {
            verdict.failure = "engine did not add " + file;
            return verdict;
        }
    }
    // A run that printed no timing line reports, for example, "(-1 of 105 tics)".
    if (verdict.gametics != tics) {
        verdict.failure = "demo not played through (" + std::to_string(verdict.gametics) + " of " +
                          std::to_string(tics) + " tics)";
        return verdict;
    }
    verdict.playedThrough = true;
    return verdict;
}
