// The image surface in a Wayland compositor, where a buffer holds the
// picture together with the pictures foretold to follow it: what the
// compositor shows (see ScreenPicture.h) must be the picture at every step,
// whether the forecast was right or wrong, and across the surface going and
// coming back and the backing store taking over. Run in weston, mutter and
// kwin, which each show a move within a buffer in their own way.
#include "platform/surface/ImageSurface.h"
#include "tests/platform/ScreenPicture.h"
#include "tests/platform/WaylandGlobals.h"

#include <QGuiApplication>
#include <QPainter>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cstring>

namespace {

constexpr int Width = 240;
constexpr int Height = 32;
constexpr QSize WindowSize(320, 80);

// Picture n of a sequence: no two of the first few hundred alike.
QImage Pattern(int n)
{
    QImage image(Width, Height, QImage::Format_RGB32);
    for (int y = 0; y < Height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < Width; ++x)
            line[x] = qRgb((x * 7 + n * 13) & 255, (y * 29 + n * 61) & 255, n & 255);
    }
    return image;
}

// A window with an area covered by a surface that shows Picture, which the
// test changes in place; Forecast says which pictures the surface is told
// will follow picture Current (the next ones, or wrong ones).
struct TSurfaceWindow
{
    QWidget Window;
    QWidget *Area = new QWidget(&Window);
    QImage Picture = Pattern(0);
    int Current = 0;
    int Offset = 1; // the forecast's first picture is Current + Offset
    int Count = 5;  // pictures foretold at a time
    TImageSurface *Surface = nullptr;

    TSurfaceWindow()
    {
        Window.resize(WindowSize);
        Area->setGeometry(20, 20, Width, Height);
        // As the board does: the surface is laid in once the window is shown.
        Window.show();
        Exposed = QTest::qWaitForWindowExposed(&Window);
        Surface = TImageSurface::Embed(Picture, Area);
        Surface->SetAhead([this](uchar *Bits, qsizetype Stride, int Max) {
            const int count = std::min(Max, Count);
            for (int k = 0; k < count; ++k) {
                const QImage next = Pattern(Current + Offset + k);
                for (int y = 0; y < Height; ++y)
                    std::memcpy(Bits + (qsizetype(k) * Height + y) * Stride, next.constScanLine(y),
                                size_t(Width) * 4);
            }
            return count;
        });
    }
    bool Exposed = false;

    // Makes picture n the one shown, as an animation step does.
    void Step(int n)
    {
        Current = n;
        Picture = Pattern(n);
        Surface->Show();
        QCoreApplication::processEvents();
    }

    // Steps through pictures From to To; the first that the compositor does
    // not show within 5 s, or 0.
    int FirstNotShown(int From, int To);
};

bool OnScreen(const QImage &Picture)
{
    return ShowsPicture(ScreenPicture(), Picture);
}

// Whether the surface may move within a buffer of pictures: not where the
// compositor scales by fractions under a Qt that leaves the window's
// viewport alone (Debian 12's kwin), where every picture must still be
// shown, each in a buffer of its own.
bool MovesExpected()
{
    static const bool expected = QT_VERSION >= QT_VERSION_CHECK(6, 5, 0) || !CompositorScalesByFractions();
    return expected;
}

// The pictures a test expects to see moved to: Count, or none.
int Moves(int Count)
{
    return MovesExpected() ? Count : 0;
}

int TSurfaceWindow::FirstNotShown(int From, int To)
{
    for (int n = From; n <= To; ++n) {
        Step(n);
        if (!QTest::qWaitFor([this] { return OnScreen(Picture); }, 5000))
            return n;
    }
    return 0;
}

} // namespace

class TestImageSurface : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void foretoldPicturesAreShownByMoving_data();
    void foretoldPicturesAreShownByMoving();
    void surfaceGoesAndComesBack();
    void backingStoreTakesOverAndGivesBack();
    void shrunkSurfaceLeavesNothingBehind();
};

void TestImageSurface::init()
{
    if (QGuiApplication::platformName() != QLatin1String("wayland"))
        QSKIP("the buffers of pictures are made in a Wayland compositor");
}

void TestImageSurface::foretoldPicturesAreShownByMoving_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("minMoved");
    QTest::addColumn<int>("maxAttached");
    // Five at a time: a new buffer every sixth picture, moves in between.
    QTest::newRow("right") << 1 << 5 << 10 << 3;
    // Pictures that never come: each picture in a buffer of its own.
    QTest::newRow("wrong") << 100 << 5 << 0 << 13;
    // None foretold.
    QTest::newRow("none") << 1 << 0 << 0 << 13;
}

