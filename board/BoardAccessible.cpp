#include "board/BoardAccessible.h"

#include "board/Board.h"

#include <QAccessible>

TBoardActivity ActivityOf(const TBoard &board)
{
    if (board.Text().isEmpty())
        return TBoardActivity::Blank;
    // The user's stop wins over a pause that the text holds.
    if (board.FStopped)
        return TBoardActivity::Stopped;
    return board.Paused() ? TBoardActivity::Pausing : TBoardActivity::Running;
}

QString ActivityText(TBoardActivity activity)
{
    switch (activity) {
    case TBoardActivity::Running:
        return QStringLiteral("Строка бежит.");
    case TBoardActivity::Stopped:
        return QStringLiteral("Строка остановлена.");
    case TBoardActivity::Pausing:
        return QStringLiteral("Строка стоит на паузе.");
    case TBoardActivity::Blank:
        break;
    }
    return QStringLiteral("Табло погашено.");
}

TBoardAccessible::TBoardAccessible(TBoard *board)
    : QAccessibleWidget(board, QAccessible::Animation), FTold(ActivityOf(*board))
{
}

const TBoard &TBoardAccessible::Board() const
{
    return *static_cast<const TBoard *>(widget());
}

QString TBoardAccessible::text(QAccessible::Text t) const
{
    QString result;
    if (t == QAccessible::Name)
        result = widget()->accessibleName();
    else if (t == QAccessible::Description)
        result = widget()->accessibleDescription();
    else
        return QAccessibleWidget::text(t);
    if (!result.isEmpty())
        return result;
    return t == QAccessible::Name ? QStringLiteral("Табло") : ActivityText(ActivityOf(Board()));
}

void TBoardAccessible::Follow()
{
    const TBoardActivity now = ActivityOf(Board());
    if (now == FTold)
        return;
    FTold = now;
    QAccessibleEvent event(object(), QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
}

namespace {

QAccessibleInterface *BoardFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String(TBoard::staticMetaObject.className()))
        if (auto *board = qobject_cast<TBoard *>(object))
            return new TBoardAccessible(board);
    return nullptr;
}

} // namespace

void InstallBoardAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(BoardFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

void FollowBoardActivity(TBoard *board)
{
    if (!QAccessible::isActive())
        return;
    if (auto *iface = dynamic_cast<TBoardAccessible *>(QAccessible::queryAccessibleInterface(board)))
        iface->Follow();
}
