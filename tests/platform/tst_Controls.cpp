#include "FakeDialogs.h"

#include "platform/controls/Bevel.h"
#include "platform/FileDialog.h"
#include "platform/controls/StatusBar.h"

#include <QTest>
#include <stdexcept>

// The smaller controls: status bar panels, bevel lines, file dialogs.
class TControlsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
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
};

QTEST_MAIN(TControlsTest)
#include "tst_Controls.moc"
