/*
 * Loads a bitmap font from the XML form of a BMFont description and draws text with it. DoLoad
 * reads the resource name plus ".fnt" into memory and hands it, with its folder, to Parse. Parse
 * checks the info, common, pages, chars and kernings elements in turn, loads each page image
 * through renderer, and fills the glyph map scaled by the texture scale and the application text
 * scale; any fault clears pages and glyphs. RenderText groups drawable glyphs into per-page runs,
 * breaks the text into lines under maxWidth, then places each line's glyphs. It leases vertex and
 * index space per run and issues one indexed draw per filled lease; emit uses up the run counts
 * one glyph at a time, so both passes must skip the same characters.
 */
#include "Core/Render/BMFont.h"
#include "Core/App/Application.h"
#include "Core/Base/CsvLineTokenizer.h"
#include "Core/Base/Log.h"
#include "Core/Base/StringEncoding.h"
#include "Core/File/FileInfo.h"
#include "Core/File/FileManager.h"
#include "Core/Render/BufferDoubleCache.h"
#include "Core/Render/Graphics.h"
#include "Core/Render/Image.h"
#include "Core/Render/Render.h"
#include "Core/Render/RenderTarget.h"
#include "Core/Render/ResourceTexture.h"
#include "Core/Render/ShaderTextured.h"
#include "Core/Render/Vertex.h"
#include "Core/Resource/ResourceManager.h"
#include <tinyxml2.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace render {

namespace {

// A list that keeps its first N entries inside the call and spills to the heap only
// for longer texts.
template <class T, size_t N> class InlineList {
public:
    // The first N values go into fixed and the rest into spill, while count tracks both. With N =
    // 256, the 300th value pushed (index 299) lands in spill[43].
    void push_back(const T& value)
    {
        if (count < N)
            fixed[count] = value;
        else
            spill.push_back(value);
        ++count;
    }
    // There is no bounds check: i must be below size(), or the spill index reads past the vector.
    T& operator[](size_t i) { return i < N ? fixed[i] : spill[i - N]; }
    const T& operator[](size_t i) const { return i < N ? fixed[i] : spill[i - N]; }
    size_t size() const { return count; }
    bool empty() const { return count == 0; }

private:
    // Only the first min(count, N) entries hold pushed values; the rest are default-constructed.
    std::array<T, N> fixed;
    std::vector<T> spill;
    size_t count = 0;
};

// One laid-out line: first and count give its range in the text, width is its measured width, and
// spaces is the number of spaces justification may widen. wrapped marks a line ended by maxWidth
// rather than by a line break or the text's end.
struct LineRecord {
    float width = 0.0f;
    u32 first = 0;
    u32 count = 0;
    // For a line broken at a space run, this counts only the spaces before that run; the run
    // itself is left off the line.
    u32 spaces = 0;
    float xOffset = 0.0f;
    u8 wrapped = 0;
};

// Consecutive drawable glyphs on the same page.
struct PageRun {
    // glyphs counts consecutive drawable glyphs sharing page; spaces and line breaks between them
    // do not end a run.
    u32 glyphs = 0;
    u32 page = 0;
};

// Only space (32) and tab (9) count as spaces; any other whitespace character is measured and
// drawn as a glyph.
bool IsSpace(u32 c)
{
    return c == 32 || c == 9;
}

float TextScale()
{
    const float scale = GetApplication()->textScale;
    // A NaN or infinite scale falls back to 1 so it cannot reach the glyph metrics; zero and
    // negative values pass through.
    return std::isfinite(scale) ? scale : 1.0f;
}

// Fails when the attribute is missing or does not begin with a number, and leaves out untouched.
// Text after the digits is ignored, so "12px" reads 12.
[[nodiscard]] bool ReadU32(const tinyxml2::XMLElement* element, const char* name, u32& out)
{
    const char* text = element->Attribute(name);
    unsigned value = 0;
    if (!text || std::sscanf(text, "%u", &value) != 1)
        return false;
    out = value;
    return true;
}

[[nodiscard]] bool ReadFloat(const tinyxml2::XMLElement* element, const char* name, float& out)
{
    const char* text = element->Attribute(name);
    float value = 0.0f;
    // Non-finite values are refused here so that every later product with the scales stays finite.
    if (!text || std::sscanf(text, "%f", &value) != 1 || !std::isfinite(value))
        return false;
    out = value;
    return true;
}

// Accepts the words "true" and "false" or any unsigned number, where nonzero means true ("2" gives
// 1). On failure out is left unchanged.
[[nodiscard]] bool ReadBool(const tinyxml2::XMLElement* element, const char* name, u8& out)
{
    const char* text = element->Attribute(name);
    if (!text)
        return false;
    if (std::strcmp(text, "true") == 0 || std::strcmp(text, "false") == 0) {
        // Only "true" or "false" reach this line, so the first letter alone tells them apart.
        out = text[0] == 't';
        return true;
    }
    unsigned value = 0;
    if (std::sscanf(text, "%u", &value) != 1)
        return false;
    out = value != 0;
    return true;
}

// "a,b,c": exactly `count` comma-separated fields.
template <class T> bool ReadList(const tinyxml2::XMLElement* element, const char* name, T* out, u32 count)
{
    const char* text = element->Attribute(name);
    if (!text)
        return false;
    // Each field must be a whole number text accepted by strtod, finite and within T's range.
    // "1,2,3,4" with count 4 fills four entries; "1,2,3" fails at the end, and a fifth field fails
    // before it is parsed. A fraction such as "1.5" is truncated to 1 for integer T.
    CsvLineTokenizer tokens(text, ',');
    std::string token;
    u32 read = 0;
    while (tokens.NextToken(&token)) {
        if (read == count)
            return false;
        char* end = nullptr;
        const double value = std::strtod(token.c_str(), &end);
        if (token.empty() || *end != '\0' || !std::isfinite(value))
            return false;
        // The range is checked before the cast because converting an out-of-range double to an
        // integer type is undefined.
        if (value < double(std::numeric_limits<T>::lowest()) || value > double(std::numeric_limits<T>::max()))
            return false;
        out[read++] = static_cast<T>(value);
    }
    return read == count;
}

} // namespace

