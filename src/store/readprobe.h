#pragma once
// Tests: a probe told the kind of every record the store's reads give out (lists, look-ups by id,
// counts by kind), on the reading's thread, so that a test can see which kinds a reading depends
// on. One for the process; set it only while nothing reads.
#include <QLatin1String>
#include <QString>
#include <functional>

namespace ReadProbe {
void set(std::function<void(const QString& kind)> probe);

namespace detail {
// The probe while one is set: the reads check this alone, inline, and pay nothing more.
inline constinit const std::function<void(const QString&)>* active = nullptr;
}  // namespace detail

// Called by the store's reads; nothing happens while no probe is set.
inline void note(const QString& kind)
{
    if (detail::active) [[unlikely]]
        (*detail::active)(kind);
}
inline void note(QLatin1String kind)
{
    if (detail::active) [[unlikely]]
        (*detail::active)(QString(kind));
}
}  // namespace ReadProbe
