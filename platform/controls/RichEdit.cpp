#include "platform/controls/RichEdit.h"

#include "platform/controls/LineLayout.h"

#include "platform/codepages/CodePage1251.h"
#include "platform/rtf/CharFormat.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QAbstractUndoItem>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>

#include <utility>
#include <vector>

namespace {

// Closes a paste's undo step. QTextDocument joins typing that follows an
// insertion onto that insertion's step, so one Ctrl+Z would take back the
// paste together with what was typed after it; a step that ends in an item
// of another kind takes nothing more in.
class TPasteEnd : public QAbstractUndoItem
{
public:
    void undo() override {}
    void redo() override {}
};

// One piece of inserted text with the formatting it brings; a '\n' in the
// text is a line break.
struct Run
{
    QString text;
    QTextCharFormat format;
    bool hasFormat = false;
};

// What the field can hold: code page 1251 characters, with every kind of
// line break made a plain '\n' (inserted as a new block).
QString Normalize(QStringView text)
{
    QString s;
    s.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r') {
            s.append(u'\n');
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator) {
            s.append(u'\n');
        } else {
            s.append(c);
            if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                s.append(text[++i]);
        }
    }
    return CodePage1251::Sanitize(s);
}

// The formatting that matters to the field, taken from rich text brought in
// from outside: colour, weight, italic, underline and strike-through.
QTextCharFormat Significant(const QTextCharFormat &from)
{
    QTextCharFormat f;
    if (from.hasProperty(QTextFormat::ForegroundBrush) && from.foreground().style() != Qt::NoBrush)
        f.setForeground(QBrush(from.foreground().color()));
    if (from.hasProperty(QTextFormat::FontWeight))
        f.setFontWeight(from.fontWeight());
    if (from.hasProperty(QTextFormat::FontItalic))
        f.setFontItalic(from.fontItalic());
    if (from.hasProperty(QTextFormat::TextUnderlineStyle) || from.hasProperty(QTextFormat::FontUnderline))
        f.setFontUnderline(from.underlineStyle() != QTextCharFormat::NoUnderline || from.fontUnderline());
    if (from.hasProperty(QTextFormat::FontStrikeOut))
        f.setFontStrikeOut(from.fontStrikeOut());
    return f;
}

// The runs of a rich-text fragment, tables and frames flattened into lines.
std::vector<Run> RunsOf(const QTextDocumentFragment &fragment)
{
    QTextDocument doc;
    QTextCursor(&doc).insertFragment(fragment);
    std::vector<Run> runs;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        if (b != doc.begin())
            runs.push_back({QStringLiteral("\n"), {}, false});
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment piece = it.fragment();
            if (piece.isValid())
                runs.push_back({piece.text(), Significant(piece.charFormat()), true});
        }
    }
    return runs;
}

} // namespace


QByteArray TRichEdit::TLines::Text() const
{
    QByteArray out;
    const int count = Count();
    QTextBlock b = FEdit->document()->begin();
    for (int i = 0; i < count && b.isValid(); ++i, b = b.next()) {
        out += CodePage1251::Encode(b.text());
        out += "\r\n";
    }
    return out;
}

int TRichEdit::TLines::TextSize() const
{
    // Every character but the line breaks, and CR LF after each counted line.
    const int breaks = FEdit->document()->blockCount() - 1;
    return FEdit->TextLength() - breaks + 2 * Count();
}

int TRichEdit::TLines::Count() const
{
    const QTextDocument *doc = FEdit->document();
    int n = doc->blockCount();
    if (doc->lastBlock().length() <= 1)
        --n;
    return n;
}


QTextCharFormat TRichEdit::TTextAttributes::Format() const
{
    if (FKind == Kind::Default)
        return FEdit->FDefaultFormat;
    // A walk reads colour and style at each place in turn, and nothing can
    // change the text while it walks: one look-up serves both.
    if (const QTextCharFormat *walking = FEdit->WalkFormat())
        return *walking;
    const QTextCursor c = FEdit->Cursor();
    if (c.hasSelection()) {
        QTextCursor first(FEdit->document());
        first.setPosition(c.selectionStart() + 1);
        return first.charFormat();
    }
    return c.charFormat();
}

