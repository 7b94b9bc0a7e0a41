#pragma once

#include <QPointer>
#include <QString>

class QTextBrowser;
class QWidget;

// Shows topics of help files. A help file "Name.hlp" is the HTML document
// ":/help/Name.html" in the program's resources; topic N is its anchor
// "topicN". Tests install their own engine to see the requests.
class THelpEngine
{
public:
    THelpEngine() = default;
    virtual ~THelpEngine() = default;
    THelpEngine(const THelpEngine &) = delete;
    THelpEngine &operator=(const THelpEngine &) = delete;

    // Shows the topic in the help window; throws Exception when the help
    // file is not there.
    virtual void ShowTopic(const QString &helpFile, int topic);

    // The help context of a widget: its "HelpContext" property, or that of
    // the nearest parent that has one; 0 when none has.
    static int ContextOf(const QWidget *widget);
    // The help file for a widget: the "HelpFile" property of its window, or
    // the application's help file.
    static QString HelpFileOf(const QWidget *widget);
    // What the help key does in a widget: asks for its context's topic.
    static void InvokeHelp(const QWidget *widget);

    // The resource that holds a help file's topics.
    static QString DocumentOf(const QString &helpFile);

    // The installed engine.
    static THelpEngine &Current();
    // Installs an engine (not owned); nullptr puts back the default one.
    static void Install(THelpEngine *engine);

private:
    QPointer<QTextBrowser> FWindow;
};
