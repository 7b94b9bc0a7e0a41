// The field's document without the field: a file loaded into a document of
// its own holds what the field holds after loading it (the same runs, the
// same RTF written back), for the data files, every document of the fuzz
// corpora and plain texts of each kind; failures leave the document as it
// was; a saved document reads back the same.
#include "text/Exceptions.h"
#include "text/FieldDocument.h"
#include "platform/controls/RichEdit.h"
#include "text/rtf/CharFormat.h"
#include "text/rtf/RtfWriter.h"
#include "text/rtf/TextRuns.h"
#include "tests/text/ShowRuns.h"
#include "tests/platform/Thrown.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include <memory>

// Most of these tests take a field widget as the reference and compare a bare document with the
// field's own, through the runs and the RTF written from them. Files are made in a temporary
// folder that is new for each test and data row.
class TestFieldDocument : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row. Assigning the
    // new folder destroys the previous object, which removes its folder from the disk, so no row
    // sees files left by another.
    void init()
    {
        FTemp = std::make_unique<QTemporaryDir>();
        QVERIFY(FTemp->isValid());
    }

    // An empty document as a new field has it.
    void resetGivesTheNewFieldsDocument()
    {
        QTextDocument doc;
        // The document starts with text in it, so Reset has to clear it and not merely set the
        // font.
        doc.setPlainText(QStringLiteral("something"));
        FieldDocument::Reset(doc);
        TRichEdit edit;
        QCOMPARE(ShowRuns(TextRuns(doc)), ShowRuns(TextRuns(*edit.document())));
        // An empty document still has one run: no bytes, colour ff in hexadecimal and style set 0.
        QCOMPARE(ShowRuns(TextRuns(doc)), QStringLiteral("/ff/0"));
        QCOMPARE(doc.defaultFont().family(), QString::fromLatin1(FieldDocument::FontName));
        QCOMPARE(doc.defaultFont().pointSize(), FieldDocument::PointSize);
        QCOMPARE(RtfWriter::Write(doc), RtfWriter::Write(*edit.document()));
        const QTextCharFormat typing = FieldDocument::TypingFormat();
        // The format for new text must match that run: the same red and no styles. The last line
        // then checks that the field uses this very format.
        QCOMPARE(CharFormat::ColorOf(typing), clRed);
        QCOMPARE(CharFormat::StylesOf(typing), TFontStyles());
        QCOMPARE(edit.DefaultCharFormat(), typing);
    }

    // The rtf column is what the loader must return: true when it took the file for RTF, false for
    // plain text. The first rows carry their bytes with them; the rest name existing files.
    void loadsWhatTheFieldLoads_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("bytes"); // written to a file of its own when file is empty
        QTest::addColumn<bool>("rtf");
        QTest::newRow("empty file") << QString() << QByteArray() << false;
        QTest::newRow("plain UTF-8, two lines") << QString() << QByteArray("\xD0\x91\xD0\xB5\xD0\xB3\r\nline\n") << false;
        QTest::newRow("plain code page 1251, CR only") << QString() << QByteArray("\xC1\xE5\xE3\rx\r") << false;
        // The length is given because the text contains a zero byte, at which the constructor
        // would otherwise stop; a, NUL, b, tab and c make 5.
        QTest::newRow("plain, NUL and a tab") << QString() << QByteArray("a\0b\tc", 5) << false;
        QTest::newRow("RTF after a byte-order mark") << QString()
                                                     << QByteArray("\xEF\xBB\xBF{\\rtf1{\\colortbl;\\red0\\green255\\blue0;}"
                                                                   "\\cf1\\ul a\\par\\par b}")
                                                     << true;
        QTest::newRow("RTF, nothing in it") << QString() << QByteArray("{\\rtf1}") << true;
        const QDir source(qEnvironmentVariable("LUMO_SOURCE_DIR"));
        // Files in these folders become rows by themselves, named after folder and file, so a new
        // sample needs no change here.
        for (const char *folder : {"tests/platform/data", "fuzz/corpus", "fuzz/corpus-whole-path"}) {
            const QDir dir(source.filePath(QLatin1String(folder)));
            for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
                QFile f(dir.filePath(name));
                QVERIFY(f.open(QIODevice::ReadOnly));
                // Eight bytes are just enough for the longest start looked for: 3 of the
                // byte-order mark and 5 of "{\rtf".
                const QByteArray head = f.read(8);
                const bool rtf = head.startsWith("{\\rtf") || head.startsWith("\xEF\xBB\xBF{\\rtf");
                QTest::newRow(qPrintable(QLatin1String(folder) + u'/' + name)) << dir.filePath(name) << QByteArray() << rtf;
            }
        }
    }

    void loadsWhatTheFieldLoads()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, rtf);
        // The row brings its own bytes, so they are written to a file first; from here on both
        // kinds of row are a path.
        if (file.isEmpty()) {
            file = FTemp->filePath(QStringLiteral("text"));
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(bytes), bytes.size());
        }
        TRichEdit edit;
        QCOMPARE(edit.Lines.LoadFromFile(file), rtf);
        QTextDocument doc;
        // Old text is put in first, so that a load which adds to the document instead of replacing
        // it is caught.
        doc.setPlainText(QStringLiteral("what was there before"));
        QCOMPARE(FieldDocument::Load(doc, file), rtf);
        // Runs cover bytes, colour and style; the plain text and the written RTF are compared as
        // well, so that a difference the runs do not show still fails.
        QCOMPARE(ShowRuns(TextRuns(doc)), ShowRuns(TextRuns(*edit.document())));
        QCOMPARE(doc.toPlainText(), edit.document()->toPlainText());
        QCOMPARE(RtfWriter::Write(doc), RtfWriter::Write(*edit.document()));
    }

    void refusedFilesLeaveTheDocument_data()
    {
        QTest::addColumn<QString>("name"); // in the temporary folder, where "folder" is a folder
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << QStringLiteral("none.rtf") << QStringLiteral("No such file or directory");
        QTest::newRow("a folder") << QStringLiteral("folder") << QStringLiteral("Is a directory");
    }

    void refusedFilesLeaveTheDocument()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        // Made again for each row, since init gives each one an empty temporary folder.
        QVERIFY(QDir(FTemp->path()).mkdir(QStringLiteral("folder")));
        const QString path = FTemp->filePath(name);
        QTextDocument doc;
        doc.setPlainText(QStringLiteral("kept"));
        QString message;
        // The macro checks the type of the exception alone, so its message is carried out through
        // a variable and compared afterwards.
        QVERIFY_THROWS_EXCEPTION(EFOpenError, KeepingMessage(message, [&] { FieldDocument::Load(doc, path); }));
        QCOMPARE(message, QStringLiteral("Cannot open file %1: %2").arg(path, reason));
        // The refused load must not have cleared the document before it found that the file cannot
        // be read.
        QCOMPARE(doc.toPlainText(), QStringLiteral("kept"));
    }

    // Saved, then loaded: the same runs. A file that cannot be made is refused.
    void savesWhatLoadsBack_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("saved");
        QTest::newRow("a new file") << QStringLiteral("saved.rtf") << true;
        QTest::newRow("in a missing folder") << QStringLiteral("missing/saved.rtf") << false;
    }

    void savesWhatLoadsBack()
    {
        QFETCH(QString, name);
        QFETCH(bool, saved);
        const QString path = FTemp->filePath(name);
        QTextDocument doc;
        FieldDocument::Reset(doc);
        QTextCursor c(&doc);
        // A copy of the typing format with another colour and underline, so the document has two
        // kinds of text to keep apart after loading.
        QTextCharFormat green = FieldDocument::TypingFormat();
        CharFormat::SetColor(green, clLime);
        CharFormat::SetStyles(green, fsUnderline);
        c.insertText(QStringLiteral("Бег"), FieldDocument::TypingFormat());
        // The new paragraph is given the green format too, so that its mark and its text agree.
        c.insertBlock(QTextBlockFormat(), green);
        c.insertText(QStringLiteral("\u00B6" "5"), green);
        if (!saved) {
            QVERIFY_THROWS_EXCEPTION(EFCreateError, FieldDocument::Save(doc, path));
            // A refused save must leave no file behind.
            QVERIFY(!QFile::exists(path));
            return;
        }
        FieldDocument::Save(doc, path);
        QTextDocument back;
        // A true result means that the saved file was recognised as RTF and not read as plain
        // text.
        QVERIFY(FieldDocument::Load(back, path));
        QCOMPARE(ShowRuns(TextRuns(back)), ShowRuns(TextRuns(doc)));
    }

private:
    // Owns the temporary folder of the current row; the folder is deleted together with this
    // object.
    std::unique_ptr<QTemporaryDir> FTemp;
};

QTEST_MAIN(TestFieldDocument)
#include "tst_FieldDocument.moc"
