/*
 * A layer that draws one image and accepts hits only on that image's opaque pixels. Its bounds and
 * its hit test both shift the image rectangle by the horizontal and vertical alignment: with Right
 * or Bottom alignment the image lies left of or above the layer origin. When the layer owns its
 * image it deletes it on replacement and on destruction.
 */
#include "Framework/Layer/ImageLayer.h"
#include "Core/Base/ImageInfo.h"
#include "Core/Render/Graphics.h"
#include "Core/Render/Image.h"
#include "Core/Render/Render.h"
#include "Core/Render/Texture.h"
#include "Framework/Layer/DrawScope.h"

namespace layer {

ImageLayer::ImageLayer()
{
    // Marked invalid so that the first Layer::Update calls UpdateBounds.
    hasLocalBounds = true;
    localBoundsValid = false;
}

ImageLayer::~ImageLayer()
{
    if (ownsImage)
        delete image;
}

GEResultEnum ImageLayer::CreateFromTexture(render::Render* renderer, const std::wstring& name,
                                           file::ImageContainer* container, ImageLayer** out,
                                           base::ImageInfo* info)
{
    if (!renderer || !out)
        return GE_FAIL;
    render::Image* loaded = nullptr;
    base::ImageInfo record;
    // When texture loading fails no layer is created and out is left untouched.
    if (GEResultEnum result = renderer->LoadTexture(name, container, &loaded, &record))
        return result;
    auto* made = new ImageLayer;
    // The created layer owns the loaded image.
    made->SetImage(loaded, true);
    // The recorded x and y become the layer position, and z stays as it is.
    if (made->position.x != record.x)
        made->SetX(record.x);
    if (made->position.y != record.y)
        made->SetY(record.y);
    if (info)
        *info = record;
    *out = made;
    return GE_OK;
}

void ImageLayer::SetImage(render::Image* newImage, bool owns)
{
    // Passing the image already held does not free it.
    if (ownsImage && image != newImage)
        delete image;
    image = newImage;
    ownsImage = owns;
    // The bounds depend on the image size, so they are recomputed at the next Update.
    InvalidateLocalBounds();
}

void ImageLayer::SetAlign(int h, int v)
{
    hAlign = h;
    vAlign = v;
    InvalidateLocalBounds();
}

GEResultEnum ImageLayer::Draw(render::Graphics* g)
{
    if (!g || !image)
        return GE_OK;
    // The scope installs this layer's transform, colour and effective opacity for the draw and
    // restores the graphics state when it ends.
    DrawScope scope(g, *this, secondBlend);
    g->DrawImage(image).SetAlign(u32(hAlign), u32(vAlign));
    return GE_OK;
}

void ImageLayer::UpdateBounds()
{
    localBounds.Reset();
    if (!image)
        return;
    const float w = float(image->GetWidth());
    const float h = float(image->GetHeight());
    float x0 = 0.0f, y0 = 0.0f;
    // Example: width 100 with HCenter gives x from -50 to 50, and with Right it gives -100 to 0.
    if (hAlign == Right)
        x0 = -w;
    else if (hAlign == HCenter)
        x0 = -w / 2;
    if (vAlign == Bottom)
        y0 = -h;
    else if (vAlign == VCenter)
        y0 = -h / 2;
    localBounds.min = math::Point3{x0, y0, 0.0f};
    localBounds.max = math::Point3{x0 + w, y0 + h, 0.0f};
}

bool ImageLayer::HitTestPoint(const math::Point3& local)
{
    if (!image || !image->GetTexture())
        return false;
    const int w = image->GetWidth();
    const int h = image->GetHeight();
    float x = local.x;
    float y = local.y;
    // The alignment shift is undone to get pixel coordinates, e.g. with HCenter and width 100 a
    // local x of -50 becomes pixel 0. Coordinates are rounded and checked against the image size.
    if (hAlign == Right)
        x += float(w);
    else if (hAlign == HCenter)
        x += float(w) * 0.5f;
    if (vAlign == Bottom)
        y += float(h);
    else if (vAlign == VCenter)
        y += float(h) * 0.5f;
    int ix = int(x + 0.5f);
    int iy = int(y + 0.5f);
    if (ix < 0 || ix >= w || iy < 0 || iy >= h)
        return false;
    // An atlas image is one region of a larger texture, so the pixel is mapped through the image's
    // scale and offset into texture coordinates.
    if (image->IsInAtlas()) {
        ix = int(float(ix) * image->GetScaleX() + float(image->GetOffsetX()) + 0.5f);
        iy = int(float(iy) * image->GetScaleY() + float(image->GetOffsetY()) + 0.5f);
    }
    return image->GetTexture()->IsOpaqueAt(ix, iy);
}

} // namespace layer
