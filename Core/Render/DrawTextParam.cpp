/*
 * Draws a wide string with the drawing context's current font and reports the size and bounding
 * box of what was drawn. Graphics::DrawText fills a DrawTextParam with the context, its state, the
 * text and the font, and wraps it in a DrawUntransformedParam. DrawTextEx then sets the layout
 * fields. Draw passes this object to the font's RenderText and stores the measured size.
 * ApplyTransform moves vertices by the alignment offset, then through the DrawParam stored by
 * Draw, then through the context transform.
 */
#include "Core/Render/DrawTextParam.h"
#include "Core/Render/BMFont.h"
#include "Core/Render/DrawParam.h"
#include "Core/Render/Font.h"
#include "Core/Render/Graphics.h"
#include "Core/Render/Math/BoundingBox.h"
#include "Core/Render/Vertex.h"
#include <cmath>

namespace render {

GEResultEnum DrawTextParam::ApplyTransform(void* vertices, const VertexFormat& format, u32 count)
{
    float dx = 0.0f, dy = 0.0f;
    // The offset uses the width and height last stored by Draw. hAlign 1 moves the text left by
    // its full width; 2 moves it left by half, rounded down, so a width of 101 gives dx =
    // floor(-50.5) = -51. vAlign 3 lifts it by the font's base.
    if (hAlign == 1)
        dx = -width;
    else if (hAlign == 2)
        dx = std::floor(-0.5f * width);
    if (vAlign == 1)
        dy = -height;
    else if (vAlign == 2)
        dy = -std::floor(0.5f * height);
    else if (vAlign == 3 && font)
        dy = -font->GetBase();
    // With no offset, the vertices go straight on to the later transforms.
    if (dx != 0.0f || dy != 0.0f) {
        const GEResultEnum result = TranslateVertices(vertices, format, count, dx, dy);
        if (result != GE_OK)
            return result;
    }
    if (request) {
        const GEResultEnum result = request->ApplyTransform(vertices, format, count);
        if (result != GE_OK)
            return result;
    }
    if (graphics && graphics->transform)
        return graphics->transform->TransformVertices(vertices, format, count);
    return GE_OK;
}

GEResultEnum DrawTextParam::Draw(DrawParam& drawing)
{
    if (!font || !text)
        return GE_FAIL;
    // Kept so that ApplyTransform can pass vertices through the caller's DrawParam.
    request = &drawing;
    float size[2] = {0.0f, 0.0f};
    const GEResultEnum result = font->RenderText(graphics, this, *text, layout, size);
    // The size is stored even when RenderText fails.
    width = size[0];
    height = size[1];
    if (result != GE_OK)
        return result;
    if (outWidth)
        *outWidth = width;
    if (outHeight)
        *outHeight = height;
    if (outBox) {
        // The corners (0,0), (w,0), (w,h) and (0,h) go through the same steps as the text's
        // vertices, so the box follows alignment and both transforms.
        SVertex2D corners[4] = {};
        corners[1].x = width;
        corners[2].x = width;
        corners[2].y = height;
        corners[3].y = height;
        const GEResultEnum transformed = ApplyTransform(corners, SVertex2D::Format(), 4);
        if (transformed != GE_OK)
            return transformed;
        outBox->Reset();
        for (const SVertex2D& corner : corners)
            outBox->AddPoint(math::Point3{corner.x, corner.y, corner.z});
    }
    return GE_OK;
}

// The text operations of the drawing context live beside their body.

GEResultEnum Graphics::SetFont(const resource::ResourceHandle<BMFont>& handle)
{
    if (!handle)
        return GE_FAIL;
    font = handle.Get();
    return GE_OK;
}

DrawUntransformedParam<DrawTextParam> Graphics::DrawText(const std::wstring& text)
{
    DrawTextParam body;
    body.graphics = this;
    body.render = render;
    body.state = &state;
    body.text = &text;
    body.font = font;
    // The flag is false when no font is set; Draw would then return GE_FAIL.
    return DrawUntransformedParam<DrawTextParam>(body, font != nullptr);
}

DrawUntransformedParam<DrawTextParam> Graphics::DrawTextEx(const std::wstring& text, float indent,
                                                           u32 alignment, float maxWidth)
{
    DrawUntransformedParam<DrawTextParam> request = DrawText(text);
    request.params.layout.indent = indent;
    request.params.layout.alignment = alignment;
    request.params.layout.maxWidth = maxWidth;
    request.params.layout.justifyLetters = 1;
    return request;
}

} // namespace render
