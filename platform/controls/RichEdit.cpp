// The field's core: its text as code page 1251 bytes, caret positions,
// attributes and notifications. What comes in (keys, input methods, paste
// and drop, the form's shortcuts), the layout hold and the deferred caret
// moves each have a file of their own.
#include "platform/controls/RichEdit.h"

#include "platform/controls/ControlsAccessibility.h"
#include "platform/controls/LineLayout.h"

#include "platform/codepages/CodePage1251.h"
#include "platform/rtf/CharFormat.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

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
    // DeferCaretMoves reads colour and style at each position and changes no text:
    // one look-up serves both.
    if (const QTextCharFormat *walking = FEdit->DeferredFormat())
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
    FEdit->ApplyDeferredMoves();
    QTextCursor c = FEdit->textCursor();
    FEdit->Batch([&] {
        c.mergeCharFormat(format);
        if (!c.hasSelection())
            FEdit->setTextCursor(c); // only the attributes of what is typed next
    });
}

const TRichEdit::TDecoded &TRichEdit::TTextAttributes::Decoded() const
{
    // Neighbouring characters mostly share a format, and equal formats share
    // their data, so comparing is cheap where decoding is not.
    TDecoded &d = FKind == Kind::Default ? FEdit->FDefaultDecoded : FEdit->FSelDecoded;
    const QTextCharFormat *walking = FKind == Kind::Selection ? FEdit->DeferredFormat() : nullptr;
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
    document()->setDocumentLayout(FLineLayout);
    InstallControlsAccessibility();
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
    // A fixed-pitch font where Courier New is missing, in every character
    // typed, loaded or pasted, not only where the widget's font decides.
    FDefaultFormat.setFontStyleHint(QFont::TypeWriter);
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

int TRichEdit::SelStart() const
{
    return Cursor().selectionStart();
}

void TRichEdit::SetSelStart(int position)
{
    const int p = qBound(0, position, FDeferring ? FDeferredLength : TextLength());
    if (FDeferring) {
        FDeferredCursor.setPosition(p);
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
    ApplyDeferredMoves();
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
    ApplyDeferredMoves();
    QString s = Normalize(CodePage1251::Decode(text));
    s.truncate(qMax(0, Room()));
    QTextCursor c = textCursor();
    Batch([&] {
        c.insertText(s);
        setTextCursor(c);
    });
}

void TRichEdit::ReplaceText(int Start, int End, const QString &Text)
{
    ApplyDeferredMoves();
    const int length = TextLength();
    QTextCursor c = textCursor();
    c.setPosition(qBound(0, Start, length));
    c.setPosition(qBound(0, End, length), QTextCursor::KeepAnchor);
    QString s = Normalize(Text);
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
    const int code = CodePage1251::FromUnicode(c.unicode());
    return code < 0 ? CodePage1251::Substitute : char(code);
}

int TRichEdit::TextLength() const
{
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
    ApplyDeferredMoves();
    Batch([&] {
        clear();
        ResetFormats();
    });
}

void TRichEdit::SelectAll()
{
    ApplyDeferredMoves();
    selectAll();
}

void TRichEdit::TextChanged()
{
    if (FDeferClosing)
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
