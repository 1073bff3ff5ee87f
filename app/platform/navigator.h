#pragma once

#include <QList>
#include <QMap>
#include <QPointer>
#include <QStackedWidget>
#include <QString>
#include <QStringList>
#include <functional>

namespace zoda {

// A stack of pages over a QStackedWidget, the top one shown. Pages are reached by route name
// through the route table, or pushed directly (a page pushed directly has no name). The home
// page sits at the bottom under the name "/".
//
// An unknown route name is a programming error that must not take the application down: it is
// logged ("[Navigator] Unknown route: " and the name), the stack stays as it was and the call
// gives nullptr. A route factory that throws is reported to the framework error hook, and the
// error page (when one is set) takes the screen's place in the same operation.
//
// The stack never becomes empty by popping: the last page stays.
class Navigator : public QStackedWidget {
    Q_OBJECT
public:
    using RouteFactory = std::function<QWidget*()>;
    using RouteTable = QMap<QString, RouteFactory>;
    // Given the name of a page on the stack ("" for one pushed directly): true keeps it.
    using RoutePredicate = std::function<bool(const QString& routeName)>;

    static inline const QString homeRouteName = QStringLiteral("/");

    explicit Navigator(QWidget* parent = nullptr);
    ~Navigator() override;

    // The navigator that holds page or one of its ancestors; else the root navigator.
    static Navigator* of(const QWidget* page);
    // The application's navigator, the one with the application's routes.
    static Navigator* root();
    static void setRoot(Navigator* navigator);

    // Replacing the table leaves the stack and its pages as they are.
    void setRoutes(RouteTable routes);
    const RouteTable& routes() const { return routes_; }

    // Builds the home page when the stack is empty; otherwise does nothing, so a rebuild of the
    // frame keeps the pages and their state.
    void setHome(const RouteFactory& home);
    // Builds the page shown in place of a page whose factory threw.
    void setErrorPageBuilder(RouteFactory builder);

    // Each gives the new page, or nullptr when nothing was pushed.
    QWidget* pushNamed(const QString& name);
    // The new page replaces the top page.
    QWidget* pushReplacementNamed(const QString& name);
    // Pushes the new page, then removes the pages below it, from the top down, until one for
    // which keep is true.
    QWidget* pushNamedAndRemoveUntil(const QString& name, const RoutePredicate& keep);
    // Removes every page and pushes the new one.
    QWidget* clearAndPushNamed(const QString& name);

    // The navigator takes page (it becomes a child of the navigator).
    void push(QWidget* page);
    void pushReplacement(QWidget* page);

    // Removes the top page; false (and nothing removed) when it is the only one.
    bool pop();
    bool canPop() const { return entries_.size() > 1; }
    // Pops until the top page's name satisfies keep (or only one page is left).
    void popUntil(const RoutePredicate& keep);

    // A page that refuses to be popped by a back request gives the handler that answers it.
    void setBackHandler(QWidget* page, std::function<void()> handler);
    // A back request: the top page's back handler when it has one, else pop().
    void maybePop();

    int stackDepth() const { return int(entries_.size()); }
    // The names of the pages from the bottom up ("" for a page pushed directly).
    QStringList routeNames() const;
    // The name of the top page, or "" when the stack is empty.
    QString currentRouteName() const;
    QList<QWidget*> pages() const;

signals:
    // After every change of the stack.
    void stackChanged();

private:
    struct Entry {
        QString name;
        QPointer<QWidget> page;
        std::function<void()> backHandler;
    };

    enum class Mode { push, replace, removeUntil };

    QWidget* build(const QString& name, bool* ok);
    QWidget* place(QWidget* page, const QString& name, Mode mode, const RoutePredicate& keep);
    void removeEntry(qsizetype index);
    void onPageDestroyed(QObject* page);

    RouteTable routes_;
    RouteFactory errorPage_;
    QList<Entry> entries_;
};

}  // namespace zoda
