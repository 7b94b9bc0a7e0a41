/*
 * Presents a status bar to a screen reader as a parent with one child interface per panel. The
 * bar's interface makes a child when it is first asked for, registers it with Qt and keeps its id
 * in FPanels until the bar's interface is destroyed. A panel holds just the bar and an index, and
 * reads text and geometry from the bar when asked, so nothing has to be refreshed when they
 * change. PanelChanged carries news the other way, from the bar to the reader.
 */
#include "platform/controls/StatusBarAccessible.h"

#include "platform/controls/StatusBar.h"

#include <QFontMetrics>

#include <utility>

namespace {

TStatusBarAccessible *InterfaceOf(TStatusBar *bar)
{
    // Null when the bar has no interface or one of another class; PanelChanged then does nothing.
    return dynamic_cast<TStatusBarAccessible *>(QAccessible::queryAccessibleInterface(bar));
}

} // namespace

TStatusPanelAccessible::TStatusPanelAccessible(TStatusBar *bar, int index) : FBar(bar), FIndex(index)
{
}

bool TStatusPanelAccessible::isValid() const
{
    // The interface may outlive its panel when the bar gets fewer widths, or the bar itself, which
    // the QPointer then shows as null.
    return FBar && FIndex < FBar->PanelCount();
}

QWindow *TStatusPanelAccessible::window() const
{
    QAccessibleInterface *bar = parent();
    return bar ? bar->window() : nullptr;
}

QAccessibleInterface *TStatusPanelAccessible::parent() const
{
    return FBar ? QAccessible::queryAccessibleInterface(FBar.data()) : nullptr;
}

QString TStatusPanelAccessible::PanelText() const
{
    return FBar ? FBar->PanelText(FIndex) : QString();
}

QString TStatusPanelAccessible::text(QAccessible::Text t) const
{
    return t == QAccessible::Name ? PanelText() : QString();
}

QRect TStatusPanelAccessible::rect() const
{
    if (!isValid() || !FBar->isVisible())
        return {};
    const QRect r = FBar->PanelRect(FIndex);
    return QRect(FBar->mapToGlobal(r.topLeft()), r.size());
}

QAccessible::State TStatusPanelAccessible::state() const
{
    QAccessible::State state;
    state.readOnly = true;
    if (!isValid() || !FBar->isVisible())
        state.invisible = true;
    return state;
}

void *TStatusPanelAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // With two base classes the text part has its own address, so the cast must come before the
    // pointer turns into void.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    return nullptr;
}

void TStatusPanelAccessible::selection(int, int *startOffset, int *endOffset) const
{
    *startOffset = 0;
    *endOffset = 0;
}

QString TStatusPanelAccessible::text(int startOffset, int endOffset) const
{
    const QString all = PanelText();
    startOffset = qBound(0, startOffset, int(all.size()));
    // The end is bounded by the corrected start, so a reversed range gives an empty text; for
    // "Ready", 3 to 99 gives "dy".
    endOffset = qBound(startOffset, endOffset, int(all.size()));
    return all.mid(startOffset, endOffset - startOffset);
}

int TStatusPanelAccessible::characterCount() const
{
    return int(PanelText().size());
}

// Uses FBar unchecked, so callers make sure of isValid first.
QRect TStatusPanelAccessible::TextRect() const
{
    // As the bar draws it: inset in the panel, left-aligned, centred upright.
    const QRect inner = FBar->PanelTextRect(FIndex);
    const QFontMetrics metrics(FBar->font());
    return QRect(inner.left(), inner.top() + (inner.height() - metrics.height()) / 2, inner.width(), metrics.height());
}

QRect TStatusPanelAccessible::characterRect(int offset) const
{
    const QString all = PanelText();
    if (!isValid() || offset < 0 || offset >= all.size())
        return {};
    const QFontMetrics metrics(FBar->font());
    const QRect line = TextRect();
    const QRect r(line.left() + metrics.horizontalAdvance(all.left(offset)), line.top(),
                  metrics.horizontalAdvance(all.mid(offset, 1)), line.height());
    return QRect(FBar->mapToGlobal(r.topLeft()), r.size());
}

int TStatusPanelAccessible::offsetAtPoint(const QPoint &point) const
{
    if (!isValid())
        return -1;
    const QPoint p = FBar->mapFromGlobal(point);
    const QRect line = TextRect();
    if (p.y() < line.top() || p.y() > line.bottom())
        return -1;
    const QString all = PanelText();
    const QFontMetrics metrics(FBar->font());
    // The first character whose right edge lies past the point is the hit: with advances of 8 and
    // the text starting at 3, x = 12 passes edge 11 and gives offset 1. A point left of the text
    // stops at offset 0 and gives -1.
    for (int offset = 0; offset < all.size(); ++offset)
        if (p.x() < line.left() + metrics.horizontalAdvance(all.left(offset + 1)))
            return p.x() >= line.left() ? offset : -1;
    return -1;
}

QString TStatusPanelAccessible::attributes(int, int *startOffset, int *endOffset) const
{
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}

TStatusBarAccessible::TStatusBarAccessible(TStatusBar *bar) : QAccessibleWidget(bar, QAccessible::StatusBar)
{
}

TStatusBarAccessible::~TStatusBarAccessible()
{
    // The panels' interfaces are the bar's, not bound to an object that Qt
    // would see go.
    for (QAccessible::Id id : std::as_const(FPanels))
        if (id != 0)
            QAccessible::deleteAccessibleInterface(id);
}

TStatusBar *TStatusBarAccessible::Bar() const
{
    return static_cast<TStatusBar *>(widget());
}

int TStatusBarAccessible::childCount() const
{
    return Bar()->PanelCount();
}

QAccessibleInterface *TStatusBarAccessible::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    // The list only grows: after a cut in panels the ids stay, and serve again if the panels
    // return.
    if (FPanels.size() <= index)
        FPanels.resize(index + 1, 0);
    if (FPanels[index] == 0)
        FPanels[index] = QAccessible::registerAccessibleInterface(new TStatusPanelAccessible(Bar(), index));
    return QAccessible::accessibleInterface(FPanels[index]);
}

int TStatusBarAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    for (int i = 0; i < FPanels.size() && i < childCount(); ++i)
        if (FPanels[i] != 0 && QAccessible::accessibleInterface(FPanels[i]) == child)
            return i;
    return -1;
}

QAccessibleInterface *TStatusBarAccessible::childAt(int x, int y) const
{
    const QPoint p = Bar()->mapFromGlobal(QPoint(x, y));
    for (int i = 0; i < childCount(); ++i)
        if (Bar()->PanelRect(i).contains(p))
            return child(i);
    return nullptr;
}

void TStatusBarAccessible::PanelChanged(TStatusBar *bar, int index, const QString &old)
{
    // Call this once the bar holds the new text, since that is read back below; the child is made
    // here if nobody asked for it before.
    TStatusBarAccessible *iface = InterfaceOf(bar);
    QAccessibleInterface *panel = iface ? iface->child(index) : nullptr;
    if (!panel)
        return;
    QAccessibleEvent named(panel, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
    QAccessibleTextUpdateEvent changed(panel, 0, old, bar->PanelText(index));
    QAccessible::updateAccessibility(&changed);
}
