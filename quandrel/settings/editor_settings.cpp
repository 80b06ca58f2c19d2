#include "settings/editor_settings.h"

namespace {

EditorSettings settings;

} // namespace

EditorSettings& Settings() {
    return settings;
}

void ResetSettings() {
    settings = EditorSettings{};
}
