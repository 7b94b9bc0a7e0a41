#pragma once

#include "platform/HelpEngine.h"

#include <QList>
#include <QPair>

// Stands in for the help engine while it lives, and records every request.
class TFakeHelp : public THelpEngine
{
public:
    TFakeHelp() { THelpEngine::Install(this); }
    ~TFakeHelp() override { THelpEngine::Install(nullptr); }
    void ShowTopic(const QString &helpFile, int topic) override { Requests.append({helpFile, topic}); }
    QList<QPair<QString, int>> Requests;
};
