#include "sample.h"

namespace Sample {

std::function<void()> onCreated;

Rec create() {
    return Rec{};
}

QString c(double) {
    return QString();
}

QString d(qint64) {
    return QString();
}


}
