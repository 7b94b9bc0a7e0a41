#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QRgb>
#include <QSaveFile>
#include <QString>

#include <memory>

struct GifFileType;

// Writes an animated GIF, frame by frame, into a temporary file that takes the
// place of FileName only when Finish succeeds, so that a failed run never
// leaves a cut picture behind. All frames have the first frame's size; the
// palette is fixed up front and a pixel of another colour gets the nearest
// palette colour. The animation loops for ever.
//
// Every call throws EFCreateError or EStreamError on failure.
class GifWriter
{
public:
    GifWriter(const QString &FileName, int Width, int Height, const QList<QRgb> &Palette);
    ~GifWriter();
    GifWriter(const GifWriter &) = delete;
    GifWriter &operator=(const GifWriter &) = delete;

    // Adds a frame shown for DelayCentiseconds (0 .. 65535). Only the
    // rectangle that differs from the previous frame is stored.
    void AddFrame(const QImage &Frame, int DelayCentiseconds);
    // Ends the stream and puts the file in place.
    void Finish();

private:
    static int WriteBytes(GifFileType *Gif, const unsigned char *Bytes, int Length);
    unsigned char IndexOf(QRgb Colour);
    QString Reason(int GifError) const;
    [[noreturn]] void Fail(int GifError);

    QString FFileName;
    QSaveFile FFile;
    GifFileType *FGif = nullptr;
    int FWidth;
    int FHeight;
    QList<QRgb> FPalette;
    QHash<QRgb, unsigned char> FIndex;
    QImage FPrevious;
    bool FWriteFailed = false;
};
