#include "Framework/Layer/DrawScope.h"
#include "Core/Render/Graphics.h"
#include "Framework/Layer/Layer.h"

namespace layer {

DrawScope::DrawScope(render::Graphics* g, Layer& layer, bool secondBlend)
    : g(g), colorMode(g->colorMode), color(g->color), tint(g->tint), transform(g->GetTransform()),
      texturedShader(g->texturedShader), font(g->font)
{
    g->SetTransform(&layer.transform);
    // The mode and blend setters only store what they are given (GE_OK always).
    // The colour's own alpha is not used: the layer's effective opacity is.
    if (layer.tint) {
        (void)g->SetColorMode(render::Graphics::Tint);
        g->SetColor(layer.color.x, layer.color.y, layer.color.z, layer.effectiveOpacity);
        g->tint = layer.tintAmount;
    } else {
        (void)g->SetColorMode(render::Graphics::Multiply);
        g->SetColor(layer.color.x, layer.color.y, layer.color.z, layer.effectiveOpacity);
    }
    (void)g->SetBlendMode(secondBlend ? 2 : 1);
}

DrawScope::~DrawScope()
{
    // The blend mode stays as the draw set it.
    if (colorMode == 0) {
        g->colorMode = 0;
        g->texturedShader = texturedShader ? texturedShader : g->multShader;
    } else {
        (void)g->SetColorMode(colorMode); // stores only: GE_OK always
    }
    g->color = color;
    g->tint = tint;
    g->SetTransform(transform);
    g->font = font;
}

} // namespace layer
