#include "editor/help_copy.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/console/console.h"
#include "platform/console/format.h"
#include "program_version.h"
#include "screen/editor_state.h"
#include "screen/line_input.h"
#include "screen/number_parse.h"
#include "screen/prompts.h"
#include "screen/saved_rect.h"
#include "screen/screen.h"
#include "screen/screen_focus.h"
#include "settings/editor_settings.h"
#include "tables/game_tables.h"
#include "tables/game_version.h"
#include "tables/table_sections.h"
#include "tables/version_profile.h"

namespace {

constexpr uint8_t BoxAttr = 0x3F;

// --- Help ---

struct PlacedText {
    int column;
    int row;
    const char* text;
};

constexpr std::array<PlacedText, 4> HelpHeading = {{
    {35, 12, "Help Screen"},
    {14, 14, "Refer to the QUANDREL.HLP file for complete key"},
    {12, 15, "information and general user help."},
    {14, 16, "Here is a list of available keys:"},
}};

struct KeyHelp {
    const char* key;
    const char* description;
};

constexpr std::array<KeyHelp, 25> KeyHelpTable = {{
    {"Esc", "quit Quandrel"},
    {"Enter", "edit the current field"},
    {"Space", "view/play the current field"},
    {"a", "about Quandrel"},
    {"c", "copy from one object to another"},
    {"d", "change to decimal numbers"},
    {"g", "go to a specific Thing name"},
    {"h", "change to hexidecimal numbers"},
    {"j", "jump to the current item"},
    {"l", "load from a patch file"},
    {"m", "merge a new patch into current exe"},
    {"r", "run Doom"},
    {"s", "save to a patch file"},
    {"u", "undo all changes--reload doom.exe"},
    {"w", "write current changes to doom.exe"},
    {"Ctrl+Z", "undo the last change"},
    {"Ctrl+Y", "redo the change undone last"},
    {"F2", "Thing editor"},
    {"F3", "Frame editor"},
    {"F4", "Ammo/Weapon editor"},
    {"F5", "Sound editor"},
    {"F6", "Sprite editor"},
    {"F7", "Text editor"},
    {"F8", "Thing list"},
    {"F9", "Changes from the game (yellow)"},
}};

// --- About ---

// The upper box, one line per row from row 15 (below the program's name and
// version), each centred in the box.
constexpr std::array<const char*, 10> AboutLines = {
    "The Doom executable table editor",
    "",
    "Written by the Quandrel team",
    "for everyone who modifies Doom.",
    "",
    "Thanks go to all who charted the",
    "tables of the game's executables,",
    "to the testers of every release,",
    "and to the players whose patches",
    "kept this editor going.",
};

// Column at which a line stands centred in the box of columns 20..60.
int AboutColumn(std::string_view line) {
    return 39 - static_cast<int>(line.size()) / 2;
}

std::string VersionName(int versionCode) {
    if (versionCode < 0 || versionCode >= GameVersionCount) {
        return "";
    }
    return GameVersionByCode(versionCode).settingsName;
}

struct SettingLine {
    const char* label;
    std::string value;
};

std::array<SettingLine, 7> SettingLines() {
    const EditorSettings& settings = Settings();
    return {{
        {"Doom version:", VersionName(CurrentVersionCode())},
        {"Doom exe name:", settings.doomexe},
        {"Doom wad name:", settings.doomwad},
        {"Patch directory:", settings.patchdir},
        {"SB Address:", Format("%X", static_cast<unsigned>(settings.sbAddress))},
        {"SB IRQ:", Format("%d", static_cast<int>(settings.sbIrq))},
        {"SB DMA channel:", Format("%d", static_cast<int>(settings.sbDma))},
    }};
}

// --- Copy ---

// What `c` copies on each screen, by ScreenId; the text screen copies nothing.
struct CopyTarget {
    const char* objectName;
    TableId table;
};

constexpr std::array<CopyTarget, ScreenCount - 1> CopyTargets = {{
    {"Thing", TableId::Things},
    {"Weapon", TableId::Weapons},
    {"Frame", TableId::Frames},
    {"Sound", TableId::Sounds},
    {"Thing", TableId::Things},
    {"Sprite", TableId::Sprites},
}};

constexpr int CopyNumberLength = 12;

// Asks for a record number of the current screen. Returns false when the
// prompt was cancelled or the number is not one the screen shows (the error
// has then been shown).
bool AskRecordNumber(const char* question, const char* objectName, const ScreenView& view,
                     int16_t& number) {
    std::string typed;
    if (PromptLine(typed, Format(question, objectName), InputKind::NumberInput, CopyNumberLength) !=
        0) {
        return false;
    }
    // Checked whole before it is kept in 16 bits, as the screens keep their
    // numbers: 65548 is no thing 12.
    const int32_t typedNumber = ParseNumber(typed);
    if (typedNumber < view.firstNumber || typedNumber > view.lastNumber) {
        ShowMessage(Format("Invalid %s number!", objectName), StatusError);
        return false;
    }
    number = static_cast<int16_t>(typedNumber);
    return true;
}

} // namespace

