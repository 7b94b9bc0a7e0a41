/*
 * Encodes a series of images as a looping GIF through giflib, which hands its output to WriteBytes
 * and so to a QSaveFile. The constructor writes the header, the colour table and the loop
 * extension; AddFrame stores what changed against FPrevious, and Finish ends the stream and
 * commits the file. FGif tells whether the stream is open: Fail and Finish set it to null, and
 * after that AddFrame and Finish throw. FWriteFailed remembers a failed write, so that the message
 * can give the system's reason instead of giflib's code.
 */
#include "app/GifWriter.h"

#include "text/Exceptions.h"

#include <gif_lib.h>

#include <QVarLengthArray>

#include <algorithm>
#include <limits>

namespace {

// GIF colour tables hold a power of two entries, 2 to 256.
int TableSize(qsizetype Colours)
{
    // Doubles from 2 until the colours fit: 5 colours give 2, 4, 8; a single colour gives 2.
    int size = 2;
    while (size < Colours)
        size *= 2;
    return size;
}

int Distance(QRgb a, QRgb b)
{
    // The squared distance is enough for comparing and stays small: at most 3 * 255 * 255 =
    // 195075.
    const int r = qRed(a) - qRed(b), g = qGreen(a) - qGreen(b), bl = qBlue(a) - qBlue(b);
    return r * r + g * g + bl * bl;
}

} // namespace

