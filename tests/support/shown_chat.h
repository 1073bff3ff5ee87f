#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include "app/platform/navigator.h"
#include "app/platform/overlay_host.h"
#include "app/platform/overlay_route.h"
#include "app/screens/ai_agent_screen.h"
#include "app/services/ai_model_type.h"
#include "tests/support/root_navigator.h"
#include "tests/support/wait.h"

namespace zoda::test {

// The screen on the root navigator of a shown window, over the test's own main store.
struct ShownChat {
    QWidget root;
    Navigator* navigator = nullptr;
    QPointer<AiAgentScreen> screen;

    explicit ShownChat(DatabaseService* database) {
        navigator = mountRootNavigator(root);
        Navigator::RouteTable routes;
        for (const char* name : {"/auth", "/browser"}) {
            routes.insert(QString::fromLatin1(name), [name] {
                auto* stand = new QLabel(QString::fromLatin1(name));
                stand->setObjectName(QString::fromLatin1(name));
                return stand;
            });
        }
        navigator->setRoutes(routes);
        navigator->push(new QLabel(u"below"_qs));
        screen = new AiAgentScreen(nullptr, database);
        navigator->push(screen);
        root.resize(800, 700);
        root.show();
    }
    ~ShownChat() { Navigator::setRoot(nullptr); }

    bool waitLoaded() {
        return test::waitUntil([this] { return screen && !screen->isLoadingHistory(); });
    }
    void choose(AiModelType model) {
        QComboBox* selector = screen->modelSelector();
        selector->setCurrentIndex(selector->findData(int(model)));
    }
    // Types into the field and presses Enter, as the user does.
    void type(const QString& text) {
        QLineEdit* field = screen->inputField();
        field->setFocus();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }
    bool send(const QString& text) {
        QSignalSpy finished(screen.data(), &AiAgentScreen::sendFinished);
        type(text);
        return finished.count() > 0 || finished.wait(15000);
    }
    // Lays out the chat page as a shown one would be (a guest's chat page stays hidden).
    void layOutChat() {
        QWidget* page = screen->findChild<QWidget*>(u"aiChat"_qs);
        page->resize(screen->size());
        page->grab();
    }
    OverlayRoute* topRoute() {
        OverlayHost* host = OverlayHost::of(&root);
        return host ? host->topRoute() : nullptr;
    }
};

}  // namespace zoda::test
