#include "platform/RichEdit.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Бегущая строка"));
    TRichEdit edit;
    edit.setWindowTitle(QStringLiteral("Бегущая строка - Новый."));
    edit.resize(646, 47);
    edit.show();
    return app.exec();
}