void TRichEdit::TTextAttributes::Merge(const QTextCharFormat &format)
{
    if (FKind == Kind::Default) {
        FEdit->FDefaultFormat.merge(format);
        return;
    }
    FEdit->LeaveWalk();
    QTextCursor c = FEdit->textCursor();
    FEdit->Batch([&] {
        c.mergeCharFormat(format);
        if (!c.hasSelection())
            FEdit->setTextCursor(c); // only the attributes of what is typed next
    });
}

const TRichEdit::TDecoded &TRichEdit::TTextAttributes::Decoded() const
{
    // Neighbouring characters mostly share their format, and formats of the
    // document share their data, so the comparison is cheap where the
    // decoding is not: a walk decodes once per run.
    TDecoded &d = FKind == Kind::Default ? FEdit->FDefaultDecoded : FEdit->FSelDecoded;
    // A walk's format is read in place: the same run keeps the same format
    // object, which compares equal at once.
    const QTextCharFormat *walking = FKind == Kind::Selection ? FEdit->WalkFormat() : nullptr;
    return Decode(d, walking ? *walking : Format());
}

const TRichEdit::TDecoded &TRichEdit::TTextAttributes::Decode(TDecoded &d, const QTextCharFormat &format)
{
    if (d.Valid && format == d.From)
        return d;
    d.Style = CharFormat::StylesOf(format);
    d.Color = CharFormat::ColorOf(format);
    d.From = format;
    d.Valid = true;
    return d;
}

TFontStyles TRichEdit::TTextAttributes::Style() const
{
    return Decoded().Style;
}

void TRichEdit::TTextAttributes::SetStyle(TFontStyles style)
{
    QTextCharFormat f;
    CharFormat::SetStyles(f, style);
    Merge(f);
}

TColor TRichEdit::TTextAttributes::Color() const
{
    return Decoded().Color;
}

void TRichEdit::TTextAttributes::SetColor(TColor color)
{
    QTextCharFormat f;
    CharFormat::SetColor(f, color);
    Merge(f);
}

int TRichEdit::TTextAttributes::Size() const
{
    const QTextCharFormat f = Format();
    if (f.hasProperty(QTextFormat::FontPointSize))
        return qRound(f.fontPointSize());
    if (f.hasProperty(QTextFormat::FontPixelSize))
        return qRound(f.intProperty(QTextFormat::FontPixelSize) * 72.0 / 96.0);
    return qRound(FEdit->document()->defaultFont().pointSizeF());
}

void TRichEdit::TTextAttributes::SetSize(int points)
{
    QTextCharFormat f;
    f.setFontPointSize(points);
    Merge(f);
}


