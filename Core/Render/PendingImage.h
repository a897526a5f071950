#pragma once
// An image whose decoding waits until its texture is first used: how to open its file
// again, the decoder it takes and the name a failure is logged under. Its size comes
// from the file's header, read when the texture is made.
#include "Core/Base/Types.h"

#include <memory>
#include <string>

namespace base {
class Stream;
class StreamCreator;
} // namespace base

namespace render {

class Texture;
struct DecodeAheadJob;

class PendingImage {
public:
    PendingImage(std::unique_ptr<base::StreamCreator> opener, std::wstring extension, std::wstring name);
    ~PendingImage();
    PendingImage(const PendingImage&) = delete;
    PendingImage& operator=(const PendingImage&) = delete;

    // The width and height a PNG's header gives, whatever they are; false for a stream
    // that is no PNG. The stream is read from its start and left there.
    static bool HeaderSize(base::Stream& stream, const std::wstring& extension, u32& width, u32& height);
    // The same, and false too for a size no decoder accepts (its decoding is not put off).
    static bool ProbeSize(base::Stream& stream, const std::wstring& extension, u32& width, u32& height);

    // Reads the file from `stream` (this image's file, opened already) and has it
    // decoded on a worker thread, for a picture that is about to be shown; a file that
    // cannot be read is left to DecodeInto, which tells.
    void DecodeAhead(base::Stream& stream);
    bool IsDecodedAhead() const { return ahead != nullptr; }

    // Decodes the image into `texture`, which must have been made for its size, taking
    // what a worker decoded ahead where it could; failures are logged.
    GEResultEnum DecodeInto(Texture& texture);

    const std::wstring& Name() const { return name; }

private:
    std::unique_ptr<base::StreamCreator> opener;
    std::wstring extension;
    std::wstring name;
    std::shared_ptr<DecodeAheadJob> ahead; // set from DecodeAhead until DecodeInto
};

} // namespace render
