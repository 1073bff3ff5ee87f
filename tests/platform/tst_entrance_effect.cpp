#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include "app/platform/entrance_effect.h"
#include "tests/support/test_environment.h"

using namespace zoda;

namespace {

// A block of one colour that counts its paints.
class Block : public QWidget {
public:
    Block(QColor colour, QWidget* parent) : QWidget(parent), colour_(colour) {}
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        ++paints;
        QPainter(this).fillRect(rect(), colour_);
    }

private:
    QColor colour_;
};

}  // namespace

class EntranceEffectTest : public QObject {
    Q_OBJECT

private slots:
    // A widget far taller than what shows of it enters drawn where it shows, faded, and what is
    // out of sight is not drawn for it (a long answer in a chat list would be drawn whole on
    // every frame).
    void tallWidgetIsDrawnWhereItShows() {
        QScrollArea area;
        area.resize(300, 200);
        area.setFrameShape(QFrame::NoFrame);
        area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area.viewport()->setAutoFillBackground(true);
        QPalette palette = area.viewport()->palette();
        palette.setColor(QPalette::Window, Qt::black);
        area.viewport()->setPalette(palette);
        auto* tall = new QWidget();
        tall->resize(300, 20000);
        auto* top = new Block(Qt::white, tall);
        top->setGeometry(0, 0, 300, 300);
        auto* far = new Block(Qt::red, tall);
        far->setGeometry(0, 19000, 300, 300);
        area.setWidget(tall);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));

        auto* effect = new EntranceEffect(Entrance::fade(), tall);
        tall->setGraphicsEffect(effect);
        effect->setProgress(0.5);
        far->paints = 0;
        const QImage frame = area.viewport()->grab().toImage();
        QCOMPARE(far->paints, 0);
        const QColor mid = frame.pixelColor(150, 100);
        // Half of white over black.
        QVERIFY2(qAbs(mid.red() - 128) < 24 && mid.red() == mid.green(), qPrintable(mid.name()));

        // Scrolled to the far end, that is what is drawn.
        area.verticalScrollBar()->setValue(19000);
        const QImage end = area.viewport()->grab().toImage();
        QVERIFY(far->paints > 0);
        const QColor red = end.pixelColor(150, 100);
        QVERIFY2(red.red() > 100 && red.green() < 24, qPrintable(red.name()));
    }
};

ZODA_TEST_MAIN(EntranceEffectTest)
#include "tst_entrance_effect.moc"
