// The version record of the Windows programs as Windows itself reads it: the
// numbers and texts of the About box, in Russian, code page 1251.
#include "editor/VersionInfo.h"

#include <QTest>

#include <windows.h>
#include <shellapi.h>

namespace {

// The record of File, or empty.
QByteArray Record(const QString &File)
{
    // QString holds UTF-16 and wchar_t is 16 bits on Windows, so the cast needs no copy; the
    // pointer holds only while File lives unchanged.
    const auto *name = reinterpret_cast<const wchar_t *>(File.utf16());
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(name, &ignored);
    QByteArray data(qsizetype(size), '\0');
    // The size is tested first, so a file without a record ends in the empty array that callers
    // test for.
    if (size == 0 || !GetFileVersionInfoW(name, 0, size, data.data()))
        return {};
    return data;
}

// Looks Name up in the string table whose key is language 0419 followed by code page 04E3, which
// is 1251 in hex. A missing or empty text gives "(none)", so a failed comparison shows a readable
// value.
QString Text(const QByteArray &Data, const QString &Name)
{
    void *value = nullptr;
    UINT length = 0;
    const QString path = QStringLiteral("\\StringFileInfo\\041904E3\\") + Name;
    if (!VerQueryValueW(Data.constData(), reinterpret_cast<const wchar_t *>(path.utf16()), &value, &length)
        || length == 0)
        return QStringLiteral("(none)");
    // The length counts the closing zero.
    return QString::fromWCharArray(static_cast<const wchar_t *>(value), int(length) - 1);
}

// "1.0.1.1" from the fixed part's two numbers.
QString Numbers(DWORD High, DWORD Low)
{
    return QStringLiteral("%1.%2.%3.%4").arg(HIWORD(High)).arg(LOWORD(High)).arg(HIWORD(Low)).arg(LOWORD(Low));
}

} // namespace

class TestVersionResource : public QObject
{
    Q_OBJECT

private slots:
    void recordOfTheProgram_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("internalName");
        QTest::newRow("lumo.exe") << QStringLiteral(LUMO_EDITOR) << VersionInfo::InternalName();
        QTest::newRow("lumo-cli.exe") << QStringLiteral(LUMO_CLI) << QStringLiteral("lumo-cli.exe");
    }

    void recordOfTheProgram()
    {
        QFETCH(QString, file);
        QFETCH(QString, internalName);
        const QByteArray data = Record(file);
        // Stops here on an empty record, before the queries below read from it.
        QVERIFY2(!data.isEmpty(), qPrintable(file + QStringLiteral(" has no version record")));

        // Mirrors one entry of the Translation block, so the order and width of the fields matter.
        struct Language
        {
            WORD Id;
            WORD CodePage;
        };
        Language *languages = nullptr;
        UINT length = 0;
        QVERIFY(VerQueryValueW(data.constData(), L"\\VarFileInfo\\Translation",
                               reinterpret_cast<void **>(&languages), &length));
        // Four bytes mean exactly one translation; a second would make it eight.
        QCOMPARE(length, UINT(sizeof(Language)));
        QCOMPARE(languages->Id, WORD(0x0419));
        QCOMPARE(languages->CodePage, WORD(1251));

        VS_FIXEDFILEINFO *fixed = nullptr;
        // The path "\\" names the root block, the binary version numbers. They are stored apart
        // from the texts, so both are compared.
        QVERIFY(VerQueryValueW(data.constData(), L"\\", reinterpret_cast<void **>(&fixed), &length));
        QCOMPARE(Numbers(fixed->dwFileVersionMS, fixed->dwFileVersionLS), VersionInfo::FileVersion());
        QCOMPARE(Numbers(fixed->dwProductVersionMS, fixed->dwProductVersionLS), VersionInfo::ProductVersion());

        QCOMPARE(Text(data, QStringLiteral("FileVersion")), VersionInfo::FileVersion());
        QCOMPARE(Text(data, QStringLiteral("ProductVersion")), VersionInfo::ProductVersion());
        QCOMPARE(Text(data, QStringLiteral("CompanyName")), VersionInfo::CompanyName());
        QCOMPARE(Text(data, QStringLiteral("FileDescription")), VersionInfo::FileDescription());
        QCOMPARE(Text(data, QStringLiteral("InternalName")), internalName);
        QCOMPARE(Text(data, QStringLiteral("OriginalFilename")), internalName);
    }

    // The icon the shell shows for the file.
    void programHasItsIcon()
    {
        const QString file = QStringLiteral(LUMO_EDITOR);
        // Index -1 with no output arrays asks only for the number of icons, so there are no
        // handles to destroy.
        QCOMPARE(ExtractIconExW(reinterpret_cast<const wchar_t *>(file.utf16()), -1, nullptr, nullptr, 0), UINT(1));
    }
};

QTEST_GUILESS_MAIN(TestVersionResource)
#include "tst_VersionResource.moc"
