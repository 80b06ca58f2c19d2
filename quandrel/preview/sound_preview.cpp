#include "preview/sound_preview.h"

int PlayFrameSound(int soundNumber) {
    (void)soundNumber;
    return -1; // no playback yet: nothing played
}