void ShowHelp() {
    const SavedRect saved({10, 10, 71, 45});
    if (!saved.Held()) {
        ShowMessage("Out of memory!!", StatusError);
        return;
    }
    // The list of keys is what must be read; then the heading, the box.
    const ScreenRect box = {10, 10, 70, 44};
    const BoxFocus focus({{12, 18, 68, 18 + static_cast<int>(KeyHelpTable.size()) - 1},
                          {12, 12, 68, 18 + static_cast<int>(KeyHelpTable.size()) - 1},
                          box,
                          WithShadow(box)});
    DrawBox(SingleBorder, BoxAttr, box.left, box.top, box.right, box.bottom);
    ConSetAttr(BoxAttr);
    for (const PlacedText& line : HelpHeading) {
        PutText(line.column, line.row, line.text);
    }
    int row = 18;
    for (const KeyHelp& entry : KeyHelpTable) {
        PutText(22, row++, Format("%-7s- %s", entry.key, entry.description));
    }
    WaitForKey();
}

void ShowAbout() {
    const SavedRect upper({20, 12, 61, 27});
    const SavedRect lower({15, 30, 66, 41});
    if (!upper.Held() || !lower.Held()) {
        ShowMessage("Out of memory!", StatusError);
        return;
    }
    // From the program's description to the last setting is what must be
    // read (a 24-row window holds it); then both boxes whole.
    const BoxFocus focus({{15, 15, 65, 38}, {15, 12, 66, 41}});
    DrawBox(SingleBorder, BoxAttr, 20, 12, 60, 26);
    DrawBox(SingleBorder, BoxAttr, 15, 30, 65, 40);
    ConSetAttr(BoxAttr);
    const std::string title = std::string("Quandrel ") + ProgramVersion;
    PutText(AboutColumn(title), 14, title);
    int row = 15;
    for (const char* line : AboutLines) {
        PutText(AboutColumn(line), row++, line);
    }
    row = 32;
    for (const SettingLine& line : SettingLines()) {
        PutText(18, row, line.label);
        PutText(35, row++, line.value);
    }
    WaitForKey();
}

int CopyItem() {
    const ScreenId screen = Editor().screen;
    if (screen == ScreenId::TextEditor) {
        ShowMessage("Text strings cannot be copied.", StatusError);
        return -1;
    }
    const CopyTarget& target = CopyTargets[static_cast<std::size_t>(screen)];
    const ScreenView& view = EditorView(screen);
    int16_t from = 0;
    int16_t to = 0;
    if (!AskRecordNumber("Enter the %s number to copy from:", target.objectName, view, from) ||
        !AskRecordNumber("Enter the %s number to copy to:", target.objectName, view, to)) {
        return -1;
    }
    if (from == to) {
        ShowMessage(Format("Duplicate %s number!", target.objectName), StatusError);
        return -1;
    }
    // Records are copied in the current profile's size: a profile-0 thing
    // moves 88 bytes, so the target's respawn frame keeps its value. The last
    // thing slot (the clipboard) lies beyond the file's records but has the
    // same stride.
    GameTables& tables = Tables();
    const TableSection section = SectionOf(tables, CurrentProfile(), target.table);
    const auto source = static_cast<std::size_t>(from - view.firstNumber) * section.stride;
    const auto dest = static_cast<std::size_t>(to - view.firstNumber) * section.stride;
    std::vector<uint8_t>& memory = *section.memory;
    if (source + section.recordSize > memory.size() || dest + section.recordSize > memory.size()) {
        return -1;
    }
    std::copy_n(memory.begin() + static_cast<std::ptrdiff_t>(source), section.recordSize,
                memory.begin() + static_cast<std::ptrdiff_t>(dest));
    return 0;
}
