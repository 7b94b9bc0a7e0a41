#include "FakeDialogs.h"

#include "platform/controls/Bevel.h"
#include "platform/Dialogs.h"
#include "platform/FileDialog.h"
#include "platform/controls/StatusBar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <stdexcept>

// The smaller controls: status bar panels, bevel lines, file dialogs.
class TControlsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt's file dialog keeps its state in the user's settings: a folder of
    // the tests' own instead.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void StatusBarPanels()
    {
        TStatusBar bar;
        bar.resize(646, 19);
        bar.SetPanelWidths(QStringLiteral("150,100,100,100"));
        bar.SetPanelTexts({QString(), QStringLiteral("Символ - ")});
        QCOMPARE(bar.PanelCount(), 4);
        QCOMPARE(bar.PanelText(1), QStringLiteral("Символ - "));
        QCOMPARE(bar.PanelText(3), QString());
        QCOMPARE(bar.PanelRect(2).left(), 250);
        bar.SetPanelText(3, QStringLiteral("Всего - 5"));
        QCOMPARE(bar.PanelText(3), QStringLiteral("Всего - 5"));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, bar.SetPanelText(4, QString()));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, bar.SetPanelText(-1, QString()));
    }

    void BevelDrawsOneEdge_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QString>("style");
        QTest::addColumn<QPoint>("first");
        QTest::addColumn<QPoint>("second");
        QTest::addColumn<bool>("firstIsShadow");

        QTest::newRow("left line lowered") << "bsLeftLine" << "bsLowered" << QPoint(0, 5) << QPoint(1, 5) << true;
        QTest::newRow("left line raised") << "bsLeftLine" << "bsRaised" << QPoint(0, 5) << QPoint(1, 5) << false;
        QTest::newRow("bottom line lowered") << "bsBottomLine" << "bsLowered" << QPoint(4, 8) << QPoint(4, 9) << true;
    }

    void BevelDrawsOneEdge()
    {
        QFETCH(QString, shape);
        QFETCH(QString, style);
        QFETCH(QPoint, first);
        QFETCH(QPoint, second);
        QFETCH(bool, firstIsShadow);

        QWidget parent;
        QPalette pal = parent.palette();
        pal.setColor(QPalette::Window, QColor(0xC0, 0xDC, 0xC0));
        parent.setPalette(pal);
        parent.setAutoFillBackground(true);
        auto *bevel = new TBevel(&parent);
        bevel->setGeometry(0, 0, 9, 10);
        bevel->SetShape(shape);
        bevel->SetStyle(style);
        const QImage image = parent.grab(QRect(0, 0, 9, 10)).toImage();
        const QRgb shadow = parent.palette().color(QPalette::Dark).rgb();
        const QRgb light = qRgb(255, 255, 255);
        QCOMPARE(image.pixel(first), firstIsShadow ? shadow : light);
        QCOMPARE(image.pixel(second), firstIsShadow ? light : shadow);
        // Only that edge: the middle keeps the background.
        QCOMPARE(image.pixel(5, 3), qRgb(0xC0, 0xDC, 0xC0));
    }

    void FileDialogFilterAndSeam()
    {
        TFakeDialogs dialogs;
        TFileDialog dialog(TFileDialog::TKind::Save);
        dialog.Title = QStringLiteral("Сохранить как ...");
        dialog.Filter = QStringLiteral("Текст RTF|*.rtf");
        QCOMPARE(dialog.NameFilters(), QStringList{QStringLiteral("Текст RTF (*.rtf)")});

        QVERIFY(!dialog.Execute(nullptr));
        dialogs.FileName = QStringLiteral("/tmp/a.rtf");
        QVERIFY(dialog.Execute(nullptr));
        QCOMPARE(dialog.FileName, QStringLiteral("/tmp/a.rtf"));
        QCOMPARE(dialogs.FileDialogTitles, QStringList(2, QStringLiteral("Сохранить как ...")));
    }

    // The dialogs as Qt shows them: nothing forces Qt's own dialog over the
    // desktop's, the open dialog takes only a file that exists, the save
    // dialog asks before it replaces one, and a proposed name with a folder
    // starts the dialog there.
    void FileDialogOptions_data()
    {
        QTest::addColumn<bool>("open");
        QTest::newRow("open") << true;
        QTest::newRow("save") << false;
    }

    void FileDialogOptions()
    {
        QFETCH(bool, open);
        QTemporaryDir temp;
        QVERIFY(QDir(temp.path()).mkdir(QStringLiteral("texts")));
        TFileDialog dialog(open ? TFileDialog::TKind::Open : TFileDialog::TKind::Save);
        dialog.Title = QStringLiteral("Загрузить ...");
        dialog.Filter = QStringLiteral("Текст RTF|*.rtf");
        dialog.DefaultExt = QStringLiteral("rtf");
        dialog.InitialDir = temp.path();
        QFileDialog box;
        TDialogs::PrepareFileDialog(box, dialog);
        QVERIFY(!box.testOption(QFileDialog::DontUseNativeDialog));
        QVERIFY(!box.testOption(QFileDialog::DontConfirmOverwrite));
        QCOMPARE(box.fileMode(), open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        QCOMPARE(box.acceptMode(), open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        QCOMPARE(box.defaultSuffix(), QStringLiteral("rtf"));
        QCOMPARE(box.windowTitle(), QStringLiteral("Загрузить ..."));
        QCOMPARE(QDir(box.directory()).canonicalPath(), QDir(temp.path()).canonicalPath());

        dialog.FileName = temp.filePath(QStringLiteral("texts/line.rtf"));
        QFileDialog named;
        TDialogs::PrepareFileDialog(named, dialog);
        QCOMPARE(QDir(named.directory()).canonicalPath(), QDir(temp.filePath(QStringLiteral("texts"))).canonicalPath());
    }

    // Qt's save dialog, as the program runs it, asks before it replaces a
    // file: "Нет" keeps the dialog up, "Да" takes the name.
    void SaveDialogAsksBeforeReplacing()
    {
#ifdef Q_OS_WIN
        QSKIP("Windows shows a file dialog of its own, which is no widget a test can reach");
#endif
        QTemporaryDir temp;
        const QString existing = temp.filePath(QStringLiteral("line.rtf"));
        {
            QFile f(existing);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("{\\rtf1 old}");
        }
        TFileDialog dialog(TFileDialog::TKind::Save);
        dialog.Title = QStringLiteral("Сохранить как ...");
        dialog.Filter = QStringLiteral("Текст RTF|*.rtf");
        dialog.DefaultExt = QStringLiteral("rtf");
        dialog.InitialDir = temp.path();
        for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
            QStringList asked;
            bool stillUp = false;
            QTimer::singleShot(0, this, [&] {
                QFileDialog *box = nullptr;
                QTRY_VERIFY(box = qobject_cast<QFileDialog *>(QApplication::activeModalWidget()));
                box->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("line.rtf"));
                QTimer::singleShot(0, this, [&] {
                    auto *question = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                    if (!question)
                        return;
                    asked.append(question->text());
                    question->button(answer)->click();
                });
                static_cast<QDialog *>(box)->accept(); // QFileDialog's own, with its checks
                stillUp = box->isVisible();
                if (stillUp)
                    box->reject();
            });
            const bool chosen = TDialogs::Current().ExecuteFileDialog(nullptr, dialog);
            QCOMPARE(asked.size(), 1);
            QVERIFY2(asked[0].contains(QStringLiteral("line.rtf")), qPrintable(asked[0]));
            QCOMPARE(chosen, answer == QMessageBox::Yes);
            QCOMPARE(stillUp, answer == QMessageBox::No);
            if (chosen)
                QCOMPARE(dialog.FileName, existing);
        }
    }

    // The open dialog takes no name of a file that does not exist.
    void OpenDialogRefusesAMissingFile()
    {
#ifdef Q_OS_WIN
        QSKIP("Windows shows a file dialog of its own, which is no widget a test can reach");
#endif
        QTemporaryDir temp;
        TFileDialog dialog(TFileDialog::TKind::Open);
        dialog.Filter = QStringLiteral("Текст RTF|*.rtf");
        dialog.InitialDir = temp.path();
        bool stillUp = false;
        QTimer::singleShot(0, this, [&] {
            QFileDialog *box = nullptr;
            QTRY_VERIFY(box = qobject_cast<QFileDialog *>(QApplication::activeModalWidget()));
            box->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("none.rtf"));
            // Qt's own dialog may say why in a box of its own.
            QTimer::singleShot(0, this, [] {
                if (auto *warning = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                    warning->accept();
            });
            static_cast<QDialog *>(box)->accept(); // QFileDialog's own, with its checks
            stillUp = box->isVisible();
            box->reject();
        });
        QVERIFY(!TDialogs::Current().ExecuteFileDialog(nullptr, dialog));
        QVERIFY(stillUp);
    }
};

QTEST_MAIN(TControlsTest)
#include "tst_Controls.moc"
