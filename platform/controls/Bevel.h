#pragma once

#include <QString>
#include <QWidget>

// A bevelled line drawn as a shadow line beside a highlight line: along the
// left edge (Shape "bsLeftLine") or along the bottom edge ("bsBottomLine"),
// lowered (Style "bsLowered": shadow first) or raised ("bsRaised").
class TBevel : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TBevel)
    Q_PROPERTY(QString Shape READ Shape WRITE SetShape)
    Q_PROPERTY(QString Style READ Style WRITE SetStyle)

public:
    explicit TBevel(QWidget *parent = nullptr);

    QString Shape() const { return FShape; }
    void SetShape(const QString &shape);
    QString Style() const { return FStyle; }
    void SetStyle(const QString &style);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString FShape = QStringLiteral("bsLeftLine");
    QString FStyle = QStringLiteral("bsLowered");
};
