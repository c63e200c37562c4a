#pragma once
// Stopping the store's reading of its file (a store reads the whole book when it is made) because
// the application is quitting.
namespace StoreReading {
// A store reading its file stops at the next batch of rows, keeps nothing of it and writes
// nothing; so do stores made from now on, until told false.
void stop(bool stop = true);
}  // namespace StoreReading