TRichEdit::TRichEdit(QWidget *parent) : QTextEdit(parent), FLineLayout(new TLineLayout(document()))
{
    document()->setDocumentLayout(FLineLayout);
    QFont font(QString::fromLatin1(DefaultFontName));
    font.setPointSize(DefaultPointSize);
    font.setStyleHint(QFont::TypeWriter);
    setFont(font);

    QPalette pal = palette();
    pal.setColor(QPalette::Base, ColorToQColor(clSilver));
    pal.setColor(QPalette::Text, Qt::black);
    setPalette(pal);

    setLineWrapMode(QTextEdit::NoWrap);
    setWordWrapMode(QTextOption::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    setAcceptRichText(true);

    FDefaultFormat.setFontFamilies({QString::fromLatin1(DefaultFontName)});
    FDefaultFormat.setFontPointSize(DefaultPointSize);
    CharFormat::SetColor(FDefaultFormat, clRed);
    CharFormat::SetStyles(FDefaultFormat, {});
    ResetFormats();
    document()->clearUndoRedoStacks();

    UpdateLayout();

    connect(this, &QTextEdit::textChanged, this, &TRichEdit::TextChanged);
    connect(this, &QTextEdit::cursorPositionChanged, this, &TRichEdit::CheckSelection);
    connect(this, &QTextEdit::selectionChanged, this, &TRichEdit::CheckSelection);
}

void TRichEdit::ResetFormats()
{
    QTextCursor c(document());
    c.setBlockCharFormat(FDefaultFormat);
    setCurrentCharFormat(FDefaultFormat);
}

QTextCursor TRichEdit::Cursor() const
{
    return FWalking ? FWalk : textCursor();
}

const QTextCharFormat *TRichEdit::WalkFormat()
{
    if (!FWalking || FWalk.hasSelection())
        return nullptr;
    const int position = FWalk.position();
    if (position != FWalkFormatAt) {
        FWalkFormatAt = position;
        FindWalkFormat(position);
    }
    return &FWalkFormat;
}

void TRichEdit::FindWalkFormat(int position)
{
    // What QTextCursor::charFormat gives at the walk's caret (the character
    // before it, or at the start of a line the one after it), found by
    // following the line's pieces of text forward from where the last look
    // ended instead of searching the whole document at every place. The
    // format is taken anew only where the piece's format changes.
    const auto take = [this](const QTextCharFormat &format, int index) {
        FWalkFormat = format;
        FWalkFormatIndex = index;
    };
    const QTextBlock block = FWalk.block();
    const int at = position == block.position() && block.length() > 1 ? position : position - 1;
    if (at < block.position())
        return take(FWalk.charFormat(), -1);
    if (block != FWalkBlock || at < FWalkPieceStart) {
        FWalkBlock = block;
        FWalkPiece = block.begin();
        FWalkPieceStart = block.position();
    }
    // A piece's position costs a search of the document: the pieces of a
    // line follow each other, so each starts where the one before ended.
    for (; !FWalkPiece.atEnd(); ++FWalkPiece) {
        const QTextFragment piece = FWalkPiece.fragment();
        const int end = FWalkPieceStart + piece.length();
        if (at < end) {
            if (piece.charFormatIndex() != FWalkFormatIndex)
                take(piece.charFormat(), piece.charFormatIndex());
            return;
        }
        FWalkPieceStart = end;
    }
    FWalkBlock = QTextBlock();
    take(FWalk.charFormat(), -1);
}

void TRichEdit::BeginWalk()
{
    if (FWalkDepth++ > 0)
        return;
    FWalk = textCursor();
    FWalkFormatAt = -1;
    FWalkFormatIndex = -1;
    FWalkLength = TextLength();
    FWalkBlock = QTextBlock();
    // Inside an edit block a cursor does not measure its x position on the
    // laid-out line when it moves; nothing is edited while walking.
    FWalk.beginEditBlock();
    FWalking = true;
}

void TRichEdit::EndWalk()
{
    if (--FWalkDepth > 0)
        return;
    LeaveWalk();
}

void TRichEdit::LeaveWalk()
{
    if (!FWalking)
        return;
    FWalking = false;
    const QTextCursor c = FWalk;
    // Closing the block announces a change of contents although nothing changed.
    FWalkClosing = true;
    FWalk.endEditBlock();
    FWalkClosing = false;
    FWalk = QTextCursor();
    setTextCursor(c); // already reported: CheckSelection finds no move
}

int TRichEdit::SelStart() const
{
    return Cursor().selectionStart();
}

void TRichEdit::SetSelStart(int position)
{
    // Nothing changes the text during a walk: its length is taken once.
    const int p = qBound(0, position, FWalking ? FWalkLength : TextLength());
    if (FWalking) {
        FWalk.setPosition(p);
        CheckSelection();
        return;
    }
    QTextCursor c = textCursor();
    c.setPosition(p);
    setTextCursor(c);
}

int TRichEdit::SelLength() const
{
    const QTextCursor c = Cursor();
    return c.selectionEnd() - c.selectionStart();
}

void TRichEdit::SetSelLength(int length)
{
    LeaveWalk();
    QTextCursor c = textCursor();
    const int start = c.selectionStart();
    c.setPosition(start);
    c.setPosition(qBound(0, start + length, TextLength()), QTextCursor::KeepAnchor);
    setTextCursor(c);
}

QByteArray TRichEdit::SelText() const
{
    QString s = Cursor().selectedText();
    s.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    return CodePage1251::Encode(s);
}

void TRichEdit::SetSelText(const QByteArray &text)
{
    LeaveWalk();
    QString s = Normalize(CodePage1251::Decode(text));
    s.truncate(qMax(0, Room()));
    QTextCursor c = textCursor();
    Batch([&] {
        c.insertText(s);
        setTextCursor(c);
    });
}

char TRichEdit::CharAt(int Position) const
{
    if (Position < 0 || Position >= TextLength())
        return 0;
    const QChar c = document()->characterAt(Position);
    if (c == QChar::ParagraphSeparator)
        return '\n';
    const int code = CodePage1251::FromUnicode(c.unicode());
    return code < 0 ? CodePage1251::Substitute : char(code);
}

int TRichEdit::TextLength() const
{
    return document()->characterCount() - 1;
}

int TRichEdit::Room() const
{
    return FMaxLength - (TextLength() - SelLength());
}

void TRichEdit::Clear()
{
    LeaveWalk();
    Batch([&] {
        clear();
        ResetFormats();
    });
}

void TRichEdit::SelectAll()
{
    LeaveWalk();
    selectAll();
}

bool TRichEdit::event(QEvent *event)
{
    // The window's menu shortcuts come before the field's own keys, so that
    // Ctrl+Y, which the field would take for redo, reaches its command.
    if (event->type() == QEvent::ShortcutOverride) {
        const QKeySequence pressed(static_cast<QKeyEvent *>(event)->keyCombination());
        const auto actions = window()->findChildren<QAction *>();
        for (const QAction *a : actions)
            if (a->isEnabled() && a->shortcuts().contains(pressed)) {
                event->ignore();
                return true;
            }
    }
    return QTextEdit::event(event);
}

void TRichEdit::keyPressEvent(QKeyEvent *event)
{
    LeaveWalk();
    // One line only: Enter inserts nothing, with any modifier.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    if (MoveByLine(event))
        return;
    const QString typed = event->text();
    if (!typed.isEmpty() && typed.at(0).isPrint() && !isReadOnly()) {
        QString s = Normalize(typed);
        s.truncate(qMax(0, Room()));
        if (s.isEmpty()) {
            event->accept();
            return;
        }
        if (s != typed) {
            QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->nativeScanCode(),
                           event->nativeVirtualKey(), event->nativeModifiers(), s,
                           event->isAutoRepeat(), ushort(event->count()));
            QTextEdit::keyPressEvent(&copy);
            event->setAccepted(copy.isAccepted());
            return;
        }
    }
    QTextEdit::keyPressEvent(event);
}

