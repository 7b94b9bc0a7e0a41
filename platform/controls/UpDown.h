#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <QLineEdit>

enum class TUDBtnType { btNext, btPrev };

// A pair of small arrow buttons that steps a position between Min and Max
// and shows it in an associated edit. At the ends nothing wraps: a click that
// would leave the range changes nothing and raises no OnClick. Holding a
// button down repeats its click. The Up and Down keys, in the up-down or in
// its associate, click the upper and the lower arrow.
class TUpDown : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TUpDown)
    Q_PROPERTY(int Min READ Min WRITE SetMin)
    Q_PROPERTY(int Max READ Max WRITE SetMax)
    Q_PROPERTY(int Position READ Position WRITE SetPosition)

public:
    explicit TUpDown(QWidget *parent = nullptr);

    int Min() const { return FMin; }
    void SetMin(int min);
    int Max() const { return FMax; }
    void SetMax(int max);
    int Position() const { return FPosition; }
    // Clamped to Min..Max; shown in the associate; raises nothing.
    void SetPosition(int position);
    QLineEdit *Associate() const { return FAssociate; }
    void SetAssociate(QLineEdit *edit);

    // What a click on one of the arrows does.
    void Click(TUDBtnType button);

Q_SIGNALS:
    void OnClick(TUDBtnType button);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void ShowPosition();
    // Tells an active screen reader the new position.
    void TellPosition();
    void Repeat();
    // Clicks the arrow that the key stands for; false for any other key.
    bool ArrowKey(const QKeyEvent *event);

    int FMin = 0;
    int FMax = 100;
    int FPosition = 0;
    QPointer<QLineEdit> FAssociate;
    bool FPressed = false;
    TUDBtnType FPressedButton = TUDBtnType::btNext;
    QTimer FRepeat;
};
