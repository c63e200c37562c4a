/*
 * Stores the process's one read probe and points note's check at it.
 */
#include "readprobe.h"

void ReadProbe::set(std::function<void(const QString& kind)> p)
{
    static std::function<void(const QString&)> probe;
    probe = std::move(p);
    detail::active = probe ? &probe : nullptr;
}
