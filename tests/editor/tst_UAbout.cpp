/*
 * Checks the about box on real forms: its state before it is shown, the place and text of its
 * controls, its version and icon, and the ways to close it. Each test gets a fresh main window
 * with a box built on it, and mostly reaches the box through the global AboutForm. Showing the box
 * blocks the caller, so the modal tests queue their checks on a timer first, and these run inside
 * the box's own event loop.
 */
#include "editor/UAbout.h"
#include "editor/UEdit.h"
#include "editor/VersionInfo.h"
#include "platform/Application.h"
#include "platform/Pictures.h"
#include "tests/platform/UnderWine.h"

#include <QScreen>
#include <QTest>
#include <QWindow>
#include <QTimer>

#include <functional>
#include <memory>

class TAboutFormTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TEditForm> FEditForm;
    std::unique_ptr<TAboutForm> FAboutForm;

    // Runs the check once the box is up, then clicks its Ok button. Never
    // hangs: a box that Ok does not close is hidden and reported through the
    // returned flag, a box that never comes fails the test.
    std::shared_ptr<bool> WhileShown(const std::function<void()> &check)
    {
        // Shared between the caller and the timer's lambda, because this method returns before the
        // first tick and a local flag would be gone by then.
        auto closedByOk = std::make_shared<bool>(false);
        auto *poll = new QTimer(this);
        poll->setInterval(10);
        // One tick every 10 ms and at most 200 misses give the box about two seconds to appear.
        connect(poll, &QTimer::timeout, this, [check, poll, closedByOk, tries = 0]() mutable {
            if (AboutForm && AboutForm->isVisible()) {
                // Stopped before the check, since handling events there or in the click could
                // otherwise let another tick run the check again. Deletion is deferred, so the
                // lambda's captures stay valid until it returns.
                poll->stop();
                poll->deleteLater();
                check();
                QTest::mouseClick(AboutForm->OkBtn, Qt::LeftButton);
                *closedByOk = !AboutForm->isVisible();
                // The flag is already taken, so hiding here ends the modal loop without passing
                // for a close by Ok.
                AboutForm->hide();
            } else if (++tries >= 200) {
                poll->stop();
                poll->deleteLater();
                // Some other modal window may be what blocks the caller. The check has not run on
                // this path, so the caller's own flag stays false and fails the test.
                if (auto *modal = QApplication::activeModalWidget())
                    modal->close();
            }
        });
        // Nothing waits here: ticks come only once an event loop runs, so this method must be
        // called before the click that opens the box.
        poll->start();
        return closedByOk;
    }