BMFont::BMFont() = default;

BMFont::~BMFont() = default;

u32 BMFont::Release()
{
    // The returned count is whatever ResourceManager::Free reports for this font.
    return resource::ResourceManager::Free<BMFont>(this);
}

void BMFont::ReleasePages()
{
    // Clearing the unique_ptr vector destroys every page Image the font owns.
    pages.clear();
}

GEResultEnum BMFont::DoLoad()
{
    const std::wstring path = name + L".fnt";
    std::unique_ptr<file::FileInfo> info(file::FileManager::Instance()->GetFileInfo(path));
    if (!info || !info->container) {
        GE_LOG(L"Font '%s' not found.\n") << path;
        return GE_FAIL;
    }
    std::unique_ptr<base::Stream> stream(info->container->OpenRead(info->path));
    if (!stream) {
        GE_LOG(L"Font '%s' could not be opened.\n") << path;
        return GE_FAIL;
    }
    const u32 length = stream->GetSize();
    // One byte beyond length stays zero, so the buffer is null-terminated even though Parse is
    // also given the length.
    std::vector<char> data(size_t(length) + 1, '\0');
    // A short read fails the load rather than parsing truncated XML.
    if (stream->Read(data.data(), length) != length) {
        GE_LOG(L"Font '%s': the file could not be read whole.\n") << path;
        return GE_FAIL;
    }
    // The folder keeps its trailing separator so Parse can append page file names to it directly:
    // "fonts/ui.fnt" gives "fonts/", and a bare name gives an empty folder.
    const size_t slash = path.find_last_of(L"/\\");
    const std::wstring folder = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
    return Parse(data.data(), length, folder);
}

GEResultEnum BMFont::DoUnLoad()
{
    ReleasePages();
    return GE_OK;
}

const BMFont::Glyph* BMFont::FindGlyph(u32 c) const
{
    const auto found = glyphs.find(c);
    // The pointer refers into the map and stays valid until glyphs is modified.
    return found == glyphs.end() ? nullptr : &found->second;
}

bool BMFont::HasGlyph(wchar_t c) const
{
    // The wide character is widened to u32 and looked up by that code point.
    return FindGlyph(static_cast<u32>(c)) != nullptr;
}

