#pragma once
// A texture resource: a named image (plain file, layer of a layered image, or a
// sub-rectangle of an atlas texture) decoded and uploaded into a device texture.
#include "Core/Base/ImageInfo.h"
#include "Core/Resource/Resource.h"
#include "Core/Resource/ResourceHandle.h"
#include <memory>
#include <string>

namespace render {
class Render;
class Texture;
} // namespace render

namespace file {
class FileInfo;
class ImageContainer;
} // namespace file
namespace base {
class Stream;
}

namespace resource {

class ResourceTexture : public Resource, public base::ImageInfo {
public:
    // Every texture lookup tries these in order; the matched index picks the
    // decoder. ".bmp" decodes but is never searched for.
    static constexpr u32 kExtensionCount = 6;
    static const wchar_t* const kExtensions[kExtensionCount];

    ResourceTexture();
    ~ResourceTexture() override;

    // `name` is the resource's key; the image's own name is base::ImageInfo::name.
    using Resource::name;

    u32 Release() override;
    GEResultEnum DoLoad() override;
    GEResultEnum DoUnLoad() override;

    render::Texture* GetTexture() const { return texture.get(); }
    const ResourceHandle<ResourceTexture>& GetAtlas() const { return atlas; }

    // The extension a file found as `name` itself is decoded by: from its last dot,
    // empty when that dot belongs to a folder name.
    static std::wstring OwnExtension(const std::wstring& name);
    // A texture looked up by path and not found is remembered as missing for the run
    // (per data folder) and not looked up again, and so is an atlas page that could not
    // be used; this forgets every such miss.
    static void ForgetMisses();

    // While one stands, atlas pages that cannot be used are counted: the first is told
    // in its own line, the others only counted, so that whoever loads many frames tells
    // them in one line with the count. The innermost one counts.
    class PageTally {
    public:
        PageTally();
        ~PageTally();
        PageTally(const PageTally&) = delete;
        PageTally& operator=(const PageTally&) = delete;
        int Count() const { return count; }

    private:
        friend class ResourceTexture;
        PageTally* outer;
        int count = 0;
    };

    render::Render* renderer = nullptr;        // set by the caller before loading
    file::ImageContainer* container = nullptr; // not owned; null for plain files
    std::wstring nameInContainer;

private:
    // A line about an atlas page: written, or only counted by the standing tally once
    // it has counted one.
    static void TellPage(const std::wstring& line);
    GEResultEnum LoadAtlas();
    // Tells why the texture cannot load (through the page tally when it loads as an
    // atlas page); GE_FAIL.
    GEResultEnum Refuse(const std::wstring& line);
    // Loading as an atlas page: false (told) when a page of w x h cannot serve the
    // frame asking for it, being larger than a texture may be or far larger than
    // the frame's place on it says its page is.
    bool PageSizeServes(u32 w, u32 h);
    // The same from the page file's header, before any of it is decoded; true when the
    // header gives no size.
    bool PageHeaderServes(file::FileInfo& found, const std::wstring& extension);
    // Whether this member's frame lies inside its loaded page; told once per page.
    bool FrameInsidePage();
    // Makes the device texture of a PNG file with its size from the file's header and
    // its decoding put off; false when the image cannot wait.
    bool DeferDecoding(file::FileInfo& found, base::Stream& stream, const std::wstring& extension);
    // Whether a texture whose decoding is put off is decoded ahead on a worker thread:
    // where the renderer does that, and the texture's document (if any) asks for it;
    // an atlas asks as the document of the member that first loaded it does.
    bool DecodedAhead() const;
    // The same, from the header read ahead while the file's folder was listed, so that
    // the file is not opened now; false when there is none or it cannot wait.
    bool DeferFromHeadReadAhead(file::FileInfo& found, const std::wstring& extension);

    ResourceHandle<ResourceTexture> atlas;
    std::unique_ptr<render::Texture> texture;
    // A plain file's picture is wanted soon; an atlas page of a document that waits
    // for its first draw waits too, rather than decode every page of every sprite
    // folder at start-up.
    bool wantedAhead = true;
    // Set while this texture loads as the atlas page of that member.
    const ResourceTexture* pageOf = nullptr;
};

} // namespace resource
