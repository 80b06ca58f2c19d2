#include "patch/merge_patch.h"

// Placeholder until the merge is written: nothing is asked or merged.
int MergePatch() {
    return -1;
}