GEResultEnum BMFont::Parse(const char* data, size_t length, const std::wstring& folder)
{
    // A refused font answers for nothing it parsed before the fault.
    auto fail = [this](const std::wstring& why) {
        GE_LOG(L"Font '%s': %s.\n") << name << why;
        ReleasePages();
        glyphs.clear();
        return GE_FAIL;
    };
    // Cleared first so a second parse never merges glyph ids left from an earlier file.
    glyphs.clear();
    tinyxml2::XMLDocument document;
    if (document.Parse(data, length) != tinyxml2::XML_SUCCESS)
        return fail(L"not a valid XML document");
    const tinyxml2::XMLElement* root = document.FirstChildElement("font");
    if (!root)
        return fail(L"no \"font\" element");

    const float textScale = TextScale();
    const float imageScale = file::FileManager::Instance()->fontImageScale;
    // Only a finite, positive image scale is taken; anything else leaves glyph texels unscaled.
    textureScale = std::isfinite(imageScale) && imageScale > 0.0f ? imageScale : 1.0f;

    const tinyxml2::XMLElement* info = root->FirstChildElement("info");
    if (!info)
        return fail(L"no \"info\" element");
    const char* faceText = info->Attribute("face");
    // Each value must parse, so an attribute such as bold="yes" refuses the whole font.
    if (!faceText || !ReadFloat(info, "size", size) || !ReadBool(info, "bold", bold) ||
        !ReadBool(info, "italic", italic))
        return fail(L"\"info\" lacks face, size, bold or italic");
    face = faceText;
    // Writers store a size matched to the glyph height rather than the cell as its negative.
    if (size < 0.0f) {
        GE_LOG(L"Font '%s': the size %g is negative; it is read as %g.\n")
            << name << static_cast<double>(size) << static_cast<double>(-size);
        size = -size;
    }
    // Scaling follows the sign fix: a size of -32 with a text scale of 1.5 becomes 48.
    size *= textScale;
    // Some writers spell the attribute "chasrset".
    const char* charsetText = info->Attribute("charset");
    if (!charsetText)
        charsetText = info->Attribute("chasrset");
    if (!charsetText)
        return fail(L"\"info\" has no charset");
    charset = charsetText;
    u8 unicode = 0;
    if (!ReadBool(info, "unicode", unicode))
        return fail(L"\"info\" has no unicode flag");
    // Glyph ids are later matched against wchar_t code points from the text, and only unicode
    // fonts are accepted.
    if (!unicode)
        return fail(L"only unicode fonts are supported");
    // padding is read as four integers and spacing as two floats; each list must have exactly that
    // many fields.
    if (!ReadFloat(info, "stretchH", stretchH) || !ReadBool(info, "smooth", smooth) ||
        !ReadU32(info, "aa", aa) || !ReadList(info, "padding", padding, 4) ||
        !ReadList(info, "spacing", spacing, 2) || !ReadU32(info, "outline", outline))
        return fail(L"\"info\" lacks stretchH, smooth, aa, padding, spacing or outline");

    const tinyxml2::XMLElement* common = root->FirstChildElement("common");
    if (!common)
        return fail(L"no \"common\" element");
    u32 pageCount = 0, packed = 0, alpha = 0, red = 0, green = 0, blue = 0;
    if (!ReadFloat(common, "lineHeight", lineHeight) || !ReadFloat(common, "base", base) ||
        !ReadFloat(common, "scaleW", scaleW) || !ReadFloat(common, "scaleH", scaleH) ||
        !ReadU32(common, "pages", pageCount) || !ReadU32(common, "packed", packed) ||
        !ReadU32(common, "alphaChnl", alpha) || !ReadU32(common, "redChnl", red) ||
        !ReadU32(common, "greenChnl", green) || !ReadU32(common, "blueChnl", blue))
        return fail(L"\"common\" lacks an attribute");
    // lineHeight and base are screen metrics and take the text scale; scaleW and scaleH describe
    // page texels and are left as read.
    lineHeight *= textScale;
    base *= textScale;
    // Only this exact combination of packed and channel values is accepted; any other fails the
    // font.
    if (packed != 0 || alpha != 0 || red != 4 || green != 4 || blue != 4)
        return fail(L"unsupported channel layout (packed 0, alphaChnl 0, red/green/blueChnl 4 expected)");
    // The accepted range for both is above 0 and at most 16384.
    if (!(scaleW > 0.0f && scaleW <= 16384.0f && scaleH > 0.0f && scaleH <= 16384.0f))
        return fail(L"its page size (scaleW, scaleH) is not one a texture can have");

    // Each page entry is an image: a count far beyond any real font is a broken file.
    constexpr u32 kMaxPages = 1024;
    // The count is checked before resize so a huge value cannot allocate that many slots.
    if (pageCount > kMaxPages)
        return fail(L"too many pages");
    // Old images go before the resize, so a reparse never keeps a stale image at an id the new
    // file does not name.
    ReleasePages();
    pages.resize(pageCount);
    // Some writers give each page a "pages" element of its own: the pages of all count.
    int pageLists = 0;
    for (const tinyxml2::XMLElement* pageList = root->FirstChildElement("pages"); pageList;
         pageList = pageList->NextSiblingElement("pages")) {
        ++pageLists;
        for (const tinyxml2::XMLElement* page = pageList->FirstChildElement("page"); page;
             page = page->NextSiblingElement("page")) {
            u32 id = 0;
            const char* file = page->Attribute("file");
            if (!ReadU32(page, "id", id) || !file)
                return fail(L"a page lacks id or file");
            // A repeated id passes this check; reset below destroys the earlier image and keeps
            // the later one.
            if (id >= pageCount)
                return fail(L"a page id is not below the page count");
            std::wstring fileName;
            // The file name must convert from UTF-8 to wide text before it can be joined to the
            // folder.
            if (!TryConvertToWide(file, fileName, L"font page name"))
                return fail(L"a page file name is not UTF-8");
            Image* image = nullptr;
            // Pages load through renderer, so with no renderer set, any font that lists a page
            // fails.
            if (!renderer || renderer->LoadTexture(folder + fileName, nullptr, &image) != GE_OK)
                return fail(L"a page texture could not be loaded");
            // From here on the vector owns the image LoadTexture returned.
            pages[id].reset(image);
        }
    }
    if (pageLists == 0)
        return fail(L"no \"pages\" element");
    if (pageLists > 1)
        GE_LOG(L"Font '%s': its pages stand in %d \"pages\" elements; the pages of all are read.\n")
            << name << pageLists;

    const tinyxml2::XMLElement* chars = root->FirstChildElement("chars");
    if (!chars)
        return fail(L"no \"chars\" element");
    for (const tinyxml2::XMLElement* c = chars->FirstChildElement("char"); c;
         c = c->NextSiblingElement("char")) {
        u32 id = 0;
        Glyph read;
        // Every attribute is required; a char missing any one of them fails the font.
        if (!ReadU32(c, "id", id) || !ReadFloat(c, "x", read.x) || !ReadFloat(c, "y", read.y) ||
            !ReadFloat(c, "width", read.width) || !ReadFloat(c, "height", read.height) ||
            !ReadFloat(c, "xoffset", read.xoffset) || !ReadFloat(c, "yoffset", read.yoffset) ||
            !ReadFloat(c, "xadvance", read.xadvance) || !ReadU32(c, "page", read.page) ||
            !ReadU32(c, "chnl", read.chnl))
            return fail(L"a char lacks an attribute");
        // A glyph outside its page, on a page the font lacks, or moved further than any
        // picture is wide would draw nothing (or garbage) where its text should be.
        constexpr float kFar = 16384.0f;
        // The check uses the file's own coordinates, before any scaling. With scaleW 512, x 500
        // and width 20 fails because 520 > 512.
        const bool onPage = read.x >= 0.0f && read.y >= 0.0f && read.width >= 0.0f && read.height >= 0.0f &&
                            read.x + read.width <= scaleW && read.y + read.height <= scaleH;
        if (!onPage || read.page >= pageCount || std::fabs(read.xoffset) > kFar ||
            std::fabs(read.yoffset) > kFar || std::fabs(read.xadvance) > kFar)
            return fail(L"a char lies outside its page or is moved beyond any picture");
        // A repeated id overwrites the earlier entry's fields; kerning is still empty at this
        // point.
        Glyph& glyph = glyphs[id];
        // Texel values take only the texture scale, and screen values take both scales. With x
        // 100, texture scale 2 and text scale 1.5, texX is 200 and x is 300.
        glyph.texX = read.x * textureScale;
        glyph.texY = read.y * textureScale;
        glyph.texWidth = read.width * textureScale;
        glyph.texHeight = read.height * textureScale;
        glyph.x = glyph.texX * textScale;
        glyph.y = glyph.texY * textScale;
        glyph.width = glyph.texWidth * textScale;
        glyph.height = glyph.texHeight * textScale;
        glyph.xoffset = read.xoffset * textScale;
        glyph.yoffset = read.yoffset * textScale;
        glyph.xadvance = read.xadvance * textScale;
        glyph.page = read.page;
        glyph.chnl = read.chnl;
    }

    // A page the count names but no "page" element gives would draw its glyphs blank.
    u32 unused = 0;
    // A page id with no image is an error only if some glyph draws from it; otherwise it is only
    // counted and logged.
    for (u32 id = 0; id < pageCount; ++id) {
        if (pages[id])
            continue;
        for (const auto& entry : glyphs)
            if (entry.second.page == id)
                return fail(L"chars are drawn from page " + std::to_wstring(id) +
                            L", which no \"page\" element names");
        ++unused;
    }
    if (unused)
        GE_LOG(L"Font '%s': %d of its %d pages have no \"page\" element; no char is drawn from them.\n")
            << name << static_cast<int>(unused) << static_cast<int>(pageCount);

    // Kernings are optional; a font with no such element simply has no pairs.
    if (const tinyxml2::XMLElement* kernings = root->FirstChildElement("kernings")) {
        for (const tinyxml2::XMLElement* k = kernings->FirstChildElement("kerning"); k;
             k = k->NextSiblingElement("kerning")) {
            u32 first = 0, second = 0;
            float amount = 0.0f;
            if (!ReadU32(k, "first", first) || !ReadU32(k, "second", second) ||
                !ReadFloat(k, "amount", amount))
                return fail(L"a kerning pair lacks an attribute");
            if (std::fabs(amount) > 16384.0f)
                return fail(L"a kerning pair moves a character beyond any picture");
            // The amount is stored on the second character, keyed by the first, so RenderText
            // looks it up from the current glyph with the previous character. A repeated pair
            // keeps the last amount, and the first character need not have a glyph.
            const auto glyph = glyphs.find(second);
            if (glyph == glyphs.end())
                return fail(L"a kerning pair names a character without a glyph");
            glyph->second.kerning[first] = amount * textScale;
        }
    }
    // This runs last because it compares the now-known glyph extents against the loaded pictures.
    if (const std::wstring fault = PageSizeFault(); !fault.empty())
        return fail(fault);
    return GE_OK;
}

