// The peer of bench/idle_load.sh: the least a Qt widget analog clock needs
// (after Qt's analogclock example), with a second hand, redrawn once a second.
#include <QApplication>
#include <QPainter>
#include <QTime>
#include <QTimer>
#include <QWidget>

class MinimalClock : public QWidget {
public:
    MinimalClock()
    {
        auto *timer = new QTimer(this);
        // qOverload<> picks update() with no arguments among its overloads; the whole widget is
        // repainted every second.
        connect(timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
        timer->start(1000);
        setWindowTitle(QStringLiteral("minimal Qt clock"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QTime t = QTime::currentTime();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(width() / 2, height() / 2);
        // Maps a 200-unit square onto the smaller side; at 120×120 one unit is 0.6 pixels, and the
        // radius-96 face fits.
        p.scale(qMin(width(), height()) / 200.0, qMin(width(), height()) / 200.0);
        p.drawEllipse(QPoint(0, 0), 96, 96);
        // turns is a fraction of a full circle: at 3:30 the hour hand gets (3 + 0.5) / 12 ≈ 0.29
        // turns, 105 degrees.
        const struct { double turns; int length, width; } hands[] = {
            {(t.hour() % 12 + t.minute() / 60.0) / 12, 50, 7},
            {(t.minute() + t.second() / 60.0) / 60, 75, 4},
            {t.second() / 60.0, 88, 1}};
        for (const auto &h : hands) {
            p.save();
            p.rotate(360.0 * h.turns);
            p.setPen(QPen(Qt::black, h.width, Qt::SolidLine, Qt::RoundCap));
            // Unrotated, the hand points up to 12, with a stub of 8 units past the centre.
            p.drawLine(0, 8, 0, -h.length);
            p.restore();
        }
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    MinimalClock clock;
    clock.resize(120, 120);
    clock.show();
    return app.exec();
}
