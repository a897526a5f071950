/*
 * Presents a layered image, stored as a folder of pre-cut pictures plus a layers.xml description,
 * as an image container. The constructor reads the description through the owning container.
 * ReadLayers turns each Layer element into a record, kept once per name in a sorted map that owns
 * it, and listed in document order (repeats included) in a vector of pointers into that map.
 * Lookups answer from the map or the vector. Opening, stream creation and head reads are passed to
 * the owner with the folder's name put before the path.
 */
#include "Core/File/PsdFolder.h"

#include "Core/Base/Log.h"
#include "Core/Base/StringEncoding.h"
#include "Core/File/FileContainer.h"
#include "Core/File/FileInfo.h"
#include "Core/File/FileManager.h"
#include "Core/File/Path.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <limits>
#include <new>

namespace file {

namespace {

// The lookup order of texture files (the name as given first).
const wchar_t* const kTextureExtensions[] = {L"", L".dds", L".jpg", L".gif", L".png", L".tga"};
// Must match the six entries above; HasImageFile passes the two together.
constexpr u32 kTextureExtensionCount = 6;

// A leading decimal integer as "%d" reads it (spaces, sign, digits), saturated to
// the int range; `fallback` when the attribute is absent or holds no number.
int IntAttribute(const tinyxml2::XMLElement* element, const char* name, int fallback)
{
    // " -12abc" gives -12, "x5" gives the fallback, and "99999999999" gives INT_MAX.
    const char* text = element->Attribute(name);
    if (!text)
        return fallback;
    while (std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    if (!std::isdigit(static_cast<unsigned char>(*text)))
        return fallback;
    i64 value = 0;
    for (; std::isdigit(static_cast<unsigned char>(*text)); ++text)
        value = std::min<i64>(value * 10 + (*text - '0'), i64(1) << 32);
    value = negative ? -value : value;
    return static_cast<int>(
        std::clamp<i64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// A leading floating-point number as "%lf" reads it; `fallback` when there is none.
double DoubleAttribute(const tinyxml2::XMLElement* element, const char* name, double fallback)
{
    const char* text = element->Attribute(name);
    if (!text)
        return fallback;
    char* end = nullptr;
    // strtod also skips leading spaces and takes exponents, hex, inf and nan; end stays at text
    // only when nothing was read.
    const double value = std::strtod(text, &end);
    return end == text ? fallback : value;
}

// value x scale computed in float and truncated toward zero, kept inside the int range.
int Scaled(int value, float scale)
{
    const float product = static_cast<float>(value) * scale;
    // A NaN or infinite product gives 0.
    if (!std::isfinite(product))
        return 0;
    if (product >= 2147483520.0f) // the largest float below 2^31
        return std::numeric_limits<int>::max();
    if (product <= -2147483648.0f)
        return std::numeric_limits<int>::min();
    return static_cast<int>(product);
}

std::wstring Lower(std::wstring text)
{
    // Each wide character is lowered on its own by towlower, under the current C locale.
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return text;
}

std::wstring PreparePrefix(const std::wstring& prefix)
{
    // Prefixes are normalized and lowered before they are compared with the stored layer names.
    return Lower(NormalizePath(prefix));
}

bool StartsWith(const std::wstring& text, const std::wstring& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

PsdFolder::PsdFolder(const std::wstring& folder, Container* owner, float contentScale)
    : contentScale(contentScale)
{
    // "a/b/" and "a/b" name the same folder; the paths below add their own '/'.
    const std::wstring trimmed = RemoveTrailingSeparators(folder);
    // A name that trims to nothing, such as "/", is kept as given.
    containerName = trimmed.empty() ? folder : trimmed;
    this->owner = owner;
    // Without an owner there is nothing to read from: the folder has no layers, and every lookup
    // through the owner fails.
    if (!owner)
        return;
    const std::wstring xmlPath = InFolder(L"layers.xml");
    // Asked through the owner, so the description is found wherever the owner finds files.
    std::unique_ptr<FileInfo> info(owner->GetFileInfo(xmlPath));
    if (!info || !info->container)
        return; // a folder without a description simply has no layers
    std::unique_ptr<base::Stream> stream(info->container->OpenRead(info->path));
    if (!stream) {
        GE_LOG(L"Layered image folder '%s': '%s' could not be opened.\n") << containerName << xmlPath;
        return;
    }
    const u32 size = stream->GetSize();
    // One extra byte holds the terminator; nothrow turns a size too large to allocate into a
    // logged, empty folder rather than an exception.
    std::unique_ptr<char[]> text(new (std::nothrow) char[size_t(size) + 1]);
    if (!text) {
        GE_LOG(L"Layered image folder '%s': no memory for '%s'.\n") << containerName << xmlPath;
        return;
    }
    if (stream->Read(text.get(), size) != size) {
        GE_LOG(L"Layered image folder '%s': '%s' is short.\n") << containerName << xmlPath;
        return;
    }
    text[size] = '\0';
    // The text ends at its first NUL byte, as for every text file of the engine.
    ReadLayers(text.get(), std::strlen(text.get()));
}

// layerList holds pointers into the records owned by layers, so it is emptied first.
PsdFolder::~PsdFolder()
{
    layerList.clear();
    layers.clear();
}

void PsdFolder::ReadLayers(const char* text, size_t length)
{
    tinyxml2::XMLDocument document;
    if (document.Parse(text, length) != tinyxml2::XML_SUCCESS) {
        GE_LOG(L"Layered image folder '%s': layers.xml is not well-formed XML (%s, line %d).\n")
            << containerName << ConvertToWide(document.ErrorName(), StringEncoding::Raw)
            << document.ErrorLineNum();
        return;
    }
    const tinyxml2::XMLElement* root = document.FirstChildElement("Layers");
    if (!root) {
        GE_LOG(L"Layered image folder '%s': layers.xml has no 'Layers' element.\n") << containerName;
        return;
    }
    // The manager's scale is read once and applied to every layer's place and size.
    const float imageScale = FileManager::Instance()->imageScale;
    // A place or size no picture can have (negative, beyond any texture, no number).
    // The whole number is looked at: "1e30" would read as 1.
    constexpr int kMostSize = 16384, kMostPlace = 65536;
    const auto impossible = [](const tinyxml2::XMLElement* element) {
        // The attributes are checked in this order, and the first one out of range is named; an
        // absent attribute passes.
        for (const char* name : {"x", "y", "width", "height"}) {
            const char* written = element->Attribute(name);
            if (!written)
                continue;
            char* end = nullptr;
            const double value = std::strtod(written, &end);
            // Sizes are told from places by their first letter: width and height are checked
            // against 0..16384, x and y against -65536..65536.
            const bool size = name[0] == 'w' || name[0] == 'h';
            if (end == written ||
                !(size ? value >= 0.0 && value <= kMostSize : value >= -kMostPlace && value <= kMostPlace))
                return name;
        }
        return static_cast<const char*>(nullptr);
    };
    // Atlas coordinates are fractions of the atlas: others (or no number) are clamped.
    int clampedAtlas = 0;
    // 1.2 gives 1 and -0.1 gives 0, each counted once for the log; a value inside 0..1 passes
    // unchanged.
    const auto fraction = [&clampedAtlas](double value) {
        if (value >= 0.0 && value <= 1.0)
            return value;
        ++clampedAtlas;
        return value > 1.0 ? 1.0 : 0.0;
    };
    int refused = 0;
    std::wstring first;
    for (const tinyxml2::XMLElement* element = root->FirstChildElement("Layer"); element;
         element = element->NextSiblingElement("Layer")) {
        const char* nameText = element->Attribute("name");
        if (!nameText)
            break; // a nameless entry ends the description; the layers before it stay
        std::wstring name;
        // A name that cannot be converted skips only this layer; the elements after it are still
        // read.
        if (!TryConvertToWide(nameText, name, L"layers.xml layer name"))
            continue;
        // Such a layer is still read, its values kept inside that range: a size past any
        // texture would overflow where the picture's pixels are counted.
        if (const char* bad = impossible(element)) {
            // Every such layer is counted, but only the first is described in the log.
            if (!refused++)
                first = L"the " + ConvertToWide(bad) + L" '" +
                        ConvertToWide(element->Attribute(bad), StringEncoding::Ansi) + L"' of '" + name +
                        L"'";
        }
        // The value is clamped before scaling: a width of "20000" at scale 0.5 becomes 16384 and
        // then 8192. An absent or non-numeric attribute reads as 0.
        const auto read = [&](const char* attribute, int least, int most) {
            return Scaled(std::clamp(IntAttribute(element, attribute, 0), least, most), imageScale);
        };
        const int x = read("x", -kMostPlace, kMostPlace);
        const int y = read("y", -kMostPlace, kMostPlace);
        const int w = read("width", 0, kMostSize);
        const int h = read("height", 0, kMostSize);
        // Opacity defaults to fully opaque and is kept within 0..255.
        const u32 opacity = static_cast<u32>(std::clamp(IntAttribute(element, "opacity", 255), 0, 255));
        const u32 index = static_cast<u32>(IntAttribute(element, "ind", 0));

        // The first element with a name makes its record. A later element with the same name adds
        // no record, but the push below still lists the first record again.
        auto [it, inserted] = layers.try_emplace(name);
        if (inserted) {
            it->second = std::make_unique<base::ImageInfo>(name, x, y, w, h, opacity, index, true, false,
                                                           contentScale);
            // Only the entry that is kept takes atlas data: a repeated name changes nothing.
            if (const char* atlas = element->Attribute("atlas")) {
                std::wstring atlasName;
                if (TryConvertToWide(atlas, atlasName, L"layers.xml atlas name")) {
                    const double tu1 = fraction(DoubleAttribute(element, "tu1", 0.0));
                    const double tv1 = fraction(DoubleAttribute(element, "tv1", 0.0));
                    const double tu2 = fraction(DoubleAttribute(element, "tu2", 1.0));
                    const double tv2 = fraction(DoubleAttribute(element, "tv2", 1.0));
                    base::ImageInfo& info = *it->second;
                    info.inAtlas = true;
                    // The atlas is named from this folder's root path: with the root "data/ui/"
                    // and the atlas "a.dds", it is "data/ui/a.dds".
                    info.atlasPath = GetRootPath() + atlasName;
                    info.u = static_cast<float>(tu1);
                    // v is measured from the other edge: tv1 0.1 and tv2 0.7 give v = 0.3 and dv =
                    // 0.6.
                    info.v = static_cast<float>(1.0 - tv2);
                    info.du = static_cast<float>(tu2 - tu1);
                    info.dv = static_cast<float>(tv2 - tv1);
                }
            }
        }
        layerList.push_back(it->second.get());
    }
    if (refused)
        GE_LOG(
            L"Layered image folder '%s': %d layers have a place or size no picture can have (%s); they are "
            L"read into sizes of 0 to 16384 and places of -65536 to 65536.\n")
            << containerName << refused << first;
    if (layerList.empty())
        GE_LOG(L"Layered image folder '%s': layers.xml names no layer; the folder shows nothing.\n")
            << containerName;
    if (clampedAtlas)
        GE_LOG(
            L"Layered image folder '%s': %d atlas coordinates are no fraction of the atlas; they are clamped "
            L"to 0 or 1.\n")
            << containerName << clampedAtlas;
}

std::wstring PsdFolder::InFolder(const std::wstring& path) const
{
    // An empty container name leaves paths as they are; otherwise "bg.png" in "ui/menu" becomes
    // "ui/menu/bg.png".
    return containerName.empty() ? path : containerName + L"/" + path;
}

base::Stream* PsdFolder::OpenRead(const std::wstring& path)
{
    if (!owner)
        return nullptr;
    // Through the lookup, so that a folder inside a mounted archive reads from it.
    std::unique_ptr<FileInfo> info(owner->GetFileInfo(InFolder(path)));
    // A lookup that finds the file but no container to open it from also gives null.
    if (!info || !info->container)
        return nullptr;
    return info->container->OpenRead(info->path);
}

base::StreamCreator* PsdFolder::GetStreamCreator(const std::wstring& path)
{
    return owner ? owner->GetStreamCreator(InFolder(path)) : nullptr;
}

bool PsdFolder::HeadReadAhead(const std::wstring& path, std::string& head)
{
    return owner && owner->HeadReadAhead(InFolder(path), head);
}

std::wstring PsdFolder::GetRootPath()
{
    // An owner root of "data/" and the folder "ui" give "data/ui/"; with no owner, the folder part
    // alone is returned.
    return (owner ? owner->GetRootPath() : std::wstring()) + InFolder(L"");
}

ImageFileInfo* PsdFolder::GetImageFileInfo(const std::wstring& name, const wchar_t* const* extensions,
                                           u32 count, u32* outIndex)
{
    // The name is looked up exactly as given, with no lowering.
    const auto it = layers.find(name);
    if (it == layers.end())
        return nullptr;
    const base::ImageInfo& layer = *it->second;
    std::wstring path = name;
    // An atlas member is drawn from the atlas: it needs no file of its own.
    if (!layer.inAtlas && extensions && count > 0) {
        if (!owner)
            return nullptr;
        u32 index = 0;
        std::unique_ptr<FileInfo> found(owner->GetFileInfo(InFolder(name), extensions, count, &index));
        // An index outside the given list is treated as not found.
        if (!found || index >= count)
            return nullptr;
        if (outIndex)
            *outIndex = index;
        // The path names the file that was found, such as "bg" plus ".png".
        path = name + extensions[index];
    }
    // A new record that the caller frees; it copies the layer's values, so later changes to either
    // leave the other as it is.
    auto* info = new ImageFileInfo;
    static_cast<base::ImageInfo&>(*info) = layer;
    // Qualified because the record also carries the layer record's own name; this one is the
    // file's.
    info->FileInfo::name = GetFileNameWithoutExtension(name);
    info->path = path;
    // Opening this record's path comes back to this folder's OpenRead, which adds the folder name.
    info->container = this;
    const auto* files = dynamic_cast<const FileContainer*>(owner);
    // The archive flag is taken from the owner only when the owner is a FileContainer; otherwise
    // it is 0.
    info->inArchive = files ? files->inArchive : 0;
    return info;
}

base::ImageInfo* PsdFolder::FindLayer(const std::wstring& name)
{
    const auto it = layers.find(name);
    return it == layers.end() ? nullptr : it->second.get();
}

base::ImageInfo* PsdFolder::GetLayer(i32 index)
{
    // Out-of-range indexes, negative ones included, give null.
    if (index < 0 || static_cast<size_t>(index) >= layerList.size())
        return nullptr;
    return layerList[static_cast<size_t>(index)];
}

i32 PsdFolder::GetLayerCount()
{
    // Counts the entries in document order, so a repeated name counts once per element.
    return static_cast<i32>(layerList.size());
}

u32 PsdFolder::ListLayers(const std::wstring& prefix, bool recursive, std::vector<std::wstring>& out,
                          bool stripPrefix)
{
    const std::wstring prepared = PreparePrefix(prefix);
    const size_t len = prepared.size();
    for (const base::ImageInfo* layer : layerList) {
        const std::wstring& name = layer->name;
        if (!StartsWith(name, prepared))
            continue;
        // A non-recursive listing drops names with a '/' after the prefix: under "ui/", "ui/bg" is
        // listed and "ui/a/bg" is not.
        if (!recursive && name.find(L'/', len) != std::wstring::npos)
            continue;
        // Names are appended to `out` without clearing it, in document order; the result is always
        // 0.
        out.push_back(stripPrefix ? name.substr(len) : name);
    }
    return 0;
}

// The third parameter is unused: folder names always come relative to the prefix.
u32 PsdFolder::ListFolders(const std::wstring& prefix, std::vector<std::wstring>& out, bool)
{
    const std::wstring prepared = PreparePrefix(prefix);
    const size_t len = prepared.size();
    bool any = false;
    std::wstring previous;
    // Names under one folder are neighbours in the map's order, so each folder shows once.
    for (const auto& [name, layer] : layers) {
        if (!StartsWith(name, prepared))
            continue;
        const size_t slash = name.find(L'/', len);
        if (slash == std::wstring::npos)
            continue;
        // Under "ui/", the names "ui/a/x", "ui/a/y" and "ui/b/z" give "a" and then "b".
        std::wstring folder = name.substr(len, slash - len);
        if (any && folder == previous)
            continue;
        any = true;
        previous = folder;
        out.push_back(std::move(folder));
    }
    return 0;
}

bool PsdFolder::HasLayer(const std::wstring& name)
{
    // The name is lowered before the lookup, unlike in FindLayer and GetImageFileInfo.
    return layers.count(Lower(name)) != 0;
}

bool PsdFolder::HasImageFile(const std::wstring& name)
{
    if (!owner)
        return false;
    u32 index = 0;
    std::unique_ptr<FileInfo> found(
        owner->GetFileInfo(InFolder(name), kTextureExtensions, kTextureExtensionCount, &index));
    return found != nullptr;
}

bool PsdFolder::IsFolder(const std::wstring& name)
{
    const std::wstring prepared = PreparePrefix(name);
    // lower_bound starts at the first name not ordered before the prefix. The names that start
    // with the prefix follow one another, so the loop ends at the first name that does not.
    for (auto it = layers.lower_bound(prepared); it != layers.end() && StartsWith(it->first, prepared); ++it)
        if (it->first.size() > prepared.size())
            return true;
    return false;
}

} // namespace file
