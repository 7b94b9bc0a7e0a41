#pragma once

#include <QString>
#include <QWidget>

// A plain container filled with its palette's window colour and framed by a
// one-pixel bevel: BevelOuter "bvRaised" (the default), "bvLowered" or "bvNone".
class TPanel : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TPanel)
    Q_PROPERTY(QString BevelOuter READ BevelOuter WRITE SetBevelOuter)

public:
    explicit TPanel(QWidget *parent = nullptr);

    QString BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(const QString &bevel);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString FBevelOuter = QStringLiteral("bvRaised");
};
