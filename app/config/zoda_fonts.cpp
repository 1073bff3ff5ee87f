/*
 * Manages the interface's text font through one shared object. It registers a fallback family from
 * fixed system paths and asks a DownloadableFonts helper for the text family's weights: from its
 * cache in loadLocal() and from the font service in load(). The helper's fontsRegistered signal
 * becomes changed() only for the text family. The loading_ flag and the loadFinished signal make
 * concurrent load() calls share one fetch.
 */
#include "zoda_fonts.h"

#include <qcoro/qcorosignal.h>

#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QPointer>

#include "app/platform/downloadable_fonts.h"
#include "app/platform/paths.h"
#include "settings/build_settings.h"

namespace zoda {

namespace {

// The fallback is an OFL font from the distribution (package fonts-manrope), in the same five
// weights as the text family; it is registered from where the package puts it.
const QString kFallbackFolder = QStringLiteral("/usr/share/fonts/truetype/manrope");

QStringList fallbackFiles() {
    return {QStringLiteral("Manrope-Light.ttf"), QStringLiteral("Manrope-Regular.ttf"),
            QStringLiteral("Manrope-Medium.ttf"), QStringLiteral("Manrope-SemiBold.ttf"),
            QStringLiteral("Manrope-Bold.ttf")};
}

}  // namespace

ZODAFonts::ZODAFonts(QObject* parent)
    : QObject(parent),
      fonts_(new DownloadableFonts(QUrl(settings::value("ZODA_FONT_SERVICE_URL")), cacheDirectory(),
                                   this)) {
    connect(fonts_, &DownloadableFonts::fontsRegistered, this, [this](const QString& family) {
        if (family == textFamily()) emit changed();
    });
}

ZODAFonts::~ZODAFonts() = default;

ZODAFonts* ZODAFonts::instance() {
    // Because this is a QPointer, a call made after the application object has deleted the
    // previous object builds a new one.
    static QPointer<ZODAFonts> theOne;
    if (!theOne) theOne = new ZODAFonts(QCoreApplication::instance());
    return theOne;
}

QString ZODAFonts::textFamily() {
    return QStringLiteral("Space Grotesk");
}

QList<int> ZODAFonts::textWeights() {
    return {300, 400, 500, 600, 700};
}

QString ZODAFonts::fallbackFamily() {
    return QStringLiteral("Manrope");
}

QStringList ZODAFonts::families() {
    return {textFamily(), fallbackFamily()};
}

QString ZODAFonts::cacheDirectory() {
    return paths::applicationSupportDirectory() + QStringLiteral("/fonts");
}

void ZODAFonts::registerFallback() {
    // The fallback is tried once per object, so a failed first attempt leaves fallbackAvailable()
    // false from then on.
    if (fallbackTried_) return;
    fallbackTried_ = true;
    for (const QString& name : fallbackFiles()) {
        const QString path = kFallbackFolder + u'/' + name;
        if (!QFile::exists(path)) continue;
        // The flag becomes true if any one weight registers; absent files are skipped.
        if (QFontDatabase::addApplicationFont(path) >= 0) fallbackRegistered_ = true;
    }
}

QList<int> ZODAFonts::loadLocal() {
    registerFallback();
    return fonts_->loadCached(textFamily(), textWeights());
}

QCoro::Task<QList<int>> ZODAFonts::load() {
    // A later caller resumes on the running call's loadFinished signal and reports whatever is
    // registered at that point.
    if (loading_) {
        co_await qCoro(this, &ZODAFonts::loadFinished);
        const QList<int> weights = availableWeights();
        co_return weights;
    }
    loading_ = true;
    registerFallback();
    QList<int> weights;
    // Any exception leaves weights empty; loading_ is still reset and loadFinished is still
    // emitted, so waiting callers resume.
    try {
        const QString family = textFamily();
        const QList<int> wanted = textWeights();
        weights = co_await fonts_->load(family, wanted);
    } catch (...) {
        // Nothing in a font fetch is worth stopping the caller for.
    }
    loading_ = false;
    emit loadFinished();
    co_return weights;
}

QList<int> ZODAFonts::availableWeights() const {
    return fonts_->registeredWeights(textFamily());
}

}  // namespace zoda
