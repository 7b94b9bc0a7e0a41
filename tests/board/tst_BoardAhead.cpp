#include "board/Board.h"
#include "board/BoardSimulator.h"
#include "tests/board/BoardBytes.h"
#include "platform/RxTimer.h"

#include <QTest>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Every mode and colour, a pause and a long run of lit cells.
const QByteArray EveryEffect = QByteArray("\x10\x01HELLO \x10\x06 flash \x10\x0B up \x10\x0F down \x10\x03")
                               + QByteArray(20, char(0xB1)) + "\x11\x01";
const QByteArray HelloWorld = Bytes({16, 1, 'H', 'E', 'L', 'L', 'O', 17, 5, 'W', 'O', 'R', 'L', 'D'});

// A board on a simulated clock, with room for the pictures ahead: each row
// padded past the picture's, so that a stride taken for a row's length shows.
struct TAheadRig {
    explicit TAheadRig(int columns, int ratio = 1, int dotSize = 3)
        : sim(std::make_unique<TBoardSimulator>(std::uint16_t(columns), 8, dotSize, ratio))
    {
    }
    const QImage &Image() const { return sim->Frame(); }
    TBoardModel &Model() { return sim->Model(); }
    int Height() const { return Image().height(); }
    qsizetype Stride() const { return qsizetype(Image().width()) * 4 + 12; }
    // Room for Count pictures and one more row, all filled with a byte no
    // picture has in its padding.
    void MakeRoom(int Count) { bits.assign(std::size_t(Stride()) * (Height() * Count + 1), 0xA5); }
    // The model copied and the copy stepped, drawn from the picture as it stands.
    int Ahead(int Max) { return sim->Picture().RenderAhead(sim->Model(), bits.data(), Stride(), Max); }
    // Picture k of the room, as an image like the board's.
    QImage Picture(int k) const
    {
        QImage image(Image().width(), Height(), QImage::Format_RGB32);
        const uchar *from = bits.data() + qsizetype(k) * Height() * Stride();
        for (int line = 0; line < Height(); ++line)
            std::memcpy(image.scanLine(line), from + qsizetype(line) * Stride(), std::size_t(image.width()) * 4);
        image.setDevicePixelRatio(Image().devicePixelRatio());
        return image;
    }

    std::unique_ptr<TBoardSimulator> sim;
    std::vector<uchar> bits;
};

} // namespace

class TestBoardAhead : public QObject
{
    Q_OBJECT

private slots:
    void picturesAheadAreTheStepsPictures_data();
    void picturesAheadAreTheStepsPictures();
    void nothingAhead_data();
    void nothingAhead();
    void maxIsRespected();
};

void TestBoardAhead::picturesAheadAreTheStepsPictures_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("ratio");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<int>("start"); // steps run before the pictures ahead
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("least"); // pictures the steps must show at least
    QTest::addColumn<bool>("withinCell"); // the start must leave the text inside a cell, not at its edge

    // Blink ticks come at every 20th step: 20 steps ahead from step 0, 20,
    // 40... run until the tick.
    QTest::newRow("steady text") << 30 << 1 << Bytes({16, 2, 'S', 'T', 'E', 'A', 'D', 'Y', ' '}) << false << 0
                                 << 20 << 19 << false;
    QTest::newRow("inside a character") << 30 << 1 << Bytes({16, 1, 'A', 'B', 'C', 'D', 'E', 'F', 'G'}) << false
                                        << 23 << 20 << 16 << true;
    const QByteArray flash = Bytes({16, 1, 'S', 'T', ' ', 16, 6, 'F', 'L', 'A', 'S', 'H', ' '});
    QTest::newRow("flash, dark phase") << 30 << 1 << flash << false << 3 << 20 << 9 << false;
    QTest::newRow("flash, lit phase") << 30 << 1 << flash << false << 21 << 20 << 18 << false;
    QTest::newRow("scroll up after a blink tick") << 30 << 1 << Bytes({16, 11, 'U', 'P', ' ', 'U', 'P', ' '})
                                                  << false << 20 << 20 << 19 << false;
    QTest::newRow("scroll down after a blink tick") << 30 << 1 << Bytes({16, 15, 'D', 'O', 'W', 'N', ' '})
                                                    << false << 20 << 20 << 19 << false;
    QTest::newRow("pause reaching the left edge") << 30 << 1 << HelloWorld << false << 41 << 20 << 2 << false;
    QTest::newRow("standing in a pause") << 30 << 1 << HelloWorld << false << 50 << 9 << 0 << false;
    QTest::newRow("stopped, rows moving") << 30 << 1 << Bytes({16, 11, 'U', 'P', ' ', 'U', 'P', ' '}) << true << 20
                                          << 20 << 7 << false;
    QTest::newRow("stopped, scroll down") << 30 << 1 << Bytes({16, 15, 'D', 'O', 'W', 'N', ' '}) << true << 40
                                          << 20 << 7 << false;
    QTest::newRow("text shorter than the board") << 30 << 1 << Bytes({16, 3, 'A', 'B'}) << false << 5 << 20 << 14 << false;
    QTest::newRow("odd column count") << 25 << 1 << EveryEffect << false << 20 << 20 << 19 << false;
    QTest::newRow("pixel ratio 2") << 30 << 2 << EveryEffect << false << 60 << 20 << 19 << false;
    QTest::newRow("every effect, 96 columns") << 96 << 1 << EveryEffect << false << 80 << 20 << 19 << false;
    QTest::newRow("fewer than the steps") << 30 << 1 << EveryEffect << false << 21 << 5 << 5 << false;
}

