/*
 * Applies the payment rule in Decide; Choose fills in the gem shop switch from the current
 * configuration.
 */
#include "Source/TD/World/Payment.h"

#include "Source/TD/Shell/FeatureConfig.h"

#include <cmath>

int Payment::GemsForGold(float gold)
{
    // For example, 120 gold is 2.4 gems, which rounds up to 3.
    return static_cast<int>(std::ceil(gold / static_cast<float>(kGoldPerGem)));
}

Payment Payment::Decide(Price price, int gold, int gems, Switches switches)
{
    const bool goldShort = price.gold > static_cast<float>(gold);
    if (goldShort && !switches.gemsForGold)
        return {Refused, 0};
    // Gems standing in for gold buy the whole gold price, not only what is missing.
    const int converted = goldShort ? GemsForGold(price.gold) : 0;
    // Example: a price of 120 gold and 1 gem, holding 100 gold and 5 gems with gemsForGold on. 3
    // converted gems plus 1 needs 4 of the 5, so the result is PayWithGems with 3.
    if (gems < price.gems + converted)
        return {switches.gemShop ? OfferGemShop : Refused, 0};
    return {goldShort ? PayWithGems : Pay, converted};
}

Payment Payment::Choose(Price price, int gold, int gems, bool gemsForGold)
{
    return Decide(price, gold, gems, {gemsForGold, GemShopOffered()});
}

bool Payment::GemShopOffered()
{
    return gInAppPurchases && FeatureConfig::instance()->activeFeatures().lowPremiumPointsDialog;
}
