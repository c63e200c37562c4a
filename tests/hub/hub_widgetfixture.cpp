#include "hub_widgetfixture.h"
#include "shell/nav.h"
#include <QVBoxLayout>

namespace {
// Each fresh company starts with no project filter and nothing selected.
void clearNavigation()
{
    Nav& nav = Nav::shared();
    nav.setProjectID(QString());
    for (const QString& m : nav.selected().keys())
        nav.setSelected(m, QString());
}

const bool installed = [] {
    HubFixture::afterFreshCompany = &clearNavigation;
    return true;
}();
}  // namespace

namespace HubFixture {

std::unique_ptr<QWidget> host(QWidget* screen, QSize size)
{
    auto window = std::make_unique<QWidget>();
    window->resize(size);
    auto* lay = new QVBoxLayout(window.get());
    lay->addWidget(screen);
    window->show();
    settle();
    return window;
}

}  // namespace HubFixture