// The pictures ahead are the pictures that the steps render, until the next
// blink or pause tick: one for each change, none for the picture shown.
void TestBoardAhead::picturesAheadAreTheStepsPictures()
{
    QFETCH(int, columns);
    QFETCH(int, ratio);
    QFETCH(QByteArray, text);
    QFETCH(bool, stopped);
    QFETCH(int, start);
    QFETCH(int, max);
    QFETCH(int, least);
    QFETCH(bool, withinCell);

    TAheadRig rig(columns, ratio);
    rig.sim->ShowText(text);
    rig.Model().FStopped = stopped;
    for (int i = 0; i < start; ++i)
        QVERIFY(rig.sim->Step());
    if (withinCell)
        QVERIFY(rig.Model().ColPhase() != 1);

    rig.MakeRoom(max);
    const std::vector<uchar> room = rig.bits;
    const int ahead = rig.Ahead(max);
    QVERIFY(ahead <= max);

    // The real pictures, one for each change, of the steps before a tick.
    QList<QImage> real;
    QImage last = rig.Image();
    int steps = 0;
    for (; steps < max; ++steps) {
        const bool blink = rig.Model().Blink();
        const bool paused = rig.Model().Paused();
        QVERIFY(rig.sim->Step());
        if (rig.Model().Blink() != blink || (paused && !rig.Model().Paused()))
            break; // a tick ran before this step's picture
        if (rig.sim->Frame() != last) {
            last = rig.sim->Frame();
            real.append(last);
        }
    }
    QVERIFY2(real.size() >= least, QByteArray::number(real.size()).constData());
    QVERIFY2(ahead >= real.size(), QByteArray("ahead ") + QByteArray::number(ahead) + " real "
                                       + QByteArray::number(real.size()));
    // Without a tick in the way, the steps were all that was predicted.
    if (steps == max)
        QCOMPARE(ahead, real.size());
    for (int k = 0; k < real.size(); ++k) {
        const QImage predicted = rig.Picture(k);
        if (predicted != real[k])
            QFAIL(qPrintable(QStringLiteral("picture %1 of %2 differs").arg(k).arg(real.size())));
    }
    // The padding and the rooms past the pictures written stay as they were.
    const qsizetype lineBytes = qsizetype(rig.Image().width()) * 4;
    for (std::size_t i = 0; i < rig.bits.size(); ++i) {
        const qsizetype line = qsizetype(i) / rig.Stride();
        const bool inPicture = line < qsizetype(ahead) * rig.Height() && qsizetype(i) % rig.Stride() < lineBytes;
        if (!inPicture && rig.bits[i] != room[i])
            QFAIL(qPrintable(QStringLiteral("byte %1 written outside the pictures").arg(i)));
    }
}

void TestBoardAhead::nothingAhead_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<bool>("reset");
    QTest::addColumn<int>("dotSize");

    QTest::newRow("no text") << QByteArray() << false << false << 3;
    QTest::newRow("reset") << Bytes({16, 1, 'A', 'B'}) << false << true << 3;
    QTest::newRow("stopped steady text") << Bytes({16, 1, 'A', 'B'}) << true << false << 3;
    QTest::newRow("no picture") << Bytes({16, 1, 'A', 'B'}) << false << false << 0;
}

void TestBoardAhead::nothingAhead()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, stopped);
    QFETCH(bool, reset);
    QFETCH(int, dotSize);

    TAheadRig rig(30, 1, dotSize);
    if (!text.isEmpty())
        rig.sim->ShowText(text);
    for (int i = 0; i < 3; ++i)
        rig.sim->Step();
    rig.Model().FStopped = stopped;
    // A stopped board shows the picture of its last move at the step after.
    rig.sim->Step();
    if (reset)
        rig.sim->Reset();
    rig.MakeRoom(20);
    const std::vector<uchar> room = rig.bits;
    QCOMPARE(rig.Ahead(20), 0);
    QVERIFY(rig.bits == room);
}

void TestBoardAhead::maxIsRespected()
{
    TAheadRig rig(30);
    rig.sim->ShowText(EveryEffect);
    rig.MakeRoom(4);
    const std::vector<uchar> room = rig.bits;
    QCOMPARE(rig.Ahead(3), 3);
    const std::size_t written = std::size_t(rig.Stride()) * rig.Height() * 3;
    QVERIFY(std::equal(rig.bits.begin() + qsizetype(written), rig.bits.end(), room.begin() + qsizetype(written)));
    // The board itself has not moved.
    QCOMPARE(rig.Model().ColPhase(), 1);
    QVERIFY(rig.sim->Step());
    QCOMPARE(rig.sim->Frame(), rig.Picture(0));
}

QTEST_MAIN(TestBoardAhead)
#include "tst_BoardAhead.moc"
