/*
 * Shows the user's speed-dial sites as a grid of tiles on the dashboard screen. The constructor
 * reads the browser provider from the app scope, builds the app bar and a list body whose scroll
 * content hosts the grid, then starts the load without waiting for it. The load asks the database
 * for the current user's speed-dial rows, then either fills the grid or shows the empty view, and
 * emits speedDialLoaded. Each tile shows the site's icon or initial, its title and its visit
 * count, turns amber on hover, and on a tap sends the browser to the site and leaves the screen.
 */
#include "dashboard_screen.h"

#include <QAbstractAnimation>
#include <QLabel>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "app/config/theme_helpers.h"
#include "app/config/zoda_theme.h"
#include "app/models/url_domain.h"
#include "app/platform/app_scope.h"
#include "app/platform/async.h"
#include "app/platform/entrance_effect.h"
#include "app/platform/navigator.h"
#include "app/platform/network_image.h"
#include "app/providers/browser_provider.h"
#include "app/services/database_service.h"
#include "app/widgets/aspect_grid_layout.h"
#include "app/widgets/elided_label.h"
#include "app/widgets/empty_state_view.h"
#include "app/widgets/list_screen_body.h"
#include "app/widgets/screen_app_bar.h"
#include "app/widgets/scrolling_list.h"
#include "app/widgets/tap_card.h"

namespace zoda {

namespace {

// The screen's accent: the app bar icon and the hover colour of a tile's border, initial and visit
// count.
constexpr QColor kAmber = argbColor(0xFFFFC107);

// Hovering thickens the border from 1 px to 1.5 px and turns it amber; otherwise it is a faint
// translucent white.
QString tileStyle(bool hovered) {
    return QStringLiteral(
               "#speedDialTile { background: %1; border-radius: 12px; border: %2 solid %3; }")
        .arg(ZODATheme::firstSurface.name(),
             hovered ? QStringLiteral("1.5px") : QStringLiteral("1px"),
             hovered ? kAmber.name(QColor::HexArgb) : QStringLiteral("rgba(255, 255, 255, 20)"));
}

}  // namespace

DashboardScreen::DashboardScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("DashboardScreen"));
    // The provider may be absent; every use of browser_ checks it.
    browser_ = AppScope::read<BrowserProvider>();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new ScreenAppBar(QStringLiteral("grid_view"), kAmber,
                                       QStringLiteral("ZODA Dashboard"), this));

    auto* body =
        new ListScreenBody(QStringLiteral("speed"), QStringLiteral("No Speed Dial Sites Yet"),
                           QStringLiteral("Visit sites to see them here"), 16, 0, this);
    body_ = body;
    empty_ = body->emptyView();
    ScrollingList* scroll = body->list();
    scroll_ = scroll;
    // The grid sits in the scroll list's content, inserted at the top of its column.
    gridHost_ = new QWidget(scroll->content());
    gridHost_->setObjectName(QStringLiteral("speedDialGrid"));
    grid_ = new AspectGridLayout(kColumns, 10, 0.85, gridHost_);
    scroll->column()->insertWidget(0, gridHost_);
    column->addWidget(body_, 1);

    // The load runs after the constructor returns; until it ends, loading_ stays as it was and no
    // tiles exist.
    startWithoutWaiting(_loadSpeedDial());
}

QString DashboardScreen::domain(const QString& url) {
    return domainOf(url);
}

// An empty domain gives "?"; otherwise the domain's first character, upper-cased.
QString DashboardScreen::_buildInitial(const QString& url) {
    const QString d = domain(url);
    return d.isEmpty() ? QStringLiteral("?") : d.left(1).toUpper();
}

QCoro::Task<> DashboardScreen::_loadSpeedDial() {
    // Without a provider the coroutine ends here: loading_ keeps its value and speedDialLoaded is
    // never emitted.
    if (!browser_) co_return;
    const QString userId = browser_->_currentUserId();
    sql::Rows rows = co_await browser_->services().database->getSpeedDial(userId);
    loading_ = false;
    showRows(rows);
    emit speedDialLoaded();
}

void DashboardScreen::showRows(const sql::Rows& rows) {
    // No rows switches the stacked body to the empty view and builds no tiles.
    if (rows.isEmpty()) {
        body_->setCurrentWidget(empty_);
        return;
    }
    // Each tile's position is passed on so its entrance starts a little later than the one before.
    for (int i = 0; i < rows.size(); ++i) {
        TapCard* tile = buildTile(rows[i], i);
        grid_->addWidget(tile);
        tiles_.append(tile);
    }
    body_->setCurrentWidget(scroll_);
}