// Each loaded page's picture size (pixels × image scale) is compared with scaleW and scaleH ×
// texture scale, allowing one texel either way. A picture larger in either direction is a fault. A
// picture smaller in some direction passes only if every glyph on it ends inside it. With a
// 512x512 layout and a 512x256 picture, a glyph whose texY + texHeight is 300 fails, since 300 −
// 256 ≥ 1.
std::wstring BMFont::PageSizeFault() const
{
    // Texture coordinates are taken over each page's own picture, so a page trimmed
    // by its packer still draws every char inside it at its place.
    const float layoutW = scaleW * textureScale, layoutH = scaleH * textureScale;
    // The layout text shows the file's unscaled scaleW and scaleH, truncated to whole numbers.
    const std::wstring layout =
        std::to_wstring(static_cast<int>(scaleW)) + L"x" + std::to_wstring(static_cast<int>(scaleH));
    int trimmed = 0;
    std::wstring firstTrimmed;
    for (u32 id = 0; id < pages.size(); ++id) {
        const Image* image = pages[id].get();
        if (!image)
            continue;
        const float texW = float(image->GetWidth()) * image->GetScaleX();
        const float texH = float(image->GetHeight()) * image->GetScaleY();
        const std::wstring picture = L"page " + std::to_wstring(id) + L" is " +
                                     std::to_wstring(image->GetWidth()) + L"x" +
                                     std::to_wstring(image->GetHeight());
        // A larger picture holds texels no glyph is laid out on (a page of 16384 for a
        // 512 layout would hold a gigabyte for nothing).
        if (texW - layoutW > 1.0f || texH - layoutH > 1.0f)
            return picture + L" but scaleW and scaleH lay the glyphs out on " + layout;
        // A picture that is not smaller in either direction matches the layout and needs no glyph
        // check.
        if (texW + 1.0f > layoutW && texH + 1.0f > layoutH)
            continue;
        for (const auto& [c, glyph] : glyphs)
            if (glyph.page == id &&
                (glyph.texX + glyph.texWidth - texW >= 1.0f || glyph.texY + glyph.texHeight - texH >= 1.0f))
                return picture + L", smaller than the " + layout +
                       L" scaleW and scaleH lay the glyphs out on, and char " + std::to_wstring(c) +
                       L" runs past it";
        // Only the first trimmed page's description is kept, for the single summary log line.
        if (trimmed++ == 0)
            firstTrimmed = picture;
    }
    if (trimmed)
        GE_LOG(
            L"Font '%s': %d of its %d pages are smaller than the %s scaleW and scaleH say (%s); every char "
            L"on them lies inside the picture, so they are drawn from as they are.\n")
            << name << trimmed << static_cast<int>(pages.size()) << layout << firstTrimmed;
    return {};
}

