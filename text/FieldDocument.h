#pragma once

#include <QFont>
#include <QString>
#include <QTextCharFormat>
#include <QTextCursor>

#include <vector>

class QTextDocument;

// The rich-text field's document without the field: the font and format of
// an empty field, and the field's files (RTF or plain text) read into a
// document and written from one. No widget is involved, so the command-line
// tool reads, encodes and writes documents without any.
namespace FieldDocument {

inline constexpr int PointSize = 15; // 20 pixels at 96 dots per inch
inline constexpr const char *FontName = "Courier New";

// Courier New, or a fixed-pitch font where it is missing.
QFont Font();
// The format that characters typed into an empty field get: that font,
// red, no styles.
QTextCharFormat TypingFormat();

// Empties the document as a new field is: the field's font for its own, and
// the typing format for its first line.
void Reset(QTextDocument &Document);

// One run of a file's text in one format, or (IsBreak) a line break.
struct TPiece
{
    QString Text;
    QTextCharFormat Format;
    bool IsBreak = false;
};

struct TFileText
{
    std::vector<TPiece> Pieces;
    bool Rtf = false;
};

// Reads a file as the field takes it: RTF when it begins with {\rtf (after a
// UTF-8 byte-order mark, if any), else plain text (UTF-8 when it is valid
// UTF-8, else code page 1251) in Defaults. Every kind of line end becomes a
// break, NUL is dropped and every character that code page 1251 cannot hold
// becomes "?". Raises EFOpenError or EStreamError; the message ends in the
// system's reason ("Cannot open file X: No such file or directory").
TFileText ReadFile(const QString &FileName, const QTextCharFormat &Defaults);

// Replaces the document's text and attributes with the file's, in one edit
// block kept out of the undo history. Returns a cursor at the start, placed
// there within that block so that it did not measure the line.
QTextCursor Fill(QTextDocument &Document, const TFileText &Text, const QTextCharFormat &Defaults);

// Reset, ReadFile and Fill: the document then holds what the field holds
// after loading the file. True when the file was RTF. Raises as ReadFile
// does, leaving the document as it was.
bool Load(QTextDocument &Document, const QString &FileName);

// Writes the document as RTF; the file is replaced only once it is
// completely written. Raises EFCreateError or EStreamError, their messages
// ending in the system's reason.
void Save(const QTextDocument &Document, const QString &FileName);

} // namespace FieldDocument