void TestImageSurface::foretoldPicturesAreShownByMoving()
{
    QFETCH(int, offset);
    QFETCH(int, count);
    QFETCH(int, minMoved);
    QFETCH(int, maxAttached);
    // Each picture in a buffer of its own, or twice where the compositor
    // makes the window draw again.
    if (!MovesExpected()) {
        minMoved = 0;
        maxAttached = 2 * 13;
    }
    TSurfaceWindow w;
    w.Offset = offset;
    w.Count = count;
    QVERIFY(w.Exposed);
    QTRY_VERIFY_WITH_TIMEOUT(OnScreen(w.Picture), 5000);
    const int attachedBefore = w.Surface->BuffersAttached();
    QCOMPARE(w.FirstNotShown(1, 12), 0);
    QVERIFY2(w.Surface->PicturesMoved() >= minMoved, qPrintable(QString::number(w.Surface->PicturesMoved())));
    if (minMoved == 0)
        QCOMPARE(w.Surface->PicturesMoved(), 0);
    const int attached = w.Surface->BuffersAttached() - attachedBefore;
    QVERIFY2(attached <= maxAttached && attached >= 1, qPrintable(QString::number(attached)));
}

// Hiding the surface's window takes its Wayland surface away; the part shown
// must be given up with it (using it afterwards is a protocol error, which
// ends the program).
void TestImageSurface::surfaceGoesAndComesBack()
{
    TSurfaceWindow w;
    w.Count = 20;
    QVERIFY(w.Exposed);
    for (int n = 1; n <= 3; ++n)
        w.Step(n);
    QTRY_VERIFY_WITH_TIMEOUT(OnScreen(w.Picture), 5000);
    QVERIFY(w.Surface->PicturesMoved() >= Moves(2));
    for (int round = 0; round < 2; ++round) {
        w.Surface->Holder()->hide();
        QCoreApplication::processEvents();
        w.Step(10 + round * 10);
        w.Surface->Holder()->show();
        QTRY_VERIFY_WITH_TIMEOUT(OnScreen(w.Picture), 5000);
        const int moved = w.Surface->PicturesMoved();
        QCOMPARE(w.FirstNotShown(11 + round * 10, 14 + round * 10), 0);
        QVERIFY(w.Surface->PicturesMoved() >= moved + Moves(1));
    }
}

// A picture the buffers cannot take goes through Qt's backing store, whose
// buffer is one picture high: the surface must show it whole, not the part
// of a taller buffer that was shown before.
void TestImageSurface::backingStoreTakesOverAndGivesBack()
{
    TSurfaceWindow w;
    w.Count = 20;
    QVERIFY(w.Exposed);
    for (int n = 1; n <= 4; ++n)
        w.Step(n);
    QVERIFY(w.Surface->PicturesMoved() >= Moves(3));
    const int attached = w.Surface->BuffersAttached();
    // Not opaque 32-bit: the backing store draws it.
    w.Picture = Pattern(50).convertToFormat(QImage::Format_ARGB32);
    w.Surface->Show();
    QCoreApplication::processEvents();
    QTRY_VERIFY_WITH_TIMEOUT(OnScreen(w.Picture), 5000);
    QCOMPARE(w.Surface->BuffersAttached(), attached);
    // Back to the buffers, and to moving within them.
    const int moved = w.Surface->PicturesMoved();
    QCOMPARE(w.FirstNotShown(51, 55), 0);
    QVERIFY(w.Surface->BuffersAttached() > attached);
    QVERIFY(w.Surface->PicturesMoved() >= moved + Moves(1));
}

// A narrower picture once the surface has shrunk: nothing of the wider
// picture before it may be left on the screen beside it (under a surface of
// the buffers' own, the window's surface beneath keeps a picture too).
void TestImageSurface::shrunkSurfaceLeavesNothingBehind()
{
    TSurfaceWindow w;
    QVERIFY(w.Exposed);
    // The window's background must be there to see beside the picture: a
    // window that the compositor or Qt made smaller than asked (see
    // scripts/with-compositor.sh) would show the desktop beside its lower rows.
    QTRY_COMPARE_WITH_TIMEOUT(w.Window.size(), WindowSize, 5000);
    for (int n = 1; n <= 3; ++n)
        w.Step(n);
    QTRY_VERIFY_WITH_TIMEOUT(OnScreen(w.Picture), 5000);
    // The forecast renders pictures of the full width: none from here on.
    w.Count = 0;
    // The window shows the new picture when it has taken its new size, as a
    // board's window does when its dots change size.
    w.Picture = Pattern(10).copy(0, 0, Width / 2, Height);
    w.Area->resize(Width / 2, Height);
    // The picture, and beside it the window's own background.
    QImage besideIt(Width / 2 + 16, Height, QImage::Format_RGB32);
    besideIt.fill(w.Window.palette().color(QPalette::Window));
    QPainter(&besideIt).drawImage(0, 0, w.Picture);
    QTRY_VERIFY_WITH_TIMEOUT(OnScreen(besideIt), 5000);
    // And it goes on showing each picture.
    for (int n = 11; n <= 13; ++n) {
        w.Picture = Pattern(n).copy(0, 0, Width / 2, Height);
        w.Surface->Show();
        QTRY_VERIFY_WITH_TIMEOUT(OnScreen(w.Picture), 5000);
    }
}

QTEST_MAIN(TestImageSurface)
#include "tst_ImageSurface.moc"