GEResultEnum BMFont::RenderText(Graphics* graphics, DrawTextParam* param, const std::wstring& text,
                                const TextLayout& textLayout, float* outSize)
{
    // Both pointers stay stored in the font after the call returns and refer to the caller's
    // objects.
    textParam = param;
    layout = &textLayout;
    const float letterSpacing = textLayout.letterSpacing;
    const float maxWidth = textLayout.maxWidth;
    const u32 lineBreak = textLayout.lineBreak;
    // A defaultChar of 0 means no fallback. A character with neither its own glyph nor the
    // fallback is skipped in every pass, both in measuring and in drawing.
    const Glyph* defaultGlyph = textLayout.defaultChar ? FindGlyph(textLayout.defaultChar) : nullptr;
    auto glyphOf = [&](u32 c) {
        const Glyph* glyph = FindGlyph(c);
        return glyph ? glyph : defaultGlyph;
    };
    // previous is 0 at a line's start, so the first glyph on each line gets no kerning.
    auto kerning = [](const Glyph* glyph, u32 previous) {
        if (!previous)
            return 0.0f;
        const auto found = glyph->kerning.find(previous);
        return found == glyph->kerning.end() ? 0.0f : found->second;
    };
    const u32 length = static_cast<u32>(text.size());

    // Page runs in text order: the order in which the lines below meet the glyphs.
    InlineList<PageRun, 256> runs;
    // Line breaks, spaces and glyphless characters are skipped. With a, b and c on page 0 and d on
    // page 1, "ab cd" gives runs {3, page 0} and {1, page 1}.
    for (u32 i = 0; i < length; ++i) {
        const u32 c = static_cast<u32>(text[i]);
        if (c == lineBreak || IsSpace(c))
            continue;
        const Glyph* glyph = glyphOf(c);
        if (!glyph)
            continue;
        if (!runs.empty() && runs[runs.size() - 1].page == glyph->page)
            ++runs[runs.size() - 1].glyphs;
        else
            runs.push_back(PageRun{1, glyph->page});
    }

    // Line breaking. A line's width is the sum of its steps (advance + letter spacing
    // + kerning against the character before it on the same line); trailing spaces
    // are not counted.
    InlineList<LineRecord, 1024> lines;
    const float indent = textLayout.indent;
    u32 lineStart = 0, runStart = 0, wordStart = 0, spaceCount = 0, spacesBeforeRun = 0, lineGlyphs = 0;
    u32 wordGlyphs = 0, previous = 0;
    // committed is the line's width up to the latest space run, pending holds the width of the
    // spaces since then, and word holds the width of the current word.
    float committed = indent, pending = 0.0f, word = 0.0f, wordFirstKerning = 0.0f;
    bool inSpaces = false, inWord = false, hadRun = false, firstLine = true;
    auto startLine = [&](u32 at, bool paragraph) {
        lineStart = at;
        wordStart = at;
        committed = paragraph ? indent : 0.0f;
        pending = 0.0f;
        word = 0.0f;
        spaceCount = 0;
        spacesBeforeRun = 0;
        lineGlyphs = 0;
        wordGlyphs = 0;
        inSpaces = false;
        inWord = false;
        hadRun = false;
        firstLine = paragraph;
        previous = 0;
    };
    // At each character, committed + pending + word is the width of the line so far, including any
    // indent.
    for (u32 i = 0; i < length; ++i) {
        const u32 c = static_cast<u32>(text[i]);
        // The break character itself belongs to no line, and trailing spaces before it are left
        // off. The next line starts after it as a new paragraph, so it gets the indent again.
        if (c == lineBreak) {
            LineRecord line;
            line.first = lineStart;
            line.count = (inSpaces ? runStart : i) - lineStart;
            line.width = committed + (inSpaces ? 0.0f : pending + word);
            line.xOffset = firstLine ? indent : 0.0f;
            lines.push_back(line);
            startLine(i + 1, true);
            continue;
        }
        const Glyph* glyph = glyphOf(c);
        if (!glyph)
            continue;
        if (IsSpace(c)) {
            // Entering a space run commits the preceding word. A run counts as a break point only
            // once the line already holds a glyph, so leading spaces never start a wrap.
            if (!inSpaces) {
                committed += pending + word;
                pending = 0.0f;
                word = 0.0f;
                runStart = i;
                spacesBeforeRun = spaceCount;
                hadRun = hadRun || lineGlyphs > 0;
                inSpaces = true;
            }
            inWord = false;
            ++spaceCount;
            pending += glyph->xadvance + letterSpacing;
            previous = c;
            continue;
        }
        inSpaces = false;
        const float kern = kerning(glyph, previous);
        const float step = glyph->xadvance + letterSpacing + kern;
        if (!inWord) {
            inWord = true;
            wordStart = i;
            wordFirstKerning = kern;
            wordGlyphs = 0;
        }
        word += step;
        // Worked example with maxWidth 100, steps of 20 for each letter and 10 for a space, text
        // "aaa bbb". After "aaa " committed is 60 and pending is 10. The second b brings the total
        // to 110, so a line of width 60 is recorded and "bb" moves on with word 40 minus its first
        // kerning.
        if (maxWidth > 0.0f && committed + pending + word > maxWidth) {
            if (hadRun) {
                // Break before the last space run; the word goes on to the next line
                // (without its kerning against the space).
                LineRecord line;
                line.first = lineStart;
                line.count = runStart - lineStart;
                line.width = committed;
                line.spaces = spacesBeforeRun;
                line.xOffset = firstLine ? indent : 0.0f;
                line.wrapped = 1;
                lines.push_back(line);
                const float carried = word - wordFirstKerning;
                const u32 carriedGlyphs = wordGlyphs;
                startLine(wordStart, false);
                inWord = true;
                word = carried;
                lineGlyphs = carriedGlyphs;
                wordGlyphs = carriedGlyphs;
            } else if (lineGlyphs > 0) {
                // No space to break at: break before this character.
                LineRecord line;
                line.first = lineStart;
                line.count = i - lineStart;
                // The line loses this character's step; the new line starts its width with the
                // step minus the kerning against the character left behind.
                line.width = committed + pending + word - step;
                line.spaces = spaceCount;
                line.xOffset = firstLine ? indent : 0.0f;
                line.wrapped = 1;
                lines.push_back(line);
                startLine(i, false);
                inWord = true;
                word = step - kern;
            }
            // A character alone wider than the width keeps its line: it cannot be broken.
        }
        // This line is reached on every path above, so the character that caused a wrap is counted
        // on its new line.
        ++lineGlyphs;
        ++wordGlyphs;
        previous = c;
    }
    {
        LineRecord line;
        line.first = lineStart;
        line.count = (inSpaces ? runStart : length) - lineStart;
        line.width = committed + (inSpaces ? 0.0f : pending + word);
        line.xOffset = firstLine ? indent : 0.0f;
        // A last line that only holds zero-width glyphs still has glyphs to draw.
        if (line.width > 0.0f || lineGlyphs > 0)
            lines.push_back(line);
    }

    float width = 0.0f;
    for (size_t i = 0; i < lines.size(); ++i)
        width = std::max(width, lines[i].width);
    // When wrapping is on, the box takes maxWidth unless keepWidestLine asks for the widest
    // measured line.
    if (!textLayout.keepWidestLine && maxWidth > 0.0f)
        width = maxWidth;
    const float lineAdvance = GetLineAdvance() + textLayout.lineSpacing;
    // For size 20, leading 4, lineSpacing 2 and three lines, the height is 26 × 2 + 20 = 72; zero
    // or one line gives just size.
    const float height = lines.size() <= 1 ? size : lineAdvance * float(lines.size() - 1) + size;
    if (outSize) {
        outSize[0] = width;
        outSize[1] = height;
    }
    // The glyphs below are placed through the request, whose alignment needs the box.
    if (param) {
        param->width = width;
        param->height = height;
    }
    // With no graphics the call only measures; text with nothing to draw returns OK after setting
    // the sizes.
    if (!graphics || lines.empty() || runs.empty())
        return GE_OK;

    // Drawing: every page run is leased, filled, transformed and drawn in one
    // indexed draw (a run longer than one lease allows is drawn in pieces).
    Render* render = graphics->render;
    ShaderTextured* shader = graphics->texturedShader;
    if (!render || !shader || !shader->GetProgram())
        return GE_FAIL;
    BufferDoubleCache<VertexBuffer<SVertex2D>>* cache = GetVertexCache<SVertex2D>(*render);
    BufferDoubleCache<IndexBuffer<u16>>* indexCache = render->GetIndexCache16();
    if (!cache || !indexCache)
        return GE_FAIL;
    // Each quad needs 4 vertices and 6 indices. A vertex limit of 4096 and an index limit of 6000
    // give min(1024, 1000) = 1000 quads per lease.
    const u32 leaseQuads = std::min(cache->GetLeaseLimit() / 4, indexCache->GetLeaseLimit() / 6);
    if (leaseQuads == 0)
        return GE_FAIL;
    // The current render target's projection is used when a target is set, otherwise the render's
    // own.
    shader->SetMatrix(graphics->target ? &graphics->target->projection : &render->GetProjection());
    const u32 diffuse = graphics->GetPackedColor();
    const u32 specular = graphics->GetPackedTint();
    const VertexFormat& format = SVertex2D::Format();

    size_t runIndex = 0;
    // runs holds at least one entry here, because of the check above.
    u32 runLeft = runs[0].glyphs;
    Image* page = nullptr;
    SVertex2D* vertices = nullptr;
    u16* indices = nullptr;
    BufferLease<VertexBuffer<SVertex2D>> vertexLease;
    BufferLease<IndexBuffer<u16>> indexLease;
    u32 leased = 0, filled = 0;
    // Returns null for an id out of range, a page with no image, or an image without a texture;
    // glyphs on such pages are counted off but not drawn.
    auto pageImage = [this](u32 id) -> Image* {
        return id < pages.size() && pages[id] && pages[id]->GetTexture() ? pages[id].get() : nullptr;
    };
    // Transforms and snaps only the filled vertices, binds state and this chunk's page texture,
    // then draws quads × 2 triangles. filled is reset before the draw, so a repeated call draws
    // nothing.
    auto flush = [&]() -> GEResultEnum {
        if (filled == 0)
            return GE_OK;
        GEResultEnum result = param ? param->ApplyTransform(vertices, format, filled * 4) : GE_OK;
        if (result != GE_OK)
            return result;
        Graphics::SnapVertices(vertices, format, filled * 4);
        graphics->state.vertexBuffer = vertexLease.buffer->GetDevice();
        graphics->state.indexBuffer = indexLease.buffer->GetDevice();
        graphics->state.shader = shader->GetProgram();
        graphics->dirty = 1;
        result = shader->SetTexture(page->GetTexture());
        if (result == GE_OK)
            result = graphics->HandOverState();
        if (result != GE_OK)
            return result;
        const u32 quads = filled;
        filled = 0;
        return render->DrawIndexed(Render::TriangleList, indexLease.start, quads * 2, vertexLease.start,
                                   quads * 4);
    };
    // Called once per drawable glyph in text order. A glyph whose page has no
    // texture is stepped over.
    bool chunkOpen = false;
    auto emit = [&](const Glyph& glyph, float left, float top) -> GEResultEnum {
        while (runLeft == 0) {
            if (++runIndex >= runs.size())
                return GE_FAIL; // the runs and the lines disagree: draw no further
            runLeft = runs[runIndex].glyphs;
            chunkOpen = false;
        }
        // A chunk leases min(runLeft, leaseQuads) quads, so a run longer than one lease opens a
        // new chunk once the previous one is drawn.
        if (!chunkOpen) {
            page = pageImage(runs[runIndex].page);
            if (page) {
                leased = std::min(runLeft, leaseQuads);
                GEResultEnum result = cache->Lease(leased * 4, &vertices, &vertexLease);
                if (result != GE_OK)
                    return result;
                result = indexCache->Lease(leased * 6, &indices, &indexLease);
                if (result != GE_OK)
                    return result;
            }
            chunkOpen = true;
        }
        --runLeft;
        if (!page) {
            // On a textureless page the chunk stays open until the run is used up, so the next run
            // opens a chunk of its own.
            chunkOpen = runLeft != 0;
            return GE_OK;
        }
        // The screen size is divided by the texture scale, so enlarged page pictures do not
        // enlarge text. A raw width of 10 with texture scale 2 and text scale 1 gives 20 / 2 = 10.
        const float right = left + glyph.width / textureScale, bottom = top + glyph.height / textureScale;
        const float texW = float(page->GetWidth()) * page->GetScaleX();
        const float texH = float(page->GetHeight()) * page->GetScaleY();
        // Texture coordinates are taken over the page's actual picture size, and a zero size
        // yields 0 rather than a division by zero.
        float u0 = texW != 0.0f ? glyph.texX / texW : 0.0f;
        float u1 = texW != 0.0f ? (glyph.texX + glyph.texWidth) / texW : 0.0f;
        float v0 = texH != 0.0f ? glyph.texY / texH : 0.0f;
        float v1 = texH != 0.0f ? (glyph.texY + glyph.texHeight) / texH : 0.0f;
        // For a texture placed in an atlas, each coordinate is mapped into its sub-rectangle as u
        // × du + u.
        if (const resource::ResourceTexture* texture = page->GetResource(); texture && texture->inAtlas) {
            u0 = u0 * texture->du + texture->u;
            u1 = u1 * texture->du + texture->u;
            v0 = v0 * texture->dv + texture->v;
            v1 = v1 * texture->dv + texture->v;
        }
        SVertex2D* v = vertices + filled * 4;
        v[0] = SVertex2D{left, top, 0.0f, 1.0f, diffuse, specular, u0, v0};
        v[1] = SVertex2D{right, top, 0.0f, 1.0f, diffuse, specular, u1, v0};
        v[2] = SVertex2D{right, bottom, 0.0f, 1.0f, diffuse, specular, u1, v1};
        v[3] = SVertex2D{left, bottom, 0.0f, 1.0f, diffuse, specular, u0, v1};
        // Indices point into the vertex lease by its start offset plus this quad's four vertices,
        // narrowed to 16 bits.
        WriteQuadIndices(indices + filled * 6, static_cast<u16>(vertexLease.start + filled * 4));
        // Once the lease is full, the chunk is closed and drawn before the next glyph leases
        // again.
        if (++filled < leased)
            return GE_OK;
        chunkOpen = false;
        return flush();
    };

    float lineY = 0.0f;
    for (size_t l = 0; l < lines.size(); ++l) {
        const LineRecord& line = lines[l];
        float x = line.xOffset;
        float extraSpace = 0.0f, extraLetter = 0.0f;
        // Alignment 1 centres the line and keeps the indent, 2 aligns it right with no indent, and
        // 3 justifies only wrapped lines; any other value aligns left with the indent. Centring a
        // 151-wide line in 200 gives floor(24.5) = 24.
        if (textLayout.alignment == 1) {
            x = std::floor((width - line.width) * 0.5f) + line.xOffset;
        } else if (textLayout.alignment == 2) {
            x = width - line.width;
        } else if (textLayout.alignment == 3 && line.wrapped) {
            // Letters are counted with the same tests the drawing loop uses, so the spread matches
            // the glyphs actually placed.
            u32 letters = 0;
            for (u32 i = line.first; i < line.first + line.count; ++i) {
                const u32 c = static_cast<u32>(text[i]);
                if (!IsSpace(c) && c != lineBreak && glyphOf(c))
                    ++letters;
            }
            if (line.spaces > 0)
                extraSpace = (width - line.width) / float(line.spaces);
            else if (textLayout.justifyLetters && letters > 1)
                extraLetter = (width - line.width) / float(letters - 1);
        }
        float pen = x;
        u32 prev = 0;
        for (u32 i = line.first; i < line.first + line.count; ++i) {
            const u32 c = static_cast<u32>(text[i]);
            if (c == lineBreak)
                continue;
            const Glyph* glyph = glyphOf(c);
            if (!glyph)
                continue;
            if (IsSpace(c)) {
                pen += glyph->xadvance + letterSpacing + extraSpace;
                prev = c;
                continue;
            }
            // The same kerning that measured the line places its glyphs.
            pen += kerning(glyph, prev);
            // Each call uses up one glyph from the current run, in the same order the runs were
            // built.
            const GEResultEnum result = emit(*glyph, pen + glyph->xoffset, lineY + glyph->yoffset);
            if (result != GE_OK)
                return result;
            pen += glyph->xadvance + letterSpacing + extraLetter;
            prev = c;
        }
        lineY += lineAdvance;
    }
    // Draws whatever the last open chunk holds; when every lease has already been drawn it returns
    // OK at once.
    return flush();
}

} // namespace render
