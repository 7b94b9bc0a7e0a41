#pragma once

#include "text/FieldDocument.h"
#include "text/Types.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QTextCharFormat>
#include <QTextEdit>

#include <utility>

class QAction;
class TLineLayout;

// The rich-text field of the editor: one line of coloured, styled text that
// the program reads and writes as code page 1251 bytes with caret positions
// counted from 0, one position per character (a line break is one position).
//
// Every way text gets in (typing, input methods, pasting, dropping, SelText)
// is cut short at MaxLength and has characters that code page 1251 cannot
// hold replaced by "?". OnChange follows every change of the text or of its
// formatting, OnSelectionChange every move of the caret or selection; both
// are emitted synchronously, before the write that caused them returns.
class TRichEdit : public QTextEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TRichEdit)

public:
    static constexpr int DefaultMaxLength = 256;
    static constexpr int DefaultPointSize = FieldDocument::PointSize;
    static constexpr const char *DefaultFontName = FieldDocument::FontName;

    // The text as lines.
    class TLines
    {
    public:
        // Every line followed by CR LF, in code page 1251; empty for an empty field.
        QByteArray Text() const;
        // 0 for an empty field; a last line that is empty is not counted.
        int Count() const;
        // The length of Text(), without building it.
        int TextSize() const;
        // Replaces the whole text and its attributes with the file's, in one
        // change: RTF when the file begins with {\rtf (after a UTF-8 byte-order
        // mark, if any), else plain text in the
        // field's default format. Not cut at MaxLength. True when the file
        // was RTF. Raises EFOpenError or EStreamError, leaving the field as
        // it was; the message ends in the system's reason ("Cannot open file
        // X: No such file or directory").
        bool LoadFromFile(const QString &FileName);
        // Writes the text and its attributes as RTF; the file is replaced only
        // once it is completely written. Raises EFCreateError or EStreamError,
        // their messages ending in the system's reason.
        void SaveToFile(const QString &FileName) const;

    private:
        friend class TRichEdit;
        explicit TLines(TRichEdit *edit) : FEdit(edit) {}
        TRichEdit *FEdit;
    };

    // The attributes of the selection, or the field's default attributes.
    // With an empty selection they are what a character typed at the caret
    // would get; a non-empty selection reports its first character and a
    // write applies to every selected character.
    class TTextAttributes
    {
    public:
        TFontStyles Style() const;
        void SetStyle(TFontStyles style);
        TColor Color() const;
        void SetColor(TColor color);
        // Font size in whole points.
        int Size() const;
        void SetSize(int points);
        // Gives the characters the font family of Other (and the kind of
        // font to fall back on where that family is missing).
        void SetFamilyOf(const TTextAttributes &Other);

    private:
        friend class TRichEdit;
        enum class Kind { Selection, Default };
        TTextAttributes(TRichEdit *edit, Kind kind) : FEdit(edit), FKind(kind) {}
        QTextCharFormat Format() const;
        void Merge(const QTextCharFormat &format);
        TRichEdit *FEdit;
        Kind FKind;
    };

    explicit TRichEdit(QWidget *parent = nullptr);

    TLines Lines{this};
    TTextAttributes SelAttributes{this, TTextAttributes::Kind::Selection};
    TTextAttributes DefAttributes{this, TTextAttributes::Kind::Default};

    int SelStart() const;
    // Leaves an empty selection at the position (clamped to the text).
    void SetSelStart(int position);
    // The same, dropping typing attributes set at the caret, and raises
    // OnSelectionChange once whether the caret moved or not: the selection
    // feedback then shows the attributes of the character before it.
    void PlaceCaret(int position);
    int SelLength() const;
    // Selects from SelStart on; the caret goes to the selection's end.
    void SetSelLength(int length);
    // The selected characters in code page 1251, line breaks as CR LF.
    QByteArray SelText() const;
    // Replaces the selection, or inserts at the caret; the caret ends after
    // the new characters, which get the attributes typing would give them.
    // CR LF, LF and CR each become a line break.
    void SetSelText(const QByteArray &text);
    // Replaces the characters from Start to End (caret positions) with text
    // by the rule for typing and pasting: cut at MaxLength, characters that
    // code page 1251 cannot hold as "?". The caret ends after the new text.
    // What a screen reader's editing goes through.
    void ReplaceText(int Start, int End, const QString &Text);

    // The character at a caret position (the one after the caret there) in
    // code page 1251, a line break as '\n'; 0 outside the text. Reads only
    // that character, so a look at every caret move stays cheap.
    char CharAt(int Position) const;

    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int maxLength) { FMaxLength = maxLength; }
    // Characters in the field, each line break counted as one.
    int TextLength() const;

    // Empties the field; what is typed next gets the default attributes.
    void Clear();
    void SelectAll();

    // The format that characters typed into an empty field get.
    QTextCharFormat DefaultCharFormat() const { return FDefaultFormat; }

    // Runs work that changes the field with the notifications held back, then
    // raises OnChange once if anything changed and OnSelectionChange once if
    // the selection moved.
    template <typename Work>
    void Batch(Work &&work)
    {
        ++FBatch;
        try {
            work();
        } catch (...) {
            --FBatch;
            Flush();
            throw;
        }
        --FBatch;
        Flush();
    }

    // Runs work that rebuilds the text, such as loading a file and then
    // formatting all of it, as one Batch whose line is laid out once, at the
    // end, instead of after every step.
    template <typename Work>
    void Rebuild(Work &&work)
    {
        HoldLayout();
        try {
            Batch(std::forward<Work>(work));
        } catch (...) {
            ReleaseLayout();
            throw;
        }
        ReleaseLayout();
    }

    // The window's commands whose shortcuts come before the field's own
    // keys (Ctrl+Y is the yellow colour there, not redo). Any other action
    // of the window leaves the field its keys.
    void SetFormShortcuts(const QList<QAction *> &Actions);

Q_SIGNALS:
    void OnChange();
    void OnSelectionChange();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // Text as the field holds it: code page 1251 characters, every kind of
    // line break a plain '\n' (a new block).
    static QString Normalize(QStringView text);
    bool MoveByLine(QKeyEvent *event);
    bool FormShortcut(const QKeySequence &pressed) const;
    // Room left for an insertion that replaces the current selection.
    int Room() const;
    void ResetFormats();
    void TextChanged();
    void CheckSelection();
    void Flush();
    void HoldLayout();
    void ReleaseLayout();
    // Lays the text out while the field is seen and no Rebuild runs; else
    // keeps it unlaid.
    void UpdateLayout();

    QTextCharFormat FDefaultFormat;
    int FMaxLength = DefaultMaxLength;
    int FBatch = 0;
    bool FChangePending = false;
    int FReportedAnchor = 0;
    int FReportedPosition = 0;
    QList<QPointer<QAction>> FFormShortcuts;
    TLineLayout *FLineLayout;
    int FLayoutHolds = 0;
    bool FLayoutHeld = false;
};
