#pragma once
// Tests: a probe told the kind of every record the store's reads give out (lists, look-ups by id,
// counts by kind), on the reading's thread, so that a test can see which kinds a reading depends
// on. One for the process; set it only while nothing reads.
#include <QString>
#include <functional>

namespace ReadProbe {
void set(std::function<void(const QString& kind)> probe);
// Called by the store's reads; nothing happens while no probe is set.
void note(const QString& kind);
}  // namespace ReadProbe
