#pragma once

#include "editor/UEdit.h"

#include <QTest>

// The main window shown and active, as a user finds it after the start.
inline TEditForm &ShowActive(TEditForm &form)
{
    form.show();
    form.activateWindow();
    if (!QTest::qWaitForWindowActive(&form))
        qWarning("the main window did not become active");
    return form;
}
