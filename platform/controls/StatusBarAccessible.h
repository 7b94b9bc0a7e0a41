#pragma once

#include <QAccessibleWidget>
#include <QList>
#include <QPointer>

class TStatusBar;

// One panel of a status bar as a screen reader reads it: a label whose name
// is the panel's text, also readable through the text interface.
class TStatusPanelAccessible : public QAccessibleInterface, public QAccessibleTextInterface
{
public:
    TStatusPanelAccessible(TStatusBar *bar, int index);

    bool isValid() const override;
    QObject *object() const override { return nullptr; }
    QWindow *window() const override;
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    // The text interface: the panel's text, which cannot be selected.
    void selection(int, int *startOffset, int *endOffset) const override;
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int *startOffset, int *endOffset) const override;

private:
    QString PanelText() const;
    // Where the text stands, in the bar's coordinates.
    QRect TextRect() const;

    QPointer<TStatusBar> FBar;
    int FIndex;
};

// A status bar with its panels as children.
class TStatusBarAccessible : public QAccessibleWidget
{
    Q_DISABLE_COPY_MOVE(TStatusBarAccessible)

public:
    explicit TStatusBarAccessible(TStatusBar *bar);
    ~TStatusBarAccessible() override;

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;

    // The panel's text changed from Old: an active screen reader is told.
    static void PanelChanged(TStatusBar *bar, int index, const QString &old);

private:
    TStatusBar *Bar() const;

    // The ids of the panels' interfaces, made when first asked for; 0: not yet.
    mutable QList<QAccessible::Id> FPanels;
};
