/*
 * Keeps a stack of pages over a QStackedWidget. Each entry pairs a page with its route name and
 * optional back handler, and the top entry's page is shown. Every named push goes through build(),
 * which resolves the route and falls back to the error page. It then goes through place(), which
 * adds the page and drops entries below it by mode. Pages leave through removeEntry() or, when
 * deleted elsewhere, through onPageDestroyed(). Both keep entries_ and the shown widget in step
 * and emit stackChanged().
 */
#include "navigator.h"

#include "debug_log.h"
#include "error_hooks.h"

namespace zoda {

namespace {

QPointer<Navigator>& rootSlot() {
    // A QPointer, so a deleted root navigator reads as null instead of dangling.
    static QPointer<Navigator> root;
    return root;
}

}  // namespace

Navigator::Navigator(QWidget* parent) : QStackedWidget(parent) {
    setObjectName(QStringLiteral("Navigator"));
}

Navigator::~Navigator() {
    // The pages die with the base class, after this object's members: they must not call back.
    for (const Entry& e : std::as_const(entries_)) {
        // Cut before the base class deletes the pages. Otherwise their destroyed signals would
        // reach onPageDestroyed() on a half-destroyed navigator.
        if (e.page) disconnect(e.page, nullptr, this, nullptr);
    }
    entries_.clear();
}

Navigator* Navigator::of(const QWidget* page) {
    // The walk starts at the parent, so a page that is itself a Navigator finds the navigator
    // holding it.
    for (const QWidget* w = page ? page->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* navigator = qobject_cast<const Navigator*>(w))
            return const_cast<Navigator*>(navigator);
    }
    return root();
}

Navigator* Navigator::root() {
    return rootSlot();
}

void Navigator::setRoot(Navigator* navigator) {
    rootSlot() = navigator;
}

void Navigator::setRoutes(RouteTable routes) {
    routes_ = std::move(routes);
}

void Navigator::setHome(const RouteFactory& home) {
    if (!entries_.isEmpty() || !home) return;
    QWidget* page = nullptr;
    try {
        page = home();
    } catch (...) {
        reportFrameworkError(std::current_exception());
        if (errorPage_) page = errorPage_();
    }
    if (page) place(page, homeRouteName, Mode::push, {});
}

void Navigator::setErrorPageBuilder(RouteFactory builder) {
    errorPage_ = std::move(builder);
}

// ok stays false for an unknown route, or when a factory throws with no error page set. It also
// stays false when the error page throws or when the factory returns nullptr.
QWidget* Navigator::build(const QString& name, bool* ok) {
    *ok = false;
    const auto route = routes_.constFind(name);
    if (route == routes_.constEnd() || !route.value()) {
        debugPrint(QStringLiteral("[Navigator] Unknown route: ") + name);
        return nullptr;
    }
    QWidget* page = nullptr;
    try {
        page = route.value()();
    } catch (...) {
        reportFrameworkError(std::current_exception());
        if (!errorPage_) return nullptr;
        try {
            page = errorPage_();
        } catch (...) {
            reportFrameworkError(std::current_exception());
            return nullptr;
        }
    }
    *ok = page != nullptr;
    return page;
}

QWidget* Navigator::pushNamed(const QString& name) {
    bool ok = false;
    QWidget* page = build(name, &ok);
    return ok ? place(page, name, Mode::push, {}) : nullptr;
}

QWidget* Navigator::pushReplacementNamed(const QString& name) {
    bool ok = false;
    QWidget* page = build(name, &ok);
    return ok ? place(page, name, Mode::replace, {}) : nullptr;
}

QWidget* Navigator::pushNamedAndRemoveUntil(const QString& name, const RoutePredicate& keep) {
    bool ok = false;
    QWidget* page = build(name, &ok);
    return ok ? place(page, name, Mode::removeUntil, keep) : nullptr;
}

QWidget* Navigator::clearAndPushNamed(const QString& name) {
    return pushNamedAndRemoveUntil(name, [](const QString&) { return false; });
}

void Navigator::push(QWidget* page) {
    if (page) place(page, QString(), Mode::push, {});
}

void Navigator::pushReplacement(QWidget* page) {
    if (page) place(page, QString(), Mode::replace, {});
}

QWidget* Navigator::place(QWidget* page, const QString& name, Mode mode,
                          const RoutePredicate& keep) {
    // The stack size before the new entry, so index below - 1 is the old top.
    const qsizetype below = entries_.size();
    addWidget(page);
    connect(page, &QObject::destroyed, this, &Navigator::onPageDestroyed);
    entries_.append(Entry{name, page, {}});

    if (mode == Mode::replace && below > 0) {
        removeEntry(below - 1);
    } else if (mode == Mode::removeUntil) {
        // Walks down from the old top. With [/, a, b] and keep true only for "/", pushing c
        // removes b and then a, giving [/, c]. An empty keep removes every page below.
        for (qsizetype i = below - 1; i >= 0; --i) {
            if (keep && keep(entries_[i].name)) break;
            removeEntry(i);
        }
    }
    setCurrentWidget(page);
    emit stackChanged();
    return page;
}

void Navigator::removeEntry(qsizetype index) {
    const Entry entry = entries_.takeAt(index);
    if (!entry.page) return;
    // Disconnected first, so the later deletion does not run onPageDestroyed() for an entry
    // already gone.
    disconnect(entry.page, nullptr, this, nullptr);
    removeWidget(entry.page);
    entry.page->hide();
    // Later, not now: the page may be the one whose button asked for the pop.
    entry.page->deleteLater();
}

bool Navigator::pop() {
    // canPop() leaves at least one entry, so constLast() below is valid.
    if (!canPop()) return false;
    removeEntry(entries_.size() - 1);
    setCurrentWidget(entries_.constLast().page);
    emit stackChanged();
    return true;
}

void Navigator::popUntil(const RoutePredicate& keep) {
    bool changed = false;
    while (canPop() && !(keep && keep(entries_.constLast().name))) {
        removeEntry(entries_.size() - 1);
        changed = true;
    }
    // Nothing popped: no widget change and no signal.
    if (!changed) return;
    setCurrentWidget(entries_.constLast().page);
    emit stackChanged();
}

void Navigator::setBackHandler(QWidget* page, std::function<void()> handler) {
    for (Entry& e : entries_) {
        // A page that is not on the stack gets no handler.
        if (e.page == page) e.backHandler = std::move(handler);
    }
}

void Navigator::maybePop() {
    if (entries_.isEmpty()) return;
    // A copy, so the handler lives on while it runs even if it pops its own page.
    if (const auto handler = entries_.constLast().backHandler) {
        handler();
        return;
    }
    pop();
}

QStringList Navigator::routeNames() const {
    QStringList names;
    for (const Entry& e : entries_) names << e.name;
    return names;
}

QString Navigator::currentRouteName() const {
    return entries_.isEmpty() ? QString() : entries_.constLast().name;
}

QList<QWidget*> Navigator::pages() const {
    QList<QWidget*> list;
    for (const Entry& e : entries_) list << e.page.data();
    return list;
}

void Navigator::onPageDestroyed(QObject* page) {
    const qsizetype before = entries_.size();
    // Also drops entries whose page is already null, and emits only when something was removed.
    entries_.removeIf([page](const Entry& e) { return e.page.isNull() || e.page.data() == page; });
    if (entries_.size() == before) return;
    if (!entries_.isEmpty()) setCurrentWidget(entries_.constLast().page);
    emit stackChanged();
}

}  // namespace zoda
