#pragma once

#include "ui_UAbout.h"

#include <QDialog>

// The About box: name, version and maker of the program. It lives as long
// as the program and is shown modally whenever it is asked for.
class TAboutForm : public QDialog, public Ui::TAboutForm
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TAboutForm)

public:
    static constexpr int ClientWidth = 216;
    static constexpr int ClientHeight = 275;

    explicit TAboutForm(QWidget *parent = nullptr);
    ~TAboutForm() override;

    // Shows the box centred on the screen and waits until it is closed.
    int ShowModal();

    void OkBtnClick(QObject *Sender);
};

extern TAboutForm *AboutForm;
