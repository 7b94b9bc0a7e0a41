// Shows the main window and the About box and saves pictures of them, and a
// sheet of every toolbar picture, into the folder given as the argument.
// Run under a real X server (scripts/screenshots.sh) to see what users see.

#include "board/Board.h"
#include "editor/UAbout.h"
#include "editor/UEdit.h"
#include "platform/Application.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QScreen>
#include <QSvgRenderer>
#include <QTest>
#include <cstdio>

namespace {

QPixmap Grab(QWidget *window)
{
    window->show();
    window->raise();
    window->activateWindow();
    if (!QTest::qWaitForWindowExposed(window, 5000))
        std::fprintf(stderr, "window %s was not exposed\n", qPrintable(window->objectName()));
    QTest::qWait(300);
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return window->screen()->grabWindow(window->winId());
    return window->grab();
}

QImage PictureSheet()
{
    const QStringList names = {QStringLiteral("new"),      QStringLiteral("open"),       QStringLiteral("save"),
                               QStringLiteral("show"),     QStringLiteral("port"),       QStringLiteral("red"),
                               QStringLiteral("green"),    QStringLiteral("yellow"),     QStringLiteral("flash"),
                               QStringLiteral("scrollup"), QStringLiteral("scrolldown"), QStringLiteral("pause"),
                               QStringLiteral("stay"),     QStringLiteral("clear")};
    const QStringList kinds = {QString(), QStringLiteral("-disabled"), QStringLiteral("-down")};
    const int scale = 4;
    const int cell = 16 * scale + 8;
    QImage sheet(cell * names.size(), cell * kinds.size() + 32 * scale + 78 * 2 + 24, QImage::Format_RGB32);
    sheet.fill(QColor(0xC0, 0xDC, 0xC0));
    QPainter p(&sheet);
    for (int i = 0; i < names.size(); ++i)
        for (int k = 0; k < kinds.size(); ++k) {
            const QString file = QStringLiteral(":/pictures/%1%2.svg").arg(names[i], kinds[k]);
            if (!QFile::exists(file))
                continue;
            // Rendered at its own 16 pixels and then enlarged, as the button shows it.
            QImage small(16, 16, QImage::Format_ARGB32);
            small.fill(Qt::transparent);
            QPainter sp(&small);
            QSvgRenderer(file).render(&sp);
            sp.end();
            p.drawImage(QRect(i * cell + 4, k * cell + 4, 16 * scale, 16 * scale), small);
        }
    const int y = cell * kinds.size() + 8;
    QImage icon(32, 32, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    QPainter ip(&icon);
    QSvgRenderer(QStringLiteral(":/pictures/icon.svg")).render(&ip);
    ip.end();
    p.drawImage(QRect(4, y, 32 * scale, 32 * scale), icon);
    p.drawImage(QPoint(32 * scale + 16, y), icon);
    QSvgRenderer(QStringLiteral(":/pictures/logo.svg")).render(&p, QRectF(32 * scale + 64, y, 78, 78));
    QSvgRenderer(QStringLiteral(":/pictures/logo.svg")).render(&p, QRectF(32 * scale + 160, y, 156, 156));
    return sheet;
}

// The main window with a coloured text running on the board, made as a
// user makes it: typed, coloured and animated with the toolbar.
QPixmap RunningBoard(TEditForm &form)
{
    const auto type = [&form](const QString &text) {
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, form.Edit, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
    };
    form.show();
    form.activateWindow();
    if (!QTest::qWaitForWindowExposed(&form, 5000))
        std::fprintf(stderr, "the main window was not exposed\n");
    form.GreenBtn->Click();
    form.FlashBtn->Click();
    type(QStringLiteral("Привет,"));
    form.YellowBtn->Click();
    form.FlashBtn->Click();
    type(QStringLiteral(" мир! "));
    form.RedBtn->Click();
    form.ScrollUpBtn->Click();
    type(QStringLiteral("LED "));
    form.ShowBtn->Click();
    // The second time the flashing green lights up, when the text has moved
    // on and shows its beginning again at the right.
    for (const bool lit : {true, false, true})
        if (!QTest::qWaitFor([lit] { return LedBoard->Model().Blink() == lit; }, 2000))
            std::fprintf(stderr, "the board's blink clock did not tick\n");
    QTest::qWait(150);
    return Grab(&form);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    Application().SetTitle(QStringLiteral("Бегущая строка"));
    Application().SetHelpFile(QStringLiteral("Lumo.hlp"));

    TEditForm editForm;
    TAboutForm aboutForm(&editForm);
    bool ok = Grab(&editForm).save(out.filePath(QStringLiteral("main-window.png")));
    ok = Grab(&aboutForm).save(out.filePath(QStringLiteral("about.png"))) && ok;
    aboutForm.hide();
    ok = PictureSheet().save(out.filePath(QStringLiteral("pictures.png"))) && ok;
    ok = RunningBoard(editForm).save(out.filePath(QStringLiteral("running-board.png"))) && ok;
    std::printf("%s\n", ok ? "saved" : "could not save");
    return ok ? 0 : 1;
}
