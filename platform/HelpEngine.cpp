/*
 * Turns a widget into a help request and shows the answer in one reusable browser window.
 * InvokeHelp looks up a topic number and a file name and passes them to the current engine's
 * virtual ShowTopic, so an installed engine receives the request in place of the default one.
 * ShowTopic maps the file to a resource, builds the window when there is none and loads the page
 * at the topic's anchor. The window deletes itself when closed; FWindow then reads null, and the
 * next request builds a new one.
 */
#include "platform/HelpEngine.h"

#include "platform/Application.h"
#include "text/Exceptions.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QScreen>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QWindow>

namespace {
THelpEngine *Installed = nullptr;
THelpEngine &DefaultEngine()
{
    static THelpEngine engine;
    return engine;
}

// A new help window stands over the middle of the window the user asked from,
// inside that window's screen.
void CentreOver(QWidget *help, const QWidget *owner)
{
    QRect area;
    if (owner) {
        area = owner->frameGeometry();
    } else if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        area = screen->availableGeometry();
    }
    // With neither an owner nor a screen there is nothing to centre on, and the window keeps its
    // position.
    if (area.isEmpty())
        return;
    QRect r(QPoint(0, 0), help->size());
    r.moveCenter(area.center());
    const QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect available = screen->availableGeometry();
        // Right and bottom are limited first, left and top last: a help window larger than the
        // screen keeps its top left corner in view and runs off the far side.
        r.moveRight(qMin(r.right(), available.right()));
        r.moveBottom(qMin(r.bottom(), available.bottom()));
        r.moveLeft(qMax(r.left(), available.left()));
        r.moveTop(qMax(r.top(), available.top()));
    }
    help->move(r.topLeft());
}

} // namespace

THelpEngine &THelpEngine::Current()
{
    return Installed ? *Installed : DefaultEngine();
}

void THelpEngine::Install(THelpEngine *engine)
{
    Installed = engine;
}

int THelpEngine::ContextOf(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        // A missing property converts to 0, so 0 always means "look further up".
        const int context = w->property("HelpContext").toInt();
        if (context != 0)
            return context;
        // The climb ends at the widget's own window: a dialog does not take the context of the
        // window it belongs to.
        if (w->isWindow())
            break;
    }
    return 0;
}

QString THelpEngine::HelpFileOf(const QWidget *widget)
{
    if (widget) {
        const QString file = widget->window()->property("HelpFile").toString();
        if (!file.isEmpty())
            return file;
    }
    return Application().HelpFile();
}

void THelpEngine::InvokeHelp(const QWidget *widget)
{
    const int context = ContextOf(widget);
    const QString file = HelpFileOf(widget);
    if (context != 0 && !file.isEmpty())
        Current().ShowTopic(file, context);
}

QString THelpEngine::DocumentOf(const QString &helpFile)
{
    // Folder and last suffix are dropped: "docs/Lumo.hlp" gives ":/help/Lumo.html".
    return QStringLiteral(":/help/%1.html").arg(QFileInfo(helpFile).completeBaseName());
}

void THelpEngine::ShowTopic(const QString &helpFile, int topic)
{
    const QString document = DocumentOf(helpFile);
    // Checked before the window is touched, so a failed request leaves an open help window as it
    // was.
    if (!QFile::exists(document))
        throw EFOpenError(QStringLiteral("Не найден файл справки %1").arg(helpFile));
    if (!FWindow) {
        FWindow = new QTextBrowser;
        FWindow->setAttribute(Qt::WA_DeleteOnClose);
        // The help window never keeps the program running on its own.
        FWindow->setAttribute(Qt::WA_QuitOnClose, false);
        FWindow->resize(520, 420);
        auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), FWindow);
        escape->setContext(Qt::WindowShortcut);
        QObject::connect(escape, &QShortcut::activated, FWindow, &QWidget::close);
    }
    // Only a window that is not showing is placed; a visible one stays where the user has put it.
    if (!FWindow->isVisible()) {
        QWidget *owner = QApplication::activeWindow();
        if (owner == FWindow)
            owner = nullptr;
        CentreOver(FWindow, owner);
        // A transient child of the window it was asked from: a Wayland
        // compositor, which ignores a window's own placement, then shows it
        // over that window.
        FWindow->winId();
        // windowHandle() has something to return only because winId() has just made the native
        // window.
        FWindow->windowHandle()->setTransientParent(owner ? owner->window()->windowHandle() : nullptr);
    }
    // Topic 12 of ":/help/Lumo.html" becomes "qrc:/help/Lumo.html#topic12".
    QUrl url(QStringLiteral("qrc") + document);
    url.setFragment(QStringLiteral("topic%1").arg(topic));
    FWindow->setSource(url);
    FWindow->setWindowTitle(FWindow->documentTitle());
    FWindow->show();
    FWindow->raise();
    FWindow->activateWindow();
}
