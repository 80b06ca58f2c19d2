/*
 * Finds and loads the running release's default patch, the tables of an unedited executable. The
 * file's path is the patch directory joined with the default patch name that GameVersionByCode
 * gives for the current version code. Loading first tests that the file exists, so that a missing
 * file is reported with the first line of the explanation built here rather than the load's own
 * refusal. Only then does it copy the run's tables into `defaults` and load the patch over that
 * copy.
 */
#include "patch/default_tables.h"

#include <filesystem>
#include <system_error>

#include "patch/patch_file.h"
#include "platform/dos/dos.h"
#include "settings/editor_settings.h"
#include "settings/file_names.h"
#include "tables/game_version.h"
#include "tables/version_profile.h"

std::string DefaultPatchPath() {
    return JoinPath(Settings().patchdir, GameVersionByCode(CurrentVersionCode()).defaultPatch);
}

std::vector<std::string> DefaultPatchMissingLines() {
    const GameVersion& version = GameVersionByCode(CurrentVersionCode());
    return {"Default patch " + DefaultPatchPath() + " not found!",
            std::string("It holds the tables of an unedited ") + version.settingsName +
                " executable: make it",
            std::string("from one with \"quandrel -save ") + version.defaultPatch +
                "\" (or s in the editor)."};
}

Outcome LoadDefaultTables(GameTables& defaults) {
    std::error_code error;
    // DosFindPath gives the case-matched path. With the error_code form of exists, a filesystem
    // error does not throw; exists returns false, so the file counts as missing.
    if (!std::filesystem::exists(DosFindPath(DefaultPatchPath()), error)) {
        return {OutcomeKind::Failed, DefaultPatchMissingLines().front()};
    }
    defaults = Tables();
    // As a Batch load, a patch of another executable still shows the different-executable notice
    // for release bytes 20 and 16, but not for 17.
    return LoadPatchInto(defaults, GameVersionByCode(CurrentVersionCode()).defaultPatch,
                         PatchCaller::Batch);
}
