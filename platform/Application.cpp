#include "platform/Application.h"

#include "platform/Dialogs.h"

#include <QApplication>

void PreferSocketImageTransfer()
{
#ifndef Q_OS_WIN
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
#endif
}

TApplication &Application()
{
    static TApplication application;
    return application;
}

void TApplication::SetTitle(const QString &title)
{
    FTitle = title;
    QCoreApplication::setApplicationName(title);
}

QString TApplication::ErrorText(const QString &message)
{
    if (message.isEmpty() || message.endsWith(QLatin1Char('.')))
        return message;
    return message + QLatin1Char('.');
}

void TApplication::ShowException(const QString &message) noexcept
{
    try {
        TDialogs::Current().MessageBox(QApplication::activeWindow(), FTitle, ErrorText(message),
                                       QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok);
    } catch (...) {
        // Nothing is left to report an error in the error box itself.
    }
}

void TApplication::HandleException() noexcept
{
    QString message;
    try {
        throw;
    } catch (const Exception &e) {
        message = e.Message();
    } catch (const std::exception &e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        message = QStringLiteral("Неизвестная ошибка");
    }
    ShowException(message);
}