// A line is laid out in slices side by side (TLineLayout), which Qt's moves
// by visual line would take for lines of their own: Home and End go to the
// ends of the whole line, and Up, Down, Page Up and Page Down to the line
// before or after it, at the same x.
bool TRichEdit::MoveByLine(QKeyEvent *event)
{
    struct TMove {
        QKeySequence::StandardKey Key;
        QTextCursor::MoveOperation Operation;
        int Lines;
        QTextCursor::MoveMode Mode;
    };
    static const TMove Moves[] = {
        {QKeySequence::MoveToStartOfLine, QTextCursor::StartOfBlock, 0, QTextCursor::MoveAnchor},
        {QKeySequence::MoveToEndOfLine, QTextCursor::EndOfBlock, 0, QTextCursor::MoveAnchor},
        {QKeySequence::SelectStartOfLine, QTextCursor::StartOfBlock, 0, QTextCursor::KeepAnchor},
        {QKeySequence::SelectEndOfLine, QTextCursor::EndOfBlock, 0, QTextCursor::KeepAnchor},
        {QKeySequence::MoveToPreviousLine, QTextCursor::NoMove, -1, QTextCursor::MoveAnchor},
        {QKeySequence::MoveToNextLine, QTextCursor::NoMove, 1, QTextCursor::MoveAnchor},
        {QKeySequence::SelectPreviousLine, QTextCursor::NoMove, -1, QTextCursor::KeepAnchor},
        {QKeySequence::SelectNextLine, QTextCursor::NoMove, 1, QTextCursor::KeepAnchor},
        {QKeySequence::MoveToPreviousPage, QTextCursor::NoMove, -1, QTextCursor::MoveAnchor},
        {QKeySequence::MoveToNextPage, QTextCursor::NoMove, 1, QTextCursor::MoveAnchor},
        {QKeySequence::SelectPreviousPage, QTextCursor::NoMove, -1, QTextCursor::KeepAnchor},
        {QKeySequence::SelectNextPage, QTextCursor::NoMove, 1, QTextCursor::KeepAnchor},
    };
    for (const TMove &move : Moves) {
        if (!event->matches(move.Key))
            continue;
        QTextCursor c = textCursor();
        if (move.Lines == 0) {
            c.movePosition(move.Operation, move.Mode);
        } else {
            const QTextBlock target = move.Lines < 0 ? c.block().previous() : c.block().next();
            if (target.isValid()) {
                const QRectF row = document()->documentLayout()->blockBoundingRect(target);
                const qreal x = cursorRect(c).center().x() + horizontalScrollBar()->value();
                const int hit = document()->documentLayout()->hitTest(QPointF(x, row.center().y()), Qt::FuzzyHit);
                c.setPosition(hit >= 0 ? hit : target.position(), move.Mode);
            }
        }
        setTextCursor(c); // also scrolls the caret into view
        event->accept();
        return true;
    }
    return false;
}

