#pragma once
// What the launch tells of the saves a kill interrupted (SaveFile::removeLeftovers()), once the
// main window is open.
#include "store/savefile.h"

namespace QrApp {
// Tells one settled save: a notice, or a warning when the next launch tries again. An export that
// waits for its folder asks instead whether to keep waiting: a folder deleted or renamed for good
// would bring the same notice back at every launch, so the user may stop waiting for it (its
// files are then left as they are).
void tellSettled(const SaveFile::Settled& settled);
}  // namespace QrApp