GifWriter::GifWriter(const QString &FileName, int Width, int Height, const QList<QRgb> &Palette)
    : FFileName(FileName), FFile(FileName), FWidth(Width), FHeight(Height), FPalette(Palette)
{
    // The padding below reads the first entry, so the palette must not be empty.
    if (FPalette.isEmpty())
        FPalette.append(qRgb(0, 0, 0));
    // A pixel is stored as a one-byte index. Colours cut off here are drawn with the nearest one
    // that is left.
    if (FPalette.size() > 256)
        FPalette.resize(256);
    // GIF keeps width and height in 16 bits each.
    if (Width < 1 || Height < 1 || Width > 0xFFFF || Height > 0xFFFF)
        throw EFCreateError(QStringLiteral("Cannot create file %1: a GIF cannot be %2 x %3 pixels")
                                .arg(FileName)
                                .arg(Width)
                                .arg(Height));
    // Unbuffered, so that a failing write is seen at once and not lost in close().
    if (!FFile.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw EFCreateError(QStringLiteral("Cannot create file %1: %2").arg(FileName, FFile.errorString()));

    int error = 0;
    // The this pointer becomes the UserData that WriteBytes casts back.
    FGif = EGifOpen(this, &GifWriter::WriteBytes, &error);
    // A constructor that throws gets no destructor call, so Fail itself closes the stream and
    // cancels the file, here and below.
    if (!FGif)
        Fail(error);
    // Extensions written one by one are not seen by giflib's version check.
    EGifSetGifVersion(FGif, true);

    QVarLengthArray<GifColorType, 256> colours(TableSize(FPalette.size()));
    for (qsizetype i = 0; i < colours.size(); ++i) {
        // Entries beyond the palette repeat its first colour. IndexOf searches FPalette alone, so
        // no pixel refers to them.
        const QRgb c = i < FPalette.size() ? FPalette[i] : FPalette.first();
        colours[i] = GifColorType{GifByteType(qRed(c)), GifByteType(qGreen(c)), GifByteType(qBlue(c))};
    }
    ColorMapObject *map = GifMakeMapObject(int(colours.size()), colours.constData());
    if (!map)
        Fail(E_GIF_ERR_NOT_ENOUGH_MEM);
    const int put = EGifPutScreenDesc(FGif, Width, Height, 8, 0, map);
    // giflib keeps its own copy of the map, so ours is freed whether the call succeeded or not.
    GifFreeMapObject(map);
    if (put != GIF_OK)
        Fail(FGif->Error);

    // Loop for ever (NETSCAPE2.0, sub-block 1, count 0).
    const GifByteType application[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    const GifByteType loop[] = {1, 0, 0};
    if (EGifPutExtensionLeader(FGif, APPLICATION_EXT_FUNC_CODE) != GIF_OK
        || EGifPutExtensionBlock(FGif, sizeof application, application) != GIF_OK
        || EGifPutExtensionBlock(FGif, sizeof loop, loop) != GIF_OK || EGifPutExtensionTrailer(FGif) != GIF_OK)
        Fail(FGif->Error);
}

GifWriter::~GifWriter()
{
    if (FGif) {
        int error = 0;
        // Closing still writes through WriteBytes, so it has to come before cancelWriting and
        // while FFile exists. After Finish or Fail, FGif is null and this is skipped.
        EGifCloseFile(FGif, &error);
    }
    // Without Finish the temporary file goes and the target stays as it was.
    FFile.cancelWriting();
}

int GifWriter::WriteBytes(GifFileType *Gif, const unsigned char *Bytes, int Length)
{
    auto *self = static_cast<GifWriter *>(Gif->UserData);
    // After one failure nothing more goes to the file; the count 0 tells giflib that the write
    // failed.
    if (self->FWriteFailed)
        return 0;
    const qint64 written = self->FFile.write(reinterpret_cast<const char *>(Bytes), Length);
    if (written != Length) {
        self->FWriteFailed = true;
        return int(std::max<qint64>(written, 0));
    }
    return Length;
}

QString GifWriter::Reason(int GifError) const
{
    if (FWriteFailed || GifError == E_GIF_ERR_WRITE_FAILED)
        return FFile.errorString();
    const char *text = GifErrorString(GifError);
    return text ? QString::fromLatin1(text) : QStringLiteral("GIF error %1").arg(GifError);
}

void GifWriter::Fail(int GifError)
{
    // The reason is read before the clean-up, which works on the same FFile that the text comes
    // from.
    const QString reason = Reason(GifError);
    if (FGif) {
        int error = 0;
        EGifCloseFile(FGif, &error);
        FGif = nullptr;
    }
    FFile.cancelWriting();
    throw EStreamError(QStringLiteral("Cannot write file %1: %2").arg(FFileName, reason));
}

unsigned char GifWriter::IndexOf(QRgb Colour)
{
    // The top byte is set so that one colour has one key in FIndex, whatever its alpha byte holds.
    Colour |= 0xFF000000u;
    const auto known = FIndex.constFind(Colour);
    if (known != FIndex.constEnd())
        return *known;
    int best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    for (int i = 0; i < FPalette.size(); ++i) {
        const int d = Distance(Colour, FPalette[i]);
        // On equal distance the lower index stays. The answer is cached, so the palette is
        // searched once per colour.
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    FIndex.insert(Colour, (unsigned char)best);
    return (unsigned char)best;
}

void GifWriter::AddFrame(const QImage &Frame, int DelayCentiseconds)
{
    if (!FGif)
        throw EStreamError(QStringLiteral("Cannot write file %1: the file is closed").arg(FFileName));
    // RGB32 has four bytes a pixel, which lets the rows below be read as QRgb.
    const QImage image = Frame.convertToFormat(QImage::Format_RGB32);
    if (image.width() != FWidth || image.height() != FHeight)
        throw EStreamError(QStringLiteral("Cannot write file %1: a frame of another size").arg(FFileName));

    // The rectangle that changed since the previous frame; the rest stays on
    // the screen (disposal "do not dispose"). An unchanged frame stores one pixel.
    int left = 0, top = 0, right = FWidth - 1, bottom = FHeight - 1;
    if (!FPrevious.isNull()) {
        // Starts with an inside-out rectangle, so the first row that differs sets all sides. With
        // changes in columns 3 to 5 of rows 2 and 4, the result is left 3, right 5, top 2, bottom
        // 4: an image of 3 x 3.
        left = FWidth;
        top = FHeight;
        right = -1;
        bottom = -1;
        for (int y = 0; y < FHeight; ++y) {
            const auto *now = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            const auto *before = reinterpret_cast<const QRgb *>(FPrevious.constScanLine(y));
            int first = 0;
            while (first < FWidth && now[first] == before[first])
                ++first;
            if (first == FWidth)
                continue;
            int last = FWidth - 1;
            // Needs no lower bound: the pixel at first differs, so the loop stops there at the
            // latest.
            while (now[last] == before[last])
                --last;
            left = std::min(left, first);
            right = std::max(right, last);
            top = std::min(top, y);
            bottom = y;
        }
        // right is still -1 when no row differed.
        if (right < 0)
            left = top = right = bottom = 0;
    }

    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = std::clamp(DelayCentiseconds, 0, 0xFFFF);
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const size_t length = EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(FGif, GRAPHICS_EXT_FUNC_CODE, int(length), extension) != GIF_OK)
        Fail(FGif->Error);

    const int width = right - left + 1;
    if (EGifPutImageDesc(FGif, left, top, width, bottom - top + 1, false, nullptr) != GIF_OK)
        Fail(FGif->Error);
    QVarLengthArray<GifPixelType, 1024> line(width);
    for (int y = top; y <= bottom; ++y) {
        // The row pointer is moved to the left edge, so x counts within the rectangle.
        const auto *pixels = reinterpret_cast<const QRgb *>(image.constScanLine(y)) + left;
        for (int x = 0; x < width; ++x)
            line[x] = IndexOf(pixels[x]);
        if (EGifPutLine(FGif, line.data(), width) != GIF_OK)
            Fail(FGif->Error);
    }
    // Set only after the whole frame is written. A non-null FPrevious also tells Finish that there
    // is a picture.
    FPrevious = image;
}

void GifWriter::Finish()
{
    if (!FGif)
        throw EStreamError(QStringLiteral("Cannot write file %1: the file is closed").arg(FFileName));
    int error = 0;
    // Viewers refuse a GIF without a picture; the old file stays.
    if (FPrevious.isNull()) {
        EGifCloseFile(FGif, &error);
        FGif = nullptr;
        FFile.cancelWriting();
        throw EStreamError(QStringLiteral("Cannot write file %1: a GIF needs at least one frame").arg(FFileName));
    }
    const int closed = EGifCloseFile(FGif, &error);
    FGif = nullptr;
    // FWriteFailed is asked as well, so a write that failed at any time keeps the file from being
    // put in place.
    if (closed != GIF_OK || FWriteFailed) {
        FFile.cancelWriting();
        throw EStreamError(QStringLiteral("Cannot write file %1: %2").arg(FFileName, Reason(error)));
    }
    if (!FFile.flush() || !FFile.commit())
        throw EStreamError(QStringLiteral("Cannot write file %1: %2").arg(FFileName, FFile.errorString()));
}
