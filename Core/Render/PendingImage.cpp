/*
 * Holds what is needed to decode an image later, and decodes it into a texture on demand.
 * HeaderSize reads a PNG's width and height from its IHDR chunk without decoding, and ProbeSize
 * adds a range check. DecodeAhead copies the whole file into a job that DecodeAheadQueue decodes
 * on a worker. DecodeInto takes that job's pixels when their size matches the texture; otherwise
 * it reopens the file through the stored opener and decodes it with ImageLoader. The destructor
 * cancels a job that is still held.
 */
#include "Core/Render/PendingImage.h"
#include "Core/Base/Log.h"
#include "Core/Base/Stream.h"
#include "Core/Render/DecodeAheadQueue.h"
#include "Core/Render/ImageData.h"
#include "Core/Render/ImageLoader.h"
#include "Core/Render/Texture.h"

#include <cstring>

namespace render {

namespace {

u32 BigEndian(const u8* p)
{
    // Example: the bytes 00 00 01 2C give 300.
    return u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | u32(p[3]);
}

} // namespace

PendingImage::PendingImage(std::unique_ptr<base::StreamCreator> opener, std::wstring extension,
                           std::wstring name)
    : opener(std::move(opener)), extension(std::move(extension)), name(std::move(name))
{
}

PendingImage::~PendingImage()
{
    // A job scheduled by DecodeAhead and never taken by DecodeInto is handed back to the queue to
    // be cancelled.
    if (ahead)
        DecodeAheadQueue::Instance().Cancel(ahead);
}

void PendingImage::DecodeAhead(base::Stream& stream)
{
    const u32 size = stream.GetSize();
    // Only one job is kept per image: a second call while one is held does nothing, and so does an
    // empty stream or one that cannot seek to its start.
    if (ahead || size == 0 || stream.Seek(0, base::SeekBegin) != 0)
        return;
    auto job = std::make_shared<DecodeAheadJob>();
    job->file.resize(size);
    // On a short read the job is dropped without being scheduled and ahead stays null, so
    // DecodeInto decodes from the file itself.
    if (stream.Read(job->file.data(), size) != size)
        return;
    ahead = job;
    DecodeAheadQueue::Instance().Schedule(job);
}

bool PendingImage::HeaderSize(base::Stream& stream, const std::wstring& extension, u32& width, u32& height)
{
    if (ImageLoader::KindForExtension(extension.c_str()) != ImageLoader::Kind::Devil)
        return false;
    // The signature, then the first chunk: 13 bytes of IHDR, width and height first.
    static const u8 kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    u8 head[24];
    // The stream is rewound after the read whether or not enough bytes came.
    if (stream.Seek(0, base::SeekBegin) != 0)
        return false;
    const u32 got = stream.Read(head, sizeof head);
    stream.Seek(0, base::SeekBegin);
    // Bytes 8 to 11 hold the first chunk's length, which must be 13, and bytes 12 to 15 hold its
    // type. Width and height follow at offsets 16 and 20, four big-endian bytes each.
    if (got != sizeof head || std::memcmp(head, kSignature, 8) != 0 || BigEndian(head + 8) != 13 ||
        std::memcmp(head + 12, "IHDR", 4) != 0)
        return false;
    width = BigEndian(head + 16);
    height = BigEndian(head + 20);
    return true;
}

bool PendingImage::ProbeSize(base::Stream& stream, const std::wstring& extension, u32& width, u32& height)
{
    // Example: a 0 x 512 header makes HeaderSize return true but makes this return false.
    return HeaderSize(stream, extension, width, height) && width > 0 && height > 0 &&
           width <= u32(kMaxImageSide) && height <= u32(kMaxImageSide);
}

GEResultEnum PendingImage::DecodeInto(Texture& texture)
{
    if (ahead) {
        // Moving out of ahead empties it, so the job is taken at most once and the destructor has
        // nothing left to cancel.
        const std::shared_ptr<DecodeAheadJob> job = std::move(ahead);
        const std::unique_ptr<ImageDataPixels> decoded = DecodeAheadQueue::Instance().Take(job);
        // Pixels of another size, or none: the usual decoder runs and tells what is wrong.
        if (decoded && u32(decoded->GetWidth()) == texture.GetWidth() &&
            u32(decoded->GetHeight()) == texture.GetHeight())
            return texture.CreateFromImage(*decoded);
    }
    base::Stream* opened = nullptr;
    // Create must return 0 and yield a stream; anything else fails before decoding starts.
    if (!opener || opener->Create(&opened) != 0 || !opened) {
        GE_LOG(L"Texture '%s' could not be opened again to be decoded.\n") << name;
        return GE_FAIL;
    }
    std::unique_ptr<base::Stream> stream(opened);
    std::unique_ptr<ImageData> image(
        ImageLoader::Instance()->CreateImageData(stream.get(), extension.c_str(), nullptr));
    if (!image) {
        GE_LOG(L"Texture '%s' could not be decoded.\n") << name;
        return GE_FAIL;
    }
    // A decoded size that differs from the size the texture was made for fails, rather than
    // filling the texture with pixels of another size.
    if (u32(image->GetWidth()) != texture.GetWidth() || u32(image->GetHeight()) != texture.GetHeight()) {
        GE_LOG(L"Texture '%s' decodes as %d x %d, not as its header's %u x %u.\n")
            << name << image->GetWidth() << image->GetHeight() << texture.GetWidth() << texture.GetHeight();
        return GE_FAIL;
    }
    return texture.CreateFromImage(*image);
}

} // namespace render
