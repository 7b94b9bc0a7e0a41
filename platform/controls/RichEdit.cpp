// The field's core: its text as code page 1251 bytes, caret positions,
// attributes and notifications. What comes in (keys, input methods, paste
// and drop, the form's shortcuts) and the layout hold each have a file of
// their own.
#include "platform/controls/RichEdit.h"

#include "text/FieldDocument.h"
#include "platform/controls/ControlsAccessibility.h"
#include "platform/controls/LineLayout.h"

#include "text/codepages/CodePage1251.h"
#include "text/rtf/CharFormat.h"
#include "text/rtf/TextRuns.h"

#include <QTextCursor>
#include <QTextDocument>

QByteArray TRichEdit::TLines::Text() const
{
    return LinesText(*FEdit->document());
}

int TRichEdit::TLines::TextSize() const
{
    // Every character but the line breaks, and CR LF after each counted line.
    const int breaks = FEdit->document()->blockCount() - 1;
    // For "ab", a break and "cd": 5 - 1 + 2 * 2 = 8, the size of both lines with their CR LF.
    return FEdit->TextLength() - breaks + 2 * Count();
}

int TRichEdit::TLines::Count() const
{
    return LineCount(*FEdit->document());
}


QTextCharFormat TRichEdit::TTextAttributes::Format() const
{
    if (FKind == Kind::Default)
        return FEdit->FDefaultFormat;
    const QTextCursor c = FEdit->textCursor();
    if (c.hasSelection()) {
        QTextCursor first(FEdit->document());
        // A cursor's charFormat describes the character before it, so it must stand one past the
        // selection's start to read the first selected character.
        first.setPosition(c.selectionStart() + 1);
        return first.charFormat();
    }
    return c.charFormat();
}

// Setters pass a format holding only what they change, and merging leaves the other properties
// alone. Changing the default attributes does not touch text already in the field.
void TRichEdit::TTextAttributes::Merge(const QTextCharFormat &format)
{
    if (FKind == Kind::Default) {
        FEdit->FDefaultFormat.merge(format);
        return;
    }
    QTextCursor c = FEdit->textCursor();
    FEdit->Batch([&] {
        c.mergeCharFormat(format);
        if (!c.hasSelection())
            FEdit->setTextCursor(c); // only the attributes of what is typed next
    });
}

TFontStyles TRichEdit::TTextAttributes::Style() const
{
    return CharFormat::StylesOf(Format());
}

void TRichEdit::TTextAttributes::SetStyle(TFontStyles style)
{
    QTextCharFormat f;
    CharFormat::SetStyles(f, style);
    Merge(f);
}

