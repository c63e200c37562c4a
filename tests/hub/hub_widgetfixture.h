#pragma once
// The hub screens' tests: the shared set-up (hub_fixture.h), with the navigation cleared for each
// fresh company, and a window to show a screen in.
#include "hub_fixture.h"
#include <QSize>
#include <QWidget>
#include <memory>

namespace HubFixture {
// A shown window of that size with the screen filling it, its first refresh run.
std::unique_ptr<QWidget> host(QWidget* screen, QSize size);
}  // namespace HubFixture
