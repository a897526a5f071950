#include "Core/Render/ResourceTexture.h"
#include "Core/Base/Log.h"
#include "Core/Base/MemoryStream.h"
#include "Core/Base/Stream.h"
#include "Core/File/FileManager.h"
#include "Core/File/ImageContainer.h"
#include "Core/Render/ImageData.h"
#include "Core/Render/ImageLoader.h"
#include "Core/Render/PendingImage.h"
#include "Core/Render/Render.h"
#include "Core/Render/Texture.h"
#include "Core/Resource/ResourceManager.h"
#include "Platform/Win32/Windows.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace resource {

namespace {

// Textures looked up by path and found in none of their forms, by data folder: a
// miss asked for again (once per build spot, say) is answered without the file
// system or another log line.
std::set<std::wstring>& KnownMisses()
{
    static std::set<std::wstring> misses;
    return misses;
}

std::wstring MissKey(const std::wstring& name)
{
    std::vector<wchar_t> folder(GetCurrentDirectoryW(0, nullptr) + 1u, L'\0');
    GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data());
    return std::wstring(folder.data()) + L"|" + name;
}

// Atlas pages, by data folder, that could not be used: each of their frames fails
// without a line of its own.
std::set<std::wstring>& RefusedPages()
{
    static std::set<std::wstring> pages;
    return pages;
}

// Atlas pages, by data folder, whose frames lying outside them were told.
std::set<std::wstring>& PagesWithFramesOutside()
{
    static std::set<std::wstring> pages;
    return pages;
}

ResourceTexture::PageTally*& CurrentTally()
{
    static ResourceTexture::PageTally* tally = nullptr;
    return tally;
}

// A size as the log lines write it: "1024x512".
std::wstring Size(float w, float h)
{
    return std::to_wstring(std::lround(w)) + L"x" + std::to_wstring(std::lround(h));
}

} // namespace

ResourceTexture::PageTally::PageTally() : outer(CurrentTally())
{
    CurrentTally() = this;
}

ResourceTexture::PageTally::~PageTally()
{
    CurrentTally() = outer;
}

void ResourceTexture::TellPage(const std::wstring& line)
{
    PageTally* tally = CurrentTally();
    if (!tally || tally->count++ == 0)
        GE_LOG(L"%s\n") << line;
}

const wchar_t* const ResourceTexture::kExtensions[kExtensionCount] = {L"",     L".dds", L".jpg",
                                                                      L".gif", L".png", L".tga"};

ResourceTexture::ResourceTexture() = default;

ResourceTexture::~ResourceTexture() = default;

void ResourceTexture::ForgetMisses()
{
    KnownMisses().clear();
    RefusedPages().clear();
    PagesWithFramesOutside().clear();
}

u32 ResourceTexture::Release()
{
    return ResourceManager::Free<ResourceTexture>(this);
}

std::wstring ResourceTexture::OwnExtension(const std::wstring& name)
{
    const size_t dot = name.rfind(L'.');
    if (dot == std::wstring::npos)
        return {};
    const size_t slash = name.find_last_of(L"/\\");
    if (slash != std::wstring::npos && slash > dot)
        return {};
    return name.substr(dot);
}

GEResultEnum ResourceTexture::Refuse(const std::wstring& line)
{
    if (pageOf)
        TellPage(line);
    else
        GE_LOG(L"%s\n") << line;
    return GE_FAIL;
}

GEResultEnum ResourceTexture::LoadAtlas()
{
    // A page that could not be used is told once, not again by each of its frames.
    const std::wstring page = MissKey(atlasPath);
    if (RefusedPages().count(page))
        return GE_FAIL;
    atlas = ResourceManager::Get<ResourceTexture>(atlasPath);
    if (!atlas) {
        GE_LOG(L"Texture '%s': no atlas '%s'.\n") << Resource::name << atlasPath;
        return GE_FAIL;
    }
    atlas->renderer = renderer;
    if (!atlas->IsLoaded()) {
        atlas->wantedAhead = !container || container->decodeAhead;
        atlas->pageOf = this;
        const GEResultEnum result = atlas->Load();
        atlas->pageOf = nullptr;
        if (result != GE_OK) {
            RefusedPages().insert(page);
            return result;
        }
    }
    return FrameInsidePage() ? GE_OK : GE_FAIL;
}