TColor TRichEdit::TTextAttributes::Color() const
{
    return CharFormat::ColorOf(Format());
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
    // Pixels become points at 96 per inch: 16 pixels give 12 points.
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

void TRichEdit::TTextAttributes::SetFamilyOf(const TTextAttributes &Other)
{
    const QTextCharFormat from = Other.Format();
    QTextCharFormat f;
    f.setFontFamilies(from.fontFamilies().toStringList());
    f.setFontStyleHint(from.fontStyleHint());
    Merge(f);
}


TRichEdit::TRichEdit(QWidget *parent) : QTextEdit(parent), FLineLayout(new TLineLayout(document()))
{
    // The document owns the layout from here on; FLineLayout only points to it.
    document()->setDocumentLayout(FLineLayout);
    InstallControlsAccessibility();
    setFont(FieldDocument::Font());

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

    FDefaultFormat = FieldDocument::TypingFormat();
    ResetFormats();
    // Keeps the setup above from being something the user can undo. The signals are connected
    // after it, so it raises no notification either.
    document()->clearUndoRedoStacks();

    UpdateLayout();

    connect(this, &QTextEdit::textChanged, this, &TRichEdit::TextChanged);
    connect(this, &QTextEdit::cursorPositionChanged, this, &TRichEdit::CheckSelection);
    connect(this, &QTextEdit::selectionChanged, this, &TRichEdit::CheckSelection);
}

// Two places hold a format: the block, used while it has no characters, and the widget's own
// cursor, used for typing. The cursor here stands at 0, so only the first block is set.
void TRichEdit::ResetFormats()
{
    QTextCursor c(document());
    c.setBlockCharFormat(FDefaultFormat);
    setCurrentCharFormat(FDefaultFormat);
}

int TRichEdit::SelStart() const
{
    return textCursor().selectionStart();
}

void TRichEdit::SetSelStart(int position)
{
    QTextCursor c = textCursor();
    c.setPosition(qBound(0, position, TextLength()));
    setTextCursor(c);
}

void TRichEdit::PlaceCaret(int position)
{
    // A cursor of its own: a copy of the widget's keeps the typing attributes
    // where the caret stays.
    QTextCursor c(document());
    c.setPosition(qBound(0, position, TextLength()));
    Batch([&] {
        setTextCursor(c);
        // Unlike any place the caret can be: Flush reports it.
        FReportedAnchor = -1;
    });
}

int TRichEdit::SelLength() const
{
    const QTextCursor c = textCursor();
    return c.selectionEnd() - c.selectionStart();
}

void TRichEdit::SetSelLength(int length)
{
    QTextCursor c = textCursor();
    const int start = c.selectionStart();
    // Collapsing to the start first puts the anchor there even if the selection was made
    // backwards. From 5, a length of 10 in a text of 8 ends at 8.
    c.setPosition(start);
    c.setPosition(qBound(0, start + length, TextLength()), QTextCursor::KeepAnchor);
    setTextCursor(c);
}

QByteArray TRichEdit::SelText() const
{
    QString s = textCursor().selectedText();
    s.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    return CodePage1251::Encode(s);
}

void TRichEdit::SetSelText(const QByteArray &text)
{
    QString s = Normalize(CodePage1251::Decode(text));
    // Cut after normalizing, so CR LF uses one position. Room is negative when a loaded file
    // exceeds MaxLength; then nothing is inserted, but the selection is still removed.
    s.truncate(qMax(0, Room()));
    QTextCursor c = textCursor();
    Batch([&] {
        c.insertText(s);
        setTextCursor(c);
    });
}

void TRichEdit::ReplaceText(int Start, int End, const QString &Text)
{
    const int length = TextLength();
    QTextCursor c = textCursor();
    c.setPosition(qBound(0, Start, length));
    c.setPosition(qBound(0, End, length), QTextCursor::KeepAnchor);
    QString s = Normalize(Text);
    // Room for the given range, not the user's selection: with a limit of 256 and 250 characters,
    // replacing 10 leaves 16. Start and End may come in either order.
    s.truncate(qMax(0, FMaxLength - (length - (c.selectionEnd() - c.selectionStart()))));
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
    // A negative code means the code page has no such character.
    const int code = CodePage1251::FromUnicode(c.unicode());
    return code < 0 ? CodePage1251::Substitute : char(code);
}

int TRichEdit::TextLength() const
{
    // Qt counts the last block's separator too, so an empty document has one character.
    return document()->characterCount() - 1;
}

QString TRichEdit::Normalize(QStringView text)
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

int TRichEdit::Room() const
{
    return FMaxLength - (TextLength() - SelLength());
}

void TRichEdit::Clear()
{
    // One batch, so handlers run once and find the field empty with its default formats already in
    // place.
    Batch([&] {
        clear();
        ResetFormats();
    });
}

void TRichEdit::SelectAll()
{
    selectAll();
}

void TRichEdit::TextChanged()
{
    if (FBatch > 0) {
        FChangePending = true;
        return;
    }
    Q_EMIT OnChange();
}

// One move can raise both of Qt's signals; comparing with the last reported pair makes that one
// notification. The pair is stored before emitting, so a handler that leads back here does not
// report the same place again.
void TRichEdit::CheckSelection()
{
    if (FBatch > 0)
        return;
    const QTextCursor c = textCursor();
    if (c.anchor() == FReportedAnchor && c.position() == FReportedPosition)
        return;
    FReportedAnchor = c.anchor();
    FReportedPosition = c.position();
    Q_EMIT OnSelectionChange();
}

// An inner batch ends with FBatch still above 0 and leaves the reporting to the outermost one. The
// pending flag is cleared before OnChange, so a handler that edits the field does not have the old
// change reported twice.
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
