/*
 * Checks that an error thrown inside Guarded ends as exactly one critical message box and goes no
 * further. Each test that calls Guarded first creates a TFakeDialogs, which takes the place of the
 * real boxes and records them, then compares the recorded title, text and icon. The wording rule
 * is also tested directly through TApplication::ErrorText.
 */
#include "FakeDialogs.h"

#include "platform/Application.h"
#include "text/Exceptions.h"

#include <QTest>
#include <stdexcept>

class TApplicationTest : public QObject
{
    Q_OBJECT

Q_SIGNALS:
    void Fired();

private Q_SLOTS:
    // Qt Test runs this before each test function and data row, so the box title compared in
    // ErrorBox is known.
    void init() { Application().SetTitle(QStringLiteral("Бегущая строка")); }

    void ErrorBox_data()
    {
        // Selects what ErrorBox throws: 0 to 2 are exceptions carrying the message, and 3 falls to
        // the default, a plain int with no text to show.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");

        QTest::newRow("a full stop is added") << 0 << "'¶x' is not a valid integer value" << "'¶x' is not a valid integer value.";
        QTest::newRow("a message ending in a full stop is kept") << 0 << "Ошибка записи." << "Ошибка записи.";
        QTest::newRow("other error kinds alike") << 1 << "Не могу открыть файл a.rtf" << "Не могу открыть файл a.rtf.";
        QTest::newRow("a library exception shows its text") << 2 << "ошибка в библиотеке" << "ошибка в библиотеке.";
        QTest::newRow("an exception of no known kind still gets a box") << 3 << "" << "Неизвестная ошибка.";
    }

    void ErrorBox()
    {
        QFETCH(int, kind);
        QFETCH(QString, message);
        QFETCH(QString, shown);

        TFakeDialogs dialogs;
        Guarded([&] {
            switch (kind) {
            case 0: throw EConvertError(message);
            case 1: throw EFOpenError(message);
            // toStdString encodes as UTF-8, so the Cyrillic row passes only if what() is decoded
            // the same way.
            case 2: throw std::runtime_error(message.toStdString());
            default: throw 42;
            }
        });

        QCOMPARE(dialogs.Boxes.size(), 1);
        QCOMPARE(dialogs.Boxes[0].Title, QStringLiteral("Бегущая строка"));
        QCOMPARE(dialogs.Boxes[0].Text, shown);
        QCOMPARE(dialogs.Boxes[0].Icon, QMessageBox::Critical);
    }

    void NoBoxWithoutError()
    {
        TFakeDialogs dialogs;
        int runs = 0;
        Guarded([&] { ++runs; });
        QCOMPARE(runs, 1);
        QVERIFY(dialogs.Boxes.isEmpty());
    }

    // An error in a handler connected to a signal stops at the handler: the
    // code that emitted the signal goes on, and so does the next emission.
    void HandlerErrorStopsAtTheHandler()
    {
        TFakeDialogs dialogs;
        struct TForm
        {
            int Calls = 0;
            QObject *LastSender = nullptr;
            void Handler(QObject *sender)
            {
                ++Calls;
                LastSender = sender;
                throw EStreamError(QStringLiteral("Ошибка чтения"));
            }
        };
        TForm form;
        // Declared after form and so destroyed before it, which ends the connection while the
        // captured form still exists.
        QObject context;
        QObject::connect(this, &TApplicationTest::Fired, &context, [&] {
            // Guarded sits inside the slot because an exception must not pass through Qt's signal
            // emission; otherwise the first emit would throw out of the test.
            Guarded([&] { form.Handler(this); });
        });
        emit Fired();
        emit Fired();
        QCOMPARE(form.Calls, 2);
        QCOMPARE(form.LastSender, this);
        QCOMPARE(dialogs.Boxes.size(), 2);
        QCOMPARE(dialogs.Boxes[1].Text, QStringLiteral("Ошибка чтения."));
    }

    void ErrorText_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("text");
        QTest::newRow("no full stop") << "abc" << "abc.";
        QTest::newRow("full stop") << "abc." << "abc.";
        // Only a full stop counts as an ending, so "?" becomes "?.".
        QTest::newRow("other punctuation") << "Сохранить ?" << "Сохранить ?.";
        QTest::newRow("empty stays empty") << "" << "";
    }

    void ErrorText()
    {
        QFETCH(QString, message);
        QFETCH(QString, text);
        QCOMPARE(TApplication::ErrorText(message), text);
    }
};

QTEST_MAIN(TApplicationTest)
#include "tst_Application.moc"
