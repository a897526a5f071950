/*
 * Gives the plain frame entry its empty draw, hover and update, and loads textures through the
 * game's renderer into shared images.
 */
#include "Source/TD/World/TDFrameEntry.h"

#include "Core/Render/DX9/RenderDX9.h"
#include "Core/Render/Image.h"
#include "Core/Render/ResourceTexture.h"
#include "Framework/GameApplication.h"

void TDFrameEntry::draw(render::Graphics*, float) {}

void TDFrameEntry::onMouseMove(int, int) {}

void TDFrameEntry::update(float) {}

render::Render* GameRenderer()
{
    framework::GameApplication* application = framework::GetGameApplication();
    return application ? application->render.get() : nullptr;
}

ImageHandle LoadImageHandle(render::Render* renderer, const std::wstring& name,
                            file::ImageContainer* container, base::ImageInfo* info)
{
    // No renderer, a failed load or a null image each give a null handle.
    if (!renderer)
        return nullptr;
    render::Image* image = nullptr;
    if (renderer->LoadTexture(name, container, &image, info) != GE_OK || !image)
        return nullptr;
    // The texture drops its container pointer, so the container may be freed before the image.
    if (resource::ResourceTexture* texture = image->GetResource())
        texture->container = nullptr;
    return ImageHandle(image);
}
