#include "preview/picture_preview.h"

int ShowFramePicture(int frameNumber) {
    (void)frameNumber;
    return -1; // no preview yet: nothing shown
}
