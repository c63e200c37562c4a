#pragma once
// The user's settings ("qr.company", "kova.ui.zoom", ...), kept by QSettings under XDG_CONFIG_HOME.
#include <QSettings>

namespace AppSettings {
inline constexpr const char* organization = "Tarnwick Software Online";
inline constexpr const char* application = "Quarrow Zuz";
// A settings object on the application's settings file; cheap to make, make one per use.
inline QSettings open() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, organization, application);
}
}
