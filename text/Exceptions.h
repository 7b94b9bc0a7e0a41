#pragma once

#include <QString>
#include <exception>

// The error kinds that commands raise and the application's error box shows.
// The message is kept as text in Unicode; what() gives it in UTF-8.
class Exception : public std::exception
{
public:
    explicit Exception(QString message) : FMessage(std::move(message)), FUtf8(FMessage.toUtf8()) {}
    const QString &Message() const noexcept { return FMessage; }
    const char *what() const noexcept override { return FUtf8.constData(); }

private:
    QString FMessage;
    QByteArray FUtf8;
};

// A string that is no integer.
class EConvertError : public Exception
{
    using Exception::Exception;
};

// A file that cannot be opened for reading.
class EFOpenError : public Exception
{
    using Exception::Exception;
};

// A file that cannot be created for writing.
class EFCreateError : public Exception
{
    using Exception::Exception;
};

// A document stream that cannot be read or written.
class EStreamError : public Exception
{
    using Exception::Exception;
};