bool ResourceTexture::FrameInsidePage()
{
    // The frame's texels from its place on the page: a page of another size than the
    // frames were laid out on would stretch a corner of itself over each of them.
    const float pageW = atlas->width, pageH = atlas->height;
    const float texelScale = scale > 0.0f ? scale : 1.0f;
    const float frameW = width / texelScale, frameH = height / texelScale;
    if (u * pageW + frameW <= pageW + 1.0f && v * pageH + frameH <= pageH + 1.0f)
        return true;
    if (PagesWithFramesOutside().insert(MissKey(atlasPath)).second)
        TellPage(L"Atlas page '" + atlasPath + L"': frames lie outside its " + Size(pageW, pageH) +
                 L" (the first, '" + nameInContainer + L"', is " + Size(frameW, frameH) +
                 L"); they are drawn without art.");
    return false;
}

bool ResourceTexture::PageSizeServes(u32 w, u32 h)
{
    // What the device takes, and never more than a decoder does.
    u32 mostW = u32(render::kMaxImageSide), mostH = u32(render::kMaxImageSide);
    if (renderer && renderer->GetCaps().maxTextureWidth && renderer->GetCaps().maxTextureHeight) {
        mostW = std::min(mostW, renderer->GetCaps().maxTextureWidth);
        mostH = std::min(mostH, renderer->GetCaps().maxTextureHeight);
    }
    std::wstring why;
    if (w > mostW || h > mostH) {
        why = L"larger than the " + Size(float(mostW), float(mostH)) + L" a texture may be";
    } else if (pageOf->du > 0.0f && pageOf->dv > 0.0f && pageOf->width > 0.0f && pageOf->height > 0.0f) {
        // The frame asking for the page says how large a page it was laid out on.
        const float texelScale = pageOf->scale > 0.0f ? pageOf->scale : 1.0f;
        const float laidW = pageOf->width / texelScale / pageOf->du;
        const float laidH = pageOf->height / texelScale / pageOf->dv;
        if (float(w) > 2.0f * laidW + 1.0f || float(h) > 2.0f * laidH + 1.0f)
            why = L"but its frames are laid out on " + Size(laidW, laidH);
    }
    if (why.empty())
        return true;
    TellPage(L"Atlas page '" + Resource::name + L"' is " + Size(float(w), float(h)) + L", " + why +
             L"; its frames are drawn without art.");
    return false;
}

bool ResourceTexture::PageHeaderServes(file::FileInfo& found, const std::wstring& extension)
{
    u32 w = 0, h = 0;
    bool known = false;
    std::string head;
    if (found.container->HeadReadAhead(found.path, head)) {
        base::MemoryStream stream(head.data(), static_cast<u32>(head.size()));
        known = render::PendingImage::HeaderSize(stream, extension, w, h);
    } else if (std::unique_ptr<base::Stream> stream{found.container->OpenRead(found.path)}) {
        known = render::PendingImage::HeaderSize(*stream, extension, w, h);
    }
    return !known || PageSizeServes(w, h);
}

