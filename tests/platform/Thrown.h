#pragma once

#include "text/Exceptions.h"

#include <QString>

// Runs work and keeps the message of an Exception that leaves it before
// letting it go on, so that QVERIFY_THROWS_EXCEPTION checks the kind and the
// test the words.
template <typename Work>
void KeepingMessage(QString &Message, Work &&work)
{
    try {
        work();
    } catch (const Exception &e) {
        Message = e.Message();
        throw;
    }
}
