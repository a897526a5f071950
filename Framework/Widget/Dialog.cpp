/*
 * Runs a dialog's show and hide through an optional effects task. When the dialog joins a manager,
 * a named dialog asks the effects registry for effects; an unnamed one, or one given no effects,
 * counts as shown at once. Hide goes through the effects when they exist, otherwise straight to
 * Close, which queues the dialog's removal with its manager. At most one effects task is held, and
 * detaching, destruction and replacement each stop and drop it.
 */
#include "Framework/Widget/Dialog.h"
#include "Core/Base/Log.h"
#include "Core/Base/StringEncoding.h"
#include "Framework/Layer/RectHitLayer.h"
#include "Framework/Widget/DialogEffects.h"
#include "Framework/Widget/DialogEffectsManager.h"
#include "Framework/Widget/FrameManager.h"

namespace widget {

Dialog::Dialog() : WidgetHitTestListener(this)
{
    SetListener(this, true);
    hitLayer->hitListener = static_cast<WidgetHitTestListener*>(this);
}

Dialog::~Dialog()
{
    DropEffects();
}

void Dialog::DropEffects()
{
    // The field is cleared before Stop runs, so anything Stop calls back into sees no effects and
    // cannot drop them a second time.
    if (DialogEffects* old = effects) {
        effects = nullptr;
        (void)old->Stop(); // dropped either way
    }
}

GEResultEnum Dialog::Close()
{
    if (!manager) {
        GE_LOG(L"Dialog '%s' cannot close: it is not shown.\n") << ConvertToWide(name);
        return GE_FAIL;
    }
    manager->QueueRemove(FrameRemoveRecord{this, deleteOnClose});
    return GE_OK;
}

GEResultEnum Dialog::Hide(bool deleteAfterClose)
{
    // The choice is stored before either path, so a Close reached later, when the effects finish
    // hiding, queues the removal with it.
    deleteOnClose = deleteAfterClose;
    if (effects)
        return effects->Hide();
    return Close();
}

GEResultEnum Dialog::SetEffects(DialogEffects* newEffects)
{
    DropEffects();
    if (!newEffects)
        return OnShown();
    if (!manager) {
        // Nothing would ever drive (or delete) an effects task without a manager.
        GE_LOG(L"Dialog '%s' got effects while it is not shown; they are dropped.\n") << ConvertToWide(name);
        (void)newEffects->Stop(); // deleted next in any case
        delete newEffects;
        return GE_FAIL;
    }
    effects = newEffects;
    manager->AddChild(newEffects);
    return newEffects->Show();
}

GEResultEnum Dialog::OnDetachedFromFrame()
{
    DropEffects();
    return GE_OK;
}

GEResultEnum Dialog::OnDetachedFromManager()
{
    DropEffects();
    return GE_OK;
}

GEResultEnum Dialog::OnAttachedToManager()
{
    if (name.empty())
        return SetEffects(nullptr);
    DialogEffects* made = nullptr;
    if (GEResultEnum result = DialogEffectsManager::Instance()->GetEffects(this, &made))
        return result;
    return SetEffects(made);
}

} // namespace widget