GEResultEnum ResourceTexture::DoLoad()
{
    u32 index = 0;
    std::unique_ptr<file::FileInfo> found;
    if (container) {
        std::unique_ptr<file::ImageFileInfo> layer(
            container->GetImageFileInfo(nameInContainer, kExtensions, kExtensionCount, &index));
        if (!layer) {
            GE_LOG(L"Texture '%s': no layer '%s'.\n") << Resource::name << nameInContainer;
            return GE_FAIL;
        }
        static_cast<base::ImageInfo&>(*this) = static_cast<const base::ImageInfo&>(*layer);
        // An atlas member draws from the atlas texture and has no pixels of its own.
        if (inAtlas)
            return LoadAtlas();
        found = std::move(layer);
    } else {
        const std::wstring miss = MissKey(Resource::name);
        if (KnownMisses().count(miss))
            return GE_FAIL;
        found.reset(
            file::FileManager::Instance()->GetFileInfo(Resource::name, kExtensions, kExtensionCount, &index));
        if (!found) {
            KnownMisses().insert(miss);
            return Refuse(L"Texture '" + Resource::name + L"' not found.");
        }
    }
    if (!found->container || index >= kExtensionCount)
        return Refuse(L"Texture '" + Resource::name + L"': the lookup gave no place to read from.");
    const std::wstring extension = index != 0 ? std::wstring(kExtensions[index])
                                              : OwnExtension(container ? nameInContainer : Resource::name);
    // A page is measured from its header first: one that cannot serve its frames is
    // never decoded.
    if (pageOf && !PageHeaderServes(*found, extension))
        return GE_FAIL;
    const bool defers = renderer && renderer->DefersDecoding() && !rawPixels;
    if (defers && DeferFromHeadReadAhead(*found, extension))
        return GE_OK;
    std::unique_ptr<base::Stream> stream(found->container->OpenRead(found->path));
    if (!stream)
        return Refuse(L"Texture '" + Resource::name + L"': '" + found->path + L"' could not be opened.");
    if (defers && DeferDecoding(*found, *stream, extension))
        return GE_OK;
    std::unique_ptr<render::ImageData> image(render::ImageLoader::Instance()->CreateImageData(
        stream.get(), extension.c_str(), container ? static_cast<const base::ImageInfo*>(this) : nullptr));
    if (!image)
        return Refuse(L"Texture '" + Resource::name + L"': '" + found->path + L"' could not be decoded.");
    // Pages of kinds whose header is not read above, before their pixels are.
    if (pageOf && !PageSizeServes(u32(image->GetWidth()), u32(image->GetHeight())))
        return GE_FAIL;
    if (!container) {
        width = static_cast<float>(image->GetWidth());
        height = static_cast<float>(image->GetHeight());
    }
    if (!renderer) {
        GE_LOG(L"Texture '%s': no renderer to make it with.\n") << Resource::name;
        return GE_FAIL;
    }
    render::Texture* made = nullptr;
    const GEResultEnum created = renderer->CreateTexture(&made);
    std::unique_ptr<render::Texture> device(made);
    if (created != GE_OK)
        return created;
    if (!device)
        return GE_FAIL;
    const GEResultEnum result = device->CreateFromImage(*image);
    // A texture that could not be filled is let go here: the resource stays
    // unloaded, so no UnLoad would ever free it.
    if (result != GE_OK)
        return result;
    texture = std::move(device);
    return GE_OK;
}

bool ResourceTexture::DeferDecoding(file::FileInfo& found, base::Stream& stream,
                                    const std::wstring& extension)
{
    u32 w = 0, h = 0;
    if (!render::PendingImage::ProbeSize(stream, extension, w, h))
        return false;
    std::unique_ptr<base::StreamCreator> opener(found.container->GetStreamCreator(found.path));
    if (!opener)
        return false;
    render::Texture* made = nullptr;
    if (renderer->CreateTexture(&made) != GE_OK || !made) {
        delete made;
        return false;
    }
    auto pending = std::make_unique<render::PendingImage>(std::move(opener), extension, Resource::name);
    if (DecodedAhead())
        pending->DecodeAhead(stream);
    made->Defer(w, h, std::move(pending));
    if (!container) {
        width = static_cast<float>(w);
        height = static_cast<float>(h);
    }
    texture.reset(made);
    return true;
}

bool ResourceTexture::DecodedAhead() const
{
    return renderer->DecodesAhead() && (container ? container->decodeAhead : wantedAhead);
}

bool ResourceTexture::DeferFromHeadReadAhead(file::FileInfo& found, const std::wstring& extension)
{
    // Decoding ahead reads the whole file now anyway.
    if (DecodedAhead())
        return false;
    std::string head;
    if (!found.container->HeadReadAhead(found.path, head))
        return false;
    base::MemoryStream stream(head.data(), static_cast<u32>(head.size()));
    return DeferDecoding(found, stream, extension);
}

GEResultEnum ResourceTexture::DoUnLoad()
{
    texture.reset();
    return GE_OK;
}

} // namespace resource
