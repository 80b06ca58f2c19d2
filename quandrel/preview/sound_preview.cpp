#include "preview/sound_preview.h"

#include "preview/sound_play.h"
#include "screen/item_names.h"
#include "screen/prompts.h"
#include "settings/editor_settings.h"

#include <string>

int PlayFrameSound(int soundNumber) {
    EditorSettings& settings = Settings();
    // Detection fills in what "BLASTER" or the defaults give, as the
    // settings screen then shows.
    SbSettings sound{settings.sbAddress, settings.sbIrq, settings.sbDma};
    std::string message;
    const int result = PlaySoundNamed(SoundName(soundNumber), settings.doomwad, sound, message);
    settings.sbAddress = sound.sbAddress;
    settings.sbIrq = sound.sbIrq;
    settings.sbDma = sound.sbDma;
    if (!message.empty()) {
        ShowMessage(message, StatusError);
    }
    return result;
}
