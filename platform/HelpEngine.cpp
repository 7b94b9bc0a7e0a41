#include "platform/HelpEngine.h"

#include "platform/Application.h"
#include "platform/Exceptions.h"

#include <QFile>
#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>

namespace {
THelpEngine *Installed = nullptr;
THelpEngine &DefaultEngine()
{
    static THelpEngine engine;
    return engine;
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
        const int context = w->property("HelpContext").toInt();
        if (context != 0)
            return context;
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
    return QStringLiteral(":/help/%1.html").arg(QFileInfo(helpFile).completeBaseName());
}

void THelpEngine::ShowTopic(const QString &helpFile, int topic)
{
    const QString document = DocumentOf(helpFile);
    if (!QFile::exists(document))
        throw EFOpenError(QStringLiteral("Не найден файл справки %1").arg(helpFile));
    if (!FWindow) {
        FWindow = new QTextBrowser;
        FWindow->setAttribute(Qt::WA_DeleteOnClose);
        // The help window never keeps the program running on its own.
        FWindow->setAttribute(Qt::WA_QuitOnClose, false);
        FWindow->resize(520, 420);
    }
    QUrl url(QStringLiteral("qrc") + document);
    url.setFragment(QStringLiteral("topic%1").arg(topic));
    FWindow->setSource(url);
    FWindow->setWindowTitle(FWindow->documentTitle());
    FWindow->show();
    FWindow->raise();
    FWindow->activateWindow();
}
