#include "editor/editor_loop.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "editor/change_log.h"
#include "editor/change_marks.h"
#include "editor/changes_screen.h"
#include "editor/field_setters.h"
#include "editor/help_copy.h"
#include "editor/list_columns.h"
#include "editor/list_page.h"
#include "editor/movement.h"
#include "editor/run_game.h"
#include "editor/table_screens.h"
#include "editor/text_editor.h"
#include "editor/thing_rows.h"
#include "editor/thing_screens.h"
#include "editor/weapon_rows.h"
#include "patch/merge_patch.h"
#include "patch/patch_file.h"
#include "platform/console/console.h"
#include "platform/console/format.h"
#include "platform/console/keyboard.h"
#include "platform/console/video.h"
#include "platform/console/viewport.h"
#include "preview/picture_preview.h"
#include "preview/sound_preview.h"
#include "screen/item_names.h"
#include "screen/number_parse.h"
#include "screen/prompts.h"
#include "screen/screen.h"
#include "tables/exe_io.h"
#include "tables/game_tables.h"
#include "tables/version_profile.h"

namespace {

bool quitRequested = false;

// What the command of the current key is called as an undo step.
const char* stepName = EditStep;

// A key that closed an undo or redo message: the loop acts on it next.
int pendingKey = -1;

// --- Screens ---

// How each screen draws itself and how many columns its list has (0: not a list).
struct ScreenInfo {
    void (*draw)();
    int columns;
};

// The panel that a column of the thing editor stands in.
int16_t ColumnPanel(int column) {
    return ThingColumnRows(column).front().panel;
}

void DrawThingEditorMasked() {
    ScreenView& view = EditorView(ScreenId::ThingEditor);
    const int16_t mask = static_cast<int16_t>(ColumnPanel(Editor().thingColumn) | view.panelMask);
    view.panelMask = 0;
    DrawThingEditor(mask);
}

// Indexed by ScreenId.
constexpr ScreenInfo Screens[ScreenCount] = {
    {DrawThingEditorMasked, 0},
    {DrawWeaponScreen, 0},
    {DrawFrameList, static_cast<int>(FrameColumns.size())},
    {DrawSoundList, static_cast<int>(SoundColumns.size())},
    {DrawThingList, static_cast<int>(ThingListColumns.size())},
    {DrawSpriteList, static_cast<int>(SpriteColumns.size())},
    {DrawTextList, static_cast<int>(TextColumns.size())},
};

const ScreenInfo& InfoOf(ScreenId screen) {
    return Screens[static_cast<int>(screen)];
}

bool IsListScreen(ScreenId screen) {
    return InfoOf(screen).columns > 0;
}

ScreenId Current() {
    return Editor().screen;
}

void SetLevel(RedrawLevel level) {
    Editor().redrawLevel = level;
}

// Every panel of the thing editor is repainted at the next turn.
void RepaintAllPanels() {
    EditorView(ScreenId::ThingEditor).panelMask = AllPanels;
}

void MarkChanged() {
    Editor().unsavedChanges = true;
}

// The current record's value under the cursor, by screen.
int ThingItem() {
    return EditorView(ScreenId::ThingEditor).itemIndex;
}
const ThingRow& CurrentThingRow() {
    return ThingRowAt(EditorView(ScreenId::ThingEditor).fieldNumber);
}
int WeaponItem() {
    return EditorView(ScreenId::WeaponEditor).itemIndex;
}
const WeaponRow& CurrentWeaponRow() {
    return WeaponRowAt(EditorView(ScreenId::WeaponEditor).fieldNumber);
}
int FrameItem() {
    return EditorView(ScreenId::FrameEditor).itemIndex;
}
const ListColumn& CurrentFrameColumn() {
    const size_t column = static_cast<size_t>(EditorView(ScreenId::FrameEditor).fieldNumber - 1);
    return FrameColumns[column < FrameColumns.size() ? column : 0];
}

int32_t ThingRowValue() {
    return ThingValue(Tables(), ThingItem(), CurrentThingRow().field);
}

// The frame of the current weapon row.
int32_t WeaponRowFrame() {
    return WeaponValue(Tables(), WeaponItem(), CurrentWeaponRow().field);
}

bool JumpTo(ScreenId target, int item);

// --- Enter ---

// Asks for a number in the current base; false when cancelled.
bool AskNumber(const char* message, int32_t& value) {
    std::string text;
    if (PromptLine(text, message, InputKind::NumberInput, 0) != 0) {
        SetLevel(RedrawLevel::None);
        return false;
    }
    value = ParseNumber(text);
    return true;
}

// Prompts for a value and hands it to a setter; a stored value is a change.
void EditWith(void (*setter)(int32_t)) {
    int32_t value = 0;
    if (AskNumber("Enter a new value:", value)) {
        setter(value);
        MarkChanged();
    }
}

void EnterOnThingEditor() {
    const ThingRow& row = CurrentThingRow();
    if (!ThingRowShown(row)) {
        SetLevel(RedrawLevel::None);
        return;
    }
    ScreenView& view = EditorView(ScreenId::ThingEditor);
    if (row.kind == RowKind::Bit) {
        // The bits field in the main panel shows the flip too.
        ToggleThingBit(row.bit);
        view.panelMask = MainPanel | BitsPanel;
        MarkChanged();
        return;
    }
    EditWith(SetThingField);
    if (row.kind == RowKind::BitsNumber) {
        view.panelMask |= BitsPanel;
    }
}

void EnterOnWeaponEditor() {
    if (IsAmmoArrayRow(CurrentWeaponRow()) && !WeaponHasAmmoArrays(WeaponItem())) {
        SetLevel(RedrawLevel::None);
        return;
    }
    EditWith(SetWeaponField);
}

void EnterOnFrameEditor() {
    if (CurrentFrameColumn().kind == RowKind::BrightMark) {
        ToggleFrameBright();
        MarkChanged();
        return;
    }
    EditWith(SetFrameField);
}

void EnterOnSpriteEditor() {
    int32_t offset = 0;
    if (AskNumber("Enter a new offset:", offset)) {
        SetSpriteOffset(offset);
        MarkChanged();
    }
}

void EnterOnTextEditor() {
    if (EditString(false) != -1) {
        MarkChanged();
    }
}

void EnterKey() {
    SetLevel(RedrawLevel::Rows);
    switch (Current()) {
    case ScreenId::ThingEditor:
        EnterOnThingEditor();
        break;
    case ScreenId::WeaponEditor:
        EnterOnWeaponEditor();
        break;
    case ScreenId::FrameEditor:
        EnterOnFrameEditor();
        break;
    case ScreenId::SoundEditor:
        EditWith(SetSoundField);
        break;
    case ScreenId::ThingList:
        // The list has nothing to type: Enter opens the thing's editor, as j does.
        JumpTo(ScreenId::ThingEditor, EditorView(ScreenId::ThingList).itemIndex);
        break;
    case ScreenId::SpriteEditor:
        EnterOnSpriteEditor();
        break;
    case ScreenId::TextEditor:
        EnterOnTextEditor();
        break;
    }
}

// --- Space ---

// A shown picture took the screen: come back to the same screen, repainted.
void ShowPicture(int32_t frame) {
    if (ShowFramePicture(frame) != -1) {
        SwitchScreen(Current());
    }
}

void SpaceKey() {
    switch (Current()) {
    case ScreenId::ThingEditor:
        if (CurrentThingRow().kind == RowKind::FrameRef) {
            ShowPicture(ThingRowValue());
        } else if (CurrentThingRow().kind == RowKind::SoundRef) {
            PlayFrameSound(ThingRowValue());
        }
        break;
    case ScreenId::WeaponEditor:
        if (CurrentWeaponRow().kind == RowKind::FrameRef) {
            ShowPicture(WeaponRowFrame());
        }
        break;
    case ScreenId::FrameEditor:
        ShowPicture(CurrentFrameColumn().kind == RowKind::FrameRef
                        ? FrameValue(Tables(), FrameItem(), FrameField::nextFrame)
                        : FrameItem());
        break;
    case ScreenId::SoundEditor:
        PlayFrameSound(EditorView(ScreenId::SoundEditor).itemIndex + 1);
        break;
    case ScreenId::ThingList:
    case ScreenId::SpriteEditor:
        break;
    case ScreenId::TextEditor:
        EditString(true);
        break;
    }
}

// --- Jump ---

// Makes `item` the target screen's current record and switches to it. A
// number outside the target table leaves everything as it is.
bool JumpTo(ScreenId target, int item) {
    ScreenView& view = EditorView(target);
    if (item < 0 || item > LastIndex(view)) {
        return false;
    }
    view.itemIndex = static_cast<int16_t>(item);
    SwitchScreen(target);
    return true;
}

// Referenced numbers are taken in their low 16 bits.
int Low16(int32_t value) {
    return static_cast<int16_t>(value);
}

void JumpKey() {
    switch (Current()) {
    case ScreenId::ThingEditor:
        if (CurrentThingRow().kind == RowKind::FrameRef) {
            JumpTo(ScreenId::FrameEditor, Low16(ThingRowValue()));
        } else if (CurrentThingRow().kind == RowKind::SoundRef && Low16(ThingRowValue()) != 0) {
            JumpTo(ScreenId::SoundEditor, Low16(ThingRowValue()) - 1);
        }
        break;
    case ScreenId::WeaponEditor:
        if (CurrentWeaponRow().kind == RowKind::FrameRef) {
            JumpTo(ScreenId::FrameEditor, Low16(WeaponRowFrame()));
        }
        break;
    case ScreenId::FrameEditor:
        if (CurrentFrameColumn().kind == RowKind::SpriteRef) {
            JumpTo(ScreenId::SpriteEditor,
                   Low16(FrameValue(Tables(), FrameItem(), FrameField::spriteNumber)));
        } else if (CurrentFrameColumn().kind == RowKind::FrameRef &&
                   JumpTo(ScreenId::FrameEditor,
                          Low16(FrameValue(Tables(), FrameItem(), FrameField::nextFrame)))) {
            SetLevel(RedrawLevel::Page);
        }
        break;
    case ScreenId::SoundEditor: {
        const int sound = EditorView(ScreenId::SoundEditor).itemIndex;
        JumpTo(ScreenId::TextEditor,
               StringIndexAt(SoundValue(Tables(), sound, SoundField::namePointer)));
        break;
    }
    case ScreenId::ThingList:
        JumpTo(ScreenId::ThingEditor, EditorView(ScreenId::ThingList).itemIndex);
        break;
    case ScreenId::SpriteEditor:
        JumpTo(ScreenId::TextEditor, StringIndexAt(SpritePointer(
                                         Tables(), EditorView(ScreenId::SpriteEditor).itemIndex)));
        break;
    case ScreenId::TextEditor:
        break;
    }
}

// --- The other command keys ---

// "You have 3 unwritten changes.  Quit?"; without a changed value (a value
// typed over with itself) the question as it always was.
std::string QuitQuestion() {
    const int count = ChangeLogUnwrittenCount();
    if (count == 0) {
        return "You have unwritten changes.  Quit?";
    }
    return count == 1 ? "You have 1 unwritten change.  Quit?"
                      : "You have " + std::to_string(count) + " unwritten changes.  Quit?";
}

void QuitKey() {
    if (Editor().unsavedChanges) {
        std::string answer;
        if (PromptLine(answer, QuitQuestion(), InputKind::YesNoInput, 1) != 0 ||
            (answer != "y" && answer != "Y")) {
            return;
        }
    }
    VideoSetMode(VideoText25);
    ConSetAttr(0x07);
    PutText(1, 1, "Exiting...");
    PutText(1, 2, "Bye!");
    quitRequested = true;
}

void AboutKey() {
    ShowAbout();
}

void CopyKey() {
    stepName = "copy";
    SetLevel(RedrawLevel::Page);
    if (CopyItem() != -1) {
        MarkChanged();
    }
}

void SetBase(bool decimal) {
    Editor().decimalMode = decimal;
    Editor().numberFormat = decimal ? DecimalFormat : HexFormat;
    RepaintAllPanels();
    SetLevel(RedrawLevel::Page);
}

void DecimalKey() {
    SetBase(true);
}
void HexKey() {
    SetBase(false);
}

void GoToThingKey() {
    if (Current() != ScreenId::ThingEditor) {
        return;
    }
    const int thing = SelectThingByName();
    if (thing >= 0) {
        EditorView(ScreenId::ThingEditor).itemIndex = static_cast<int16_t>(thing);
        RepaintAllPanels();
        SetLevel(RedrawLevel::Page);
    }
}

// The tables were replaced wholesale (patch load, merge): every value is new.
void TablesReplaced() {
    SetLevel(RedrawLevel::Page);
    RepaintAllPanels();
    MarkChanged();
}

// `w`, `l` and `m` change what goes into the executable: with one the user
// may only read, they say why instead.
bool RefusedAsReadOnly() {
    const Outcome writable = ExecutableWritable();
    if (writable) {
        return false;
    }
    ShowMessage(Format("Unable to write Doom.exe: %s!", writable.message.c_str()), StatusError);
    return true;
}

void LoadKey() {
    if (RefusedAsReadOnly()) {
        return;
    }
    stepName = "patch load";
    std::string name;
    if (PromptLine(name, "Enter patch file to load:", InputKind::TextInput, 45) != 0) {
        return;
    }
    const Outcome loaded = LoadPatch(name, PatchCaller::Editor);
    ShowOutcome(loaded);
    if (loaded) {
        TablesReplaced();
    }
}

void MergeKey() {
    if (RefusedAsReadOnly()) {
        return;
    }
    stepName = "merge";
    if (MergePatch()) {
        TablesReplaced();
    }
}

// Asks a yes/no question; whether it was answered yes.
bool AnsweredYes(std::string_view question) {
    std::string answer;
    return PromptLine(answer, question, InputKind::YesNoInput, 1) == 0 &&
           (answer == "y" || answer == "Y");
}

void SaveKey() {
    std::string name;
    if (PromptLine(name, "Enter save patch filename:", InputKind::TextInput, 45) != 0) {
        return;
    }
    Outcome saved = SavePatch(name, Overwrite::Ask);
    if (saved.kind == OutcomeKind::FileExists) {
        saved = AnsweredYes("File exists!  Overwrite?")
                    ? SavePatch(name, Overwrite::Yes)
                    : Outcome{OutcomeKind::Cancelled, "Write canceled."};
    }
    ShowOutcome(saved);
}

void ReloadKey() {
    stepName = "reload";
    // The file as it is on disk now: another program may have replaced it.
    // A failed read changes no table, so the edits stay (and stay unwritten).
    if (!ReloadTables()) {
        ShowMessage("Unable to read Doom.exe!", StatusError);
        return;
    }
    ChangeLogMarkWritten();
    ShowMessage("Doom.exe data reloaded.", StatusOk);
    Editor().unsavedChanges = false;
    SetLevel(RedrawLevel::Page);
    RepaintAllPanels();
}

void WriteKey() {
    if (RefusedAsReadOnly()) {
        return;
    }
    if (!Editor().unsavedChanges) {
        ShowMessage("No changes made!", StatusOk);
        return;
    }
    // Another program's work on the file is not overwritten unasked.
    if (ExecutableChangedOnDisk() && !AnsweredYes("Doom.exe changed on disk!  Overwrite?")) {
        ShowMessage("Write canceled.", StatusOk);
        return;
    }
    // A failed write keeps the changes marked unwritten so they are not lost
    // on quitting.
    if (const Outcome written = WriteTables(); !written) {
        ShowMessage(Format("Unable to write Doom.exe: %s!", written.message.c_str()), StatusError);
        return;
    }
    ChangeLogMarkWritten();
    ShowMessage("Doom.exe written.", StatusOk);
    Editor().unsavedChanges = false;
}

// Ctrl+Z and Ctrl+Y: the tables go one step back or forward, the screen shows
// them, and a message says what changed until the next key, which then acts
// as always (so that the keys can be held down); Esc only closes the message.
void UndoOrRedo(std::string (*step)()) {
    const std::string message = step();
    Editor().unsavedChanges = ChangeLogUnwritten();
    SetLevel(RedrawLevel::Page);
    RepaintAllPanels();
    RepaintScreen();
    const int key = ShowMessageThenKey(message, StatusOk);
    pendingKey = key == KeyEsc ? -1 : key;
}

void UndoKey() {
    UndoOrRedo(ChangeLogUndo);
}

void RedoKey() {
    UndoOrRedo(ChangeLogRedo);
}

// --- The Changes screen ---

// The weapon whose ammo type indexes an ammo array entry; -1 when none does.
int WeaponOfAmmo(int ammo) {
    for (int weapon = 0; weapon < CurrentProfile().weaponCount; ++weapon) {
        if (WeaponValue(Tables(), weapon, WeaponField::ammoType) == ammo) {
            return weapon;
        }
    }
    return -1;
}

// Makes a value of the Changes screen the current field of its screen. The
// fields no screen shows go to the record's first column.
void GoToField(const FieldRef& ref) {
    const auto at = [](ScreenId screen, int item, int field) {
        if (JumpTo(screen, item)) {
            EditorView(screen).fieldNumber = static_cast<int16_t>(field);
        }
    };
    switch (ref.table) {
    case ChangeTable::Thing:
        Editor().thingColumn = ThingColumnOfRow(ref.field);
        at(ScreenId::ThingEditor, ref.record, ref.field);
        break;
    case ChangeTable::Frame:
        at(ScreenId::FrameEditor, ref.record,
           ref.field <= static_cast<int>(FrameColumns.size()) ? ref.field : 1);
        break;
    case ChangeTable::Weapon:
        at(ScreenId::WeaponEditor, ref.record, ref.field);
        break;
    case ChangeTable::Ammo: {
        // Rows 2 and 3 of a weapon that uses the ammo show the arrays.
        const int weapon = WeaponOfAmmo(ref.record);
        at(ScreenId::WeaponEditor, weapon >= 0 ? weapon : WeaponItem(),
           weapon >= 0 ? ref.field + 1 : 1);
        break;
    }
    case ChangeTable::Sound:
        at(ScreenId::SoundEditor, ref.record,
           ref.field <= static_cast<int>(SoundColumns.size()) ? ref.field : 1);
        break;
    case ChangeTable::Sprite:
        at(ScreenId::SpriteEditor, ref.record, 1);
        break;
    case ChangeTable::Text:
        at(ScreenId::TextEditor, ref.record, 1);
        break;
    }
}

// F9: the list of every changed value; Enter there goes to one.
void ChangesKey() {
    SetLevel(RedrawLevel::None);
    if (const std::optional<FieldRef> target = ShowChanges()) {
        GoToField(*target);
    }
}

// --- Extended keys ---

void HelpKey() {
    ShowHelp();
}

template <ScreenId screen>
void ScreenKey() {
    SwitchScreen(screen);
}

template <Move move>
void MoveKey() {
    EditorState& editor = Editor();
    ScreenView& view = CurrentView();
    switch (Current()) {
    case ScreenId::ThingEditor:
        editor.redrawLevel = MoveInThingEditor(view, editor.thingColumn, move, editor.redrawLevel);
        break;
    case ScreenId::WeaponEditor:
        editor.redrawLevel = MoveInWeaponEditor(view, move, editor.redrawLevel);
        break;
    default:
        editor.redrawLevel =
            MoveInList(view, move, InfoOf(Current()).columns, editor.redrawLevel, ListRowsInView());
        break;
    }
}

// --- The mouse ---

// Makes the field or list row under a click current, as moving there with
// the keys does; false when the cell holds none.
bool SelectAt(int column, int row) {
    EditorState& editor = Editor();
    ScreenView& view = CurrentView();
    switch (Current()) {
    case ScreenId::ThingEditor: {
        const int field = ThingEditorRowAt(column, row);
        if (field == 0) {
            return false;
        }
        view.panelMask |= ColumnPanel(editor.thingColumn); // the row left behind
        editor.thingColumn = ThingColumnOfRow(field);
        view.fieldNumber = static_cast<int16_t>(field);
        SetLevel(RedrawLevel::Rows);
        return true;
    }
    case ScreenId::WeaponEditor: {
        const int field = WeaponEditorRowAt(column, row);
        if (field == 0) {
            return false;
        }
        view.fieldNumber = static_cast<int16_t>(field);
        SetLevel(RedrawLevel::Rows);
        return true;
    }
    default: {
        const ListCell cell = ListCellAt(view, column, row);
        if (cell.record < 0) {
            return false;
        }
        if (cell.record != view.itemIndex || (cell.field != 0 && cell.field != view.fieldNumber)) {
            view.itemIndex = static_cast<int16_t>(cell.record);
            view.fieldNumber =
                static_cast<int16_t>(cell.field != 0 ? cell.field : view.fieldNumber);
            SetLevel(RedrawLevel::Page);
        }
        return true;
    }
    }
}

// A click selects, a double click selects and acts as Enter, the wheel
// scrolls a list by three rows, and elsewhere the window that a small
// terminal shows of the screen.
void RunMouse(const MouseEvent& mouse) {
    constexpr int WheelRows = 3;
    switch (mouse.action) {
    case MouseAction::Click:
    case MouseAction::DoubleClick:
        if (SelectAt(mouse.col, mouse.row) && mouse.action == MouseAction::DoubleClick) {
            // A cancelled prompt repaints nothing, but the selection still needs its repaint.
            const RedrawLevel selected = Editor().redrawLevel;
            EnterKey();
            Editor().redrawLevel = std::max(selected, Editor().redrawLevel);
        }
        break;
    case MouseAction::WheelUp:
    case MouseAction::WheelDown: {
        const int rows = mouse.action == MouseAction::WheelUp ? -WheelRows : WheelRows;
        if (IsListScreen(Current())) {
            SetLevel(ScrollList(CurrentView(), rows));
        } else {
            ViewportScroll(rows);
        }
        break;
    }
    case MouseAction::None:
        break;
    }
}

// --- The key table ---

struct KeyCommand {
    int code;
    void (*run)();
};

// Ctrl+Z and Ctrl+Y as the keyboard gives them.
constexpr int KeyCtrlZ = 26;
constexpr int KeyCtrlY = 25;

// Character keys, taken in lower case.
constexpr KeyCommand CommandKeys[] = {
    {KeyCtrlZ, UndoKey}, {KeyCtrlY, RedoKey}, {KeyEnter, EnterKey}, {KeyEsc, QuitKey},
    {' ', SpaceKey},     {'a', AboutKey},     {'c', CopyKey},       {'d', DecimalKey},
    {'g', GoToThingKey}, {'h', HexKey},       {'j', JumpKey},       {'l', LoadKey},
    {'m', MergeKey},     {'r', RunGame},      {'s', SaveKey},       {'u', ReloadKey},
    {'w', WriteKey},
};

// Extended keys, by the scan code after the 0.
constexpr KeyCommand ExtendedKeys[] = {
    {KeyF1, HelpKey},
    {KeyF1 + 1, ScreenKey<ScreenId::ThingEditor>},
    {KeyF1 + 2, ScreenKey<ScreenId::FrameEditor>},
    {KeyF1 + 3, ScreenKey<ScreenId::WeaponEditor>},
    {KeyF1 + 4, ScreenKey<ScreenId::SoundEditor>},
    {KeyF1 + 5, ScreenKey<ScreenId::SpriteEditor>},
    {KeyF1 + 6, ScreenKey<ScreenId::TextEditor>},
    {KeyF1 + 7, ScreenKey<ScreenId::ThingList>},
    {KeyF1 + 8, ChangesKey},
    {KeyHome, MoveKey<Move::Home>},
    {KeyUp, MoveKey<Move::Up>},
    {KeyPgUp, MoveKey<Move::PageUp>},
    {KeyLeft, MoveKey<Move::Left>},
    {KeyRight, MoveKey<Move::Right>},
    {KeyEnd, MoveKey<Move::End>},
    {KeyDown, MoveKey<Move::Down>},
    {KeyPgDn, MoveKey<Move::PageDown>},
};

template <size_t N>
const KeyCommand* FindKey(const KeyCommand (&table)[N], int code) {
    for (const KeyCommand& entry : table) {
        if (entry.code == code) {
            return &entry;
        }
    }
    return nullptr;
}

void RunCommandKey(int key) {
    if (key >= 'A' && key <= 'Z') {
        key += 'a' - 'A';
    }
    if (const KeyCommand* command = FindKey(CommandKeys, key)) {
        command->run();
    }
}

void RunExtendedKey(int scan) {
    SetLevel(RedrawLevel::Rows);
    if (const KeyCommand* command = FindKey(ExtendedKeys, scan)) {
        command->run();
    } else {
        SetLevel(RedrawLevel::None);
    }
}

} // namespace

