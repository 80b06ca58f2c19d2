/*
 * Prints the start-up banner and then checks the platform: the fixed-width integer sizes and a
 * little-endian byte order, with either failure ending the program through FatalError.
 */
#include "shell/banner.h"

#include "base/messages.h"
#include "program_version.h"

#include <cstring>

namespace {

constexpr const char* CreditLines[] = {
    "Lists and identifies the entries of WAD files, and adds the sprites,",
    "flats, wall patches, textures and other entries of a patch WAD to",
    "those of the game's main WAD: into a new PWAD, into the PWAD itself,",
    "or into the main WAD itself.",
    "Every change made in place can be undone with -restor.",
    "Keep a copy of your WAD files anyway: use it at your own risk.",
};

} // namespace

void CheckByteOrder(std::uint32_t value) {
    // The expected little-endian reading passes silently; any other value is reported at verbosity
    // 1 before the fatal error.
    if (value == 0x24061968u) {
        return;
    }
    Say(1, "Wrong processor architecture!\n");
    // The same four bytes read in reverse order mean a big-endian processor, which gets its own
    // message; any other value is shown in hexadecimal.
    if (value == 0x68190624u) {
        FatalError("Recompile %s for LITTLE_ENDIAN (68040 or SPARC or R6000)", ProgramName);
    }
    FatalError("%s needs a little-endian processor; this one stores 0x24061968 as 0x%08X",
               ProgramName, static_cast<unsigned>(value));
}

void ShowBanner() {
    Print("\n");
    Print("%s V%s", ProgramName, ProgramVersion);
    Print(", the WAD entry lister and combiner\n\n");
    for (const char* line : CreditLines) {
        Print("%s\n", line);
    }
    Print(" \n");
    Print(" \n\n");
    Print("%s -help      will give you the available commands\n\n", ProgramName);

    if (sizeof(std::int16_t) != 2) {
        FatalError("Wrong size for Int16.");
    }
    if (sizeof(std::int32_t) != 4) {
        FatalError("Wrong size for Int32.");
    }
    // These bytes, lowest address first, read as 0x24061968 on a little-endian processor and as
    // 0x68190624 on a big-endian one.
    const unsigned char stored[4] = {0x68, 0x19, 0x06, 0x24};
    std::uint32_t value = 0;
    std::memcpy(&value, stored, sizeof value);
    CheckByteOrder(value);
}
