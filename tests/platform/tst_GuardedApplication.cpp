#include "FakeDialogs.h"

#include "platform/Application.h"
#include "platform/GuardedApplication.h"
#include "platform/RxTimer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTest>

namespace {
// An object whose event handling fails, as a faulty handler would.
class TFaulty : public QObject
{
public:
    int Events = 0;
    bool event(QEvent *e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        ++Events;
        throw EConvertError(QStringLiteral("'x' is not a valid integer value"));
    }
};
} // namespace

class TGuardedApplicationTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ErrorInEventDeliveryIsShownAndTheLoopGoesOn()
    {
        TFakeDialogs dialogs;
        Application().SetTitle(QStringLiteral("Бегущая строка"));
        TFaulty faulty;
        QCoreApplication::postEvent(&faulty, new QEvent(QEvent::User));
        QCoreApplication::postEvent(&faulty, new QEvent(QEvent::User));
        QCoreApplication::sendPostedEvents();
        QCOMPARE(faulty.Events, 2);
        QCOMPARE(dialogs.Boxes.size(), 2);
        QCOMPARE(dialogs.Boxes[0].Title, QStringLiteral("Бегущая строка"));
        QCOMPARE(dialogs.Boxes[0].Text, QStringLiteral("'x' is not a valid integer value."));
    }

    // A step timer whose handler fails once: the error is shown, and the
    // timer, although the handler never returned, times the following ticks.
    void StepTimerGoesOnAfterItsHandlerFails()
    {
        TFakeDialogs dialogs;
        TRxTimer timer;
        int ticks = 0;
        timer.SetInterval(5);
        timer.SetOnTimer([&ticks](QObject *) {
            if (++ticks == 1)
                throw EConvertError(QStringLiteral("'x' is not a valid integer value"));
        });
        timer.SetEnabled(true);
        QTRY_VERIFY_WITH_TIMEOUT(ticks >= 4, 5000);
        timer.SetEnabled(false);
        QCOMPARE(dialogs.Boxes.size(), 1);
        QCOMPARE(dialogs.Boxes[0].Text, QStringLiteral("'x' is not a valid integer value."));
    }
};

int main(int argc, char *argv[])
{
    TGuardedApplication app(argc, argv);
    TGuardedApplicationTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_GuardedApplication.moc"
