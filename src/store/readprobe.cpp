#include "readprobe.h"

namespace {
std::function<void(const QString&)>& probe()
{
    static std::function<void(const QString&)> p;
    return p;
}
}  // namespace

void ReadProbe::set(std::function<void(const QString& kind)> p) { probe() = std::move(p); }

void ReadProbe::note(const QString& kind)
{
    if (const auto& p = probe()) [[unlikely]]
        p(kind);
}