void TRichEdit::inputMethodEvent(QInputMethodEvent *event)
{
    LeaveWalk();
    const QString commit = event->commitString();
    if (!commit.isEmpty()) {
        QString s = Normalize(commit);
        s.remove(u'\n');
        s.truncate(qMax(0, Room()));
        if (s != commit) {
            QInputMethodEvent copy(event->preeditString(), event->attributes());
            copy.setCommitString(s, event->replacementStart(), event->replacementLength());
            QTextEdit::inputMethodEvent(&copy);
            event->setAccepted(copy.isAccepted());
            return;
        }
    }
    QTextEdit::inputMethodEvent(event);
}

void TRichEdit::insertFromMimeData(const QMimeData *source)
{
    if (!source || isReadOnly())
        return;
    LeaveWalk();
    std::vector<Run> runs;
    const QString qtRich = QStringLiteral("application/x-qrichtext");
    if (acceptRichText() && source->hasFormat(qtRich))
        runs = RunsOf(QTextDocumentFragment::fromHtml(
            QStringLiteral("<meta name=\"qrichtext\" content=\"1\" />") + QString::fromUtf8(source->data(qtRich)),
            document()));
    else if (acceptRichText() && source->hasHtml())
        runs = RunsOf(QTextDocumentFragment::fromHtml(source->html(), document()));
    else if (source->hasText())
        runs.push_back({source->text(), {}, false});

    int room = qMax(0, Room());
    QTextCursor c = textCursor();
    Batch([&] {
        c.beginEditBlock();
        bool changed = c.hasSelection();
        c.removeSelectedText();
        const QTextCharFormat typing = c.charFormat();
        for (const Run &run : runs) {
            QString s = Normalize(run.text);
            s.truncate(room);
            room -= int(s.size());
            QTextCharFormat f = typing;
            if (run.hasFormat)
                f.merge(run.format);
            c.insertText(s, f);
            changed = changed || !s.isEmpty();
            if (room == 0)
                break;
        }
        // A paste that changed nothing leaves no step to undo.
        if (changed)
            document()->appendUndoItem(new TPasteEnd);
        c.endEditBlock();
        setTextCursor(c);
    });
    ensureCursorVisible();
}

// A field nobody sees (the command-line tool's, or one still hidden) needs
// no layout, and a rebuild lays its text out once, at the end.
void TRichEdit::UpdateLayout()
{
    const bool hold = !isVisible() || FLayoutHolds > 0;
    if (hold == FLayoutHeld)
        return;
    FLayoutHeld = hold;
    FLineLayout->SetHeld(hold);
    if (!hold)
        ensureCursorVisible();
}

void TRichEdit::HoldLayout()
{
    ++FLayoutHolds;
    UpdateLayout();
}

void TRichEdit::ReleaseLayout()
{
    --FLayoutHolds;
    UpdateLayout();
}

void TRichEdit::showEvent(QShowEvent *event)
{
    UpdateLayout();
    QTextEdit::showEvent(event);
}

void TRichEdit::hideEvent(QHideEvent *event)
{
    QTextEdit::hideEvent(event);
    UpdateLayout();
}

void TRichEdit::TextChanged()
{
    if (FWalkClosing)
        return;
    if (FBatch > 0) {
        FChangePending = true;
        return;
    }
    Q_EMIT OnChange();
}

void TRichEdit::CheckSelection()
{
    if (FBatch > 0)
        return;
    const QTextCursor c = Cursor();
    if (c.anchor() == FReportedAnchor && c.position() == FReportedPosition)
        return;
    FReportedAnchor = c.anchor();
    FReportedPosition = c.position();
    Q_EMIT OnSelectionChange();
}

void TRichEdit::Flush()
{
    if (FBatch > 0)
        return;
    if (FChangePending) {
        FChangePending = false;
        Q_EMIT OnChange();
    }
    CheckSelection();
}
