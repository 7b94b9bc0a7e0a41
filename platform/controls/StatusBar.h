#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

// A status bar of side-by-side panels, each with a fixed width and a text,
// drawn as lowered frames from the left. A screen reader finds the panels as
// labels with their texts, and is told when a text changes.
class TStatusBar : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TStatusBar)
    // Widths in pixels, separated by commas; as many panels as widths.
    Q_PROPERTY(QString PanelWidths READ PanelWidths WRITE SetPanelWidths)
    Q_PROPERTY(QStringList PanelTexts READ PanelTexts WRITE SetPanelTexts)

public:
    explicit TStatusBar(QWidget *parent = nullptr);

    int PanelCount() const { return int(FWidths.size()); }
    int PanelWidth(int index) const { return FWidths.value(index); }
    QString PanelText(int index) const { return FTexts.value(index); }
    // Throws std::out_of_range for a panel that does not exist.
    void SetPanelText(int index, const QString &text);
    // The panel's rectangle within the bar.
    QRect PanelRect(int index) const;
    // Where the panel's text is drawn, within the bar: the panel inside its
    // bevel and a small margin. The panel and its accessible interface
    // both go by it.
    QRect PanelTextRect(int index) const;

    QString PanelWidths() const;
    void SetPanelWidths(const QString &widths);
    QStringList PanelTexts() const { return FTexts; }
    void SetPanelTexts(const QStringList &texts);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<int> FWidths;
    QStringList FTexts;
};
