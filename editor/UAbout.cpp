/*
 * Sets up a fixed-size dialog that publishes itself in AboutForm and runs modally until closed.
 */
#include "editor/UAbout.h"

#include "platform/Application.h"
#include "platform/Pictures.h"
#include "platform/controls/FormFont.h"

#include <QGuiApplication>
#include <QScreen>

TAboutForm *AboutForm = nullptr;

TAboutForm::TAboutForm(QWidget *parent) : QDialog(parent)
{
    AboutForm = this;
    setupUi(this);
    Image->setPixmap(Pictures::Render(QStringLiteral(":/pictures/icon"), QSize(32, 32), devicePixelRatioF()));
    // A dialog frame without any title-bar button: "Ok" or Escape closes it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFont(FormFont());
    setFixedSize(ClientWidth, ClientHeight);
    ConnectHandler(OkBtn, &QPushButton::clicked, this, &TAboutForm::OkBtnClick);
}

TAboutForm::~TAboutForm()
{
    // A form constructed later takes over the pointer, so only its current holder clears it.
    if (AboutForm == this)
        AboutForm = nullptr;
}

int TAboutForm::ShowModal()
{
    // At 216 by 275 the offset is 108, 137; without a screen the box stays put.
    if (const QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    setWindowModality(Qt::ApplicationModal);
    return exec();
}

void TAboutForm::OkBtnClick(QObject *)
{
    // Closing rejects the dialog, so ShowModal returns 0 after Ok too.
    close();
}