private Q_SLOTS:
    // Runs before each data row as well, so every row of Layout has its own pair of forms.
    void init()
    {
        Application().SetTitle(QStringLiteral("Бегущая строка"));
        FEditForm = std::make_unique<TEditForm>();
        FAboutForm = std::make_unique<TAboutForm>(FEditForm.get());
    }

    void cleanup()
    {
        // The box was given a pointer to the main window, so it goes first and never outlives it.
        FAboutForm.reset();
        FEditForm.reset();
    }

    void StartsHidden()
    {
        QCOMPARE(AboutForm, FAboutForm.get());
        QVERIFY(!AboutForm->isVisible());
        QCOMPARE(AboutForm->windowTitle(), QStringLiteral("О программе"));
        QCOMPARE(AboutForm->size(), QSize(216, 275));
        // Equal limits mean the user cannot resize the box.
        QCOMPARE(AboutForm->minimumSize(), AboutForm->maximumSize());
        const Qt::WindowFlags flags = AboutForm->windowFlags();
        // Fails when even one of these flags is set.
        QVERIFY(!(flags & (Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
                           | Qt::WindowSystemMenuHint | Qt::WindowContextHelpButtonHint)));
        QCOMPARE(AboutForm->font().pixelSize(), 11);
    }

    void Layout_data()
    {
        // The name is the control's object name; an empty text means only the place is compared.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<QString>("text");

        QTest::newRow("Image") << "Image" << QRect(8, 8, 32, 32) << "";
        QTest::newRow("Label1") << "Label1" << QRect(48, 8, 153, 57)
                                << "Сервисное программное обеспечение подготовки текстовой информации для светодиодного табло";
        QTest::newRow("Bevel") << "Bevel" << QRect(24, 56, 169, 10) << "";
        QTest::newRow("Label7") << "Label7" << QRect(44, 80, 128, 13) << "Версия : 1.0  (Сборка 1.1)";
        QTest::newRow("Label2") << "Label2" << QRect(14, 96, 187, 13) << "Производитель :  Лимарис.";
        QTest::newRow("Label5") << "Label5" << QRect(77, 112, 62, 13) << "example.org";
        QTest::newRow("Bevel1") << "Bevel1" << QRect(24, 136, 169, 10) << "";
        QTest::newRow("Label3") << "Label3" << QRect(9, 160, 197, 13) << "Разработка: группа «Табло-Софт»";
        QTest::newRow("Label6") << "Label6" << QRect(43, 176, 130, 13) << "E-mail: lumo@example.org";
        QTest::newRow("Label4") << "Label4" << QRect(41, 208, 133, 13) << "Москва,  февраль  2003 г.";
        QTest::newRow("OkBtn") << "OkBtn" << QRect(70, 240, 75, 25) << "Ok";
    }

    void Layout()
    {
        QFETCH(QString, name);
        QFETCH(QRect, place);
        QFETCH(QString, text);
        auto *w = AboutForm->findChild<QWidget *>(name);
        QVERIFY(w);
        // The search by name also goes into nested widgets, so the direct parent is checked
        // separately.
        QCOMPARE(w->parentWidget(), AboutForm);
        QCOMPARE(w->geometry(), place);
        if (text.isEmpty())
            return;
        // Read as a property, so labels and the button need no casts.
        const QString shown = w->property("text").toString();
        QCOMPARE(shown, text);
        if (name != QLatin1String("Label1")) {
            QVERIFY2(w->fontMetrics().horizontalAdvance(shown) <= place.width(), "the text is cut off");
        } else {
            // The only text laid out over several lines: it is wrapped at the label's 153 pixels,
            // and the result must fit its 57 pixels of height. A single word too long to wrap
            // shows up as excess width.
            const QRect needed = w->fontMetrics().boundingRect(QRect(QPoint(), place.size()),
                                                               Qt::AlignCenter | Qt::TextWordWrap, shown);
            QVERIFY2(needed.height() <= place.height() && needed.width() <= place.width(), "the text is cut off");
        }
    }

    // The box and the build tell the same version.
    void VersionAgreesWithTheBuild()
    {
        QCOMPARE(VersionInfo::FileVersion(), QStringLiteral("1.0.1.1"));
        QCOMPARE(VersionInfo::ProductVersion(), QStringLiteral("1.0.0.0"));
        QCOMPARE(AboutForm->Label7->text(), VersionInfo::AboutVersionText());
    }

    void ImageIsTheIcon()
    {
        const QPixmap p = AboutForm->Image->pixmap();
        QCOMPARE(p.size(), QSize(32, 32));
        // Pixel for pixel: Qt 6.8 keeps the opaque picture without an alpha
        // channel, while the icon's pixmap has one.
        const auto pixels = [](const QPixmap &pixmap) {
            return pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        };
        QCOMPARE(pixels(p), pixels(Pictures::Icon(QStringLiteral(":/pictures/icon")).pixmap(32, 32)));
    }

    void HAboutShowsModalBoxTwice()
    {
        FEditForm->show();
        QVERIFY(QTest::qWaitForWindowExposed(FEditForm.get()));
        for (int round = 0; round < 2; ++round) {
            bool checked = false;
            // A failing check macro leaves only this lambda, so the flag at its end is set only
            // when all the checks before it passed.
            const auto closedByOk = WhileShown([&] {
                QCOMPARE(QApplication::activeModalWidget(), AboutForm);
                QVERIFY(AboutForm->isModal());
                // A transient child of the main window, which a Wayland
                // compositor shows it over.
                QCOMPARE(AboutForm->windowHandle()->transientParent(), FEditForm->windowHandle());
                // Under Wine no window manager frames the box, and Wine's
                // own frame shifts it.
                const QPoint centre = AboutForm->screen()->availableGeometry().center();
                if (!UnderWine()) {
                    QVERIFY(qAbs(AboutForm->geometry().center().x() - centre.x()) <= 2);
                    QVERIFY(qAbs(AboutForm->geometry().center().y() - centre.y()) <= 2);
                }
                // The main window takes no input while the box is up.
                QVERIFY(QApplication::activeModalWidget() != FEditForm.get());
                checked = true;
            });
            // Returns only after the box has closed, which is why both flags can be read straight
            // away.
            FEditForm->HAbout->Click();
            QVERIFY(checked);
            QVERIFY(*closedByOk);
            QVERIFY(!AboutForm->isVisible());
            // The second round must show the same object again, not a new box.
            QCOMPARE(AboutForm, FAboutForm.get());
        }
    }

    // Escape closes the box as it closes any dialog box of the desktop, and
    // the box comes back the next time it is asked for.
    void EscapeClosesTheBox()
    {
        for (int round = 0; round < 2; ++round) {
            bool closedByEscape = false;
            int result = -1;
            // Queued before ShowModal blocks, so it runs in the modal loop and waits there until
            // the box is visible.
            QTimer::singleShot(0, this, [&] {
                QTRY_VERIFY(AboutForm->isVisible());
                QTest::keyClick(AboutForm, Qt::Key_Escape);
                // Taken before the hide below, which would make any box look closed.
                closedByEscape = !AboutForm->isVisible();
                AboutForm->hide();
            });
            result = AboutForm->ShowModal();
            QVERIFY(closedByEscape);
            QCOMPARE(result, int(QDialog::Rejected));
        }
    }
};

QTEST_MAIN(TAboutFormTest)
#include "tst_UAbout.moc"