TapCard* DashboardScreen::buildTile(const sql::Row& row, int index) {
    const QString title = row.value(QStringLiteral("title")).toString();
    const QString url = row.value(QStringLiteral("url")).toString();
    const QString iconUrl = row.value(QStringLiteral("icon_url")).toString();
    // A missing visit_count reads as 0.
    const qint64 visits = row.value(QStringLiteral("visit_count")).toLongLong();

    auto* tile = new TapCard(gridHost_);
    tile->setObjectName(QStringLiteral("speedDialTile"));
    tile->setStyleSheet(tileStyle(false));
    tile->setProperty("url", url);
    auto* column = new QVBoxLayout(tile);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(4);
    column->addStretch(1);

    auto* initial = new QLabel(_buildInitial(url), tile);
    initial->setObjectName(QStringLiteral("initial"));
    initial->setFixedSize(32, 32);
    initial->setAlignment(Qt::AlignCenter);
    QFont bold = initial->font();
    bold.setBold(true);
    bold.setPixelSize(18);
    initial->setFont(bold);
    initial->setStyleSheet(textColorRule(ZODATheme::primaryText));
    column->addWidget(initial, 0, Qt::AlignHCenter);
    // A tile with an icon URL still starts with its initial; an empty URL never starts a fetch.
    if (!iconUrl.isEmpty()) {
        // The image takes the initial's box once it has arrived; the initial stays otherwise.
        const QPointer<QLabel> box(initial);
        // The QPointer and the string are passed as arguments so the coroutine keeps its own
        // copies; if the tile is destroyed before the image arrives, the result is dropped.
        startWithoutWaiting([](QPointer<QLabel> box, QString iconUrl) -> QCoro::Task<> {
            const QImage image = co_await NetworkImage::load(QUrl(iconUrl));
            if (!box || image.isNull()) co_return;
            const QSize side(32, 32);
            // The image is scaled to cover 32×32 and then its top-left corner is cut: a 64×32 icon
            // stays 64×32 after scaling and loses its right half.
            const QImage cropped =
                image.scaled(side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
                    .copy(QRect(QPoint(0, 0), side));
            // The new object name marks that the label now holds the site's icon.
            box->setObjectName(QStringLiteral("icon"));
            box->setPixmap(QPixmap::fromImage(cropped));
        }(box, iconUrl));
    }

    // An empty title falls back to the site's domain.
    auto* label = new ElidedLabel(title.isEmpty() ? domain(url) : title, tile);
    label->setObjectName(QStringLiteral("label"));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(textColorRule(ZODATheme::primaryText));
    column->addWidget(label);

    auto* count = new QLabel(QString::number(visits) + QStringLiteral(" visits"), tile);
    count->setObjectName(QStringLiteral("visits"));
    count->setAlignment(Qt::AlignCenter);
    count->setStyleSheet(textColorRule(ZODATheme::mutedText));
    column->addWidget(count);
    column->addStretch(1);

    // The initial's colour changes only while it still shows text; once the icon has replaced it
    // there is nothing to recolour.
    connect(tile, &TapCard::hoverChanged, tile, [tile, initial, count](bool hovered) {
        tile->setStyleSheet(tileStyle(hovered));
        const QColor accent = hovered ? kAmber : ZODATheme::primaryText;
        if (initial->pixmap().isNull()) initial->setStyleSheet(textColorRule(accent));
        count->setStyleSheet(textColorRule(hovered ? kAmber : ZODATheme::mutedText));
    });
    connect(tile, &TapCard::tapped, this, [this, url] { openSite(url); });
    // The delay is 200 ms plus 30 ms per tile: the sixth tile, at index 5, starts after 350 ms.
    EntranceEffect::animate(tile, Entrance::rise(100), 0, 200 + 30 * index, tile)
        ->start(QAbstractAnimation::DeleteWhenStopped);
    return tile;
}

// The screen is popped whether or not a provider was there to navigate.
void DashboardScreen::openSite(const QString& url) {
    if (browser_) startWithoutWaiting(browser_->navigateTo(url));
    if (Navigator* navigator = Navigator::of(this)) navigator->pop();
}

}  // namespace zoda
