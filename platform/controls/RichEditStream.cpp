// The document stream of the field: TRichEdit::TLines::LoadFromFile and SaveToFile.
#include "platform/controls/RichEdit.h"

#include "text/FieldDocument.h"

#include <QTextCursor>

bool TRichEdit::TLines::LoadFromFile(const QString &FileName)
{
    const QTextCharFormat defaults = FEdit->DefaultCharFormat();
    // The file is read before Rebuild starts, so the field keeps its present document until the
    // new text is in hand.
    const FieldDocument::TFileText text = FieldDocument::ReadFile(FileName, defaults);
    FEdit->Rebuild([&] {
        FEdit->setTextCursor(FieldDocument::Fill(*FEdit->document(), text, defaults));
        // With no pieces to bring a format, typing has to be set to the defaults here.
        if (text.Pieces.empty())
            FEdit->setCurrentCharFormat(defaults);
    });
    return text.Rtf;
}

void TRichEdit::TLines::SaveToFile(const QString &FileName) const
{
    FieldDocument::Save(*FEdit->document(), FileName);
}