Outcome MergePatch() {
    PatchMerge merge;
    if (Outcome prepared = MergeLoadDefaults(merge); !prepared) {
        ShowOutcome(prepared);
        return prepared;
    }
    std::string name;
    if (PromptLine(name, "Enter merge filename:", InputKind::TextInput, 45) != 0) {
        return {OutcomeKind::Cancelled, ""};
    }
    Outcome merged = MergePatchFile(merge, name);
    ShowOutcome(merged);
    return merged;
}

void SwitchScreen(ScreenId screen) {
    EditorState& editor = Editor();
    editor.screen = screen;
    editor.redrawLevel = RedrawLevel::Full;
    ScreenView& view = CurrentView();
    if (IsListScreen(screen)) {
        view.topIndex = TopIndexShowing(view);
    } else {
        view.panelMask = AllPanels;
    }
}

void RepaintScreen() {
    EditorState& editor = Editor();
    if (editor.redrawLevel == RedrawLevel::None) {
        return;
    }
    if (editor.redrawLevel == RedrawLevel::Full) {
        FillScreen(BackgroundAttr, BackgroundChar);
    }
    InfoOf(editor.screen).draw();
    editor.redrawLevel = RedrawLevel::None;
}

void EditorLoop() {
    quitRequested = false;
    VideoSetMode(VideoText50);
    FillScreen(BackgroundAttr, BackgroundChar);
    ConSetCursor(ConCursorHidden);
    // Patch notices during the editor appear in the message box.
    SetPatchNoticeFunction(ShowOutcome);
    RepaintAllPanels();
    Editor().redrawLevel = RedrawLevel::Full;
    RepaintScreen();
    ShowAbout();
    ChangeMarksLoad();
    ChangeLogStart();
    pendingKey = -1;
    while (!quitRequested) {
        RepaintScreen();
        MouseEvent mouse;
        const int key = pendingKey >= 0 ? pendingKey : KeyReadOrMouse(&mouse);
        pendingKey = -1;
        stepName = EditStep;
        if (key == KeyMouse) {
            RunMouse(mouse);
        } else if (key == 0) {
            RunExtendedKey(KeyRead());
        } else {
            RunCommandKey(key);
        }
        // Whatever the key changed in the tables is one step to undo.
        ChangeLogRecord(stepName);
    }
    ResetPatchNoticeFunction();
}
