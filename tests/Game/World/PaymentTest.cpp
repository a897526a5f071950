// How a price is paid: gold, gems standing in for short gold, the gem shop offered for
// short gems, or nothing; with the switches as the configuration sets them.
#include "Source/TD/World/Payment.h"
#include "Source/TD/Shell/FeatureConfig.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each case calls Decide with both switches passed directly. The expected gem counts follow the
// whole price, not the shortfall: prices 120, 150 and 100.5 each convert 3 gems, though only 20, 1
// and 0.5 gold are missing, and 2 gems against 120 gold is too few. A price in gems is never made
// up with gold: 1000 gold with 4 of 5 gems still goes to the shop or is refused.
TEST(Payment, GoldThenGemsThenTheGemShop)
{
    constexpr Payment::Way Pay = Payment::Pay, WithGems = Payment::PayWithGems, Shop = Payment::OfferGemShop,
                           No = Payment::Refused;
    // (price, held gold and gems, gems for gold, gem shop) -> the way and the gems it converts
    const struct Case {
        const char* what;
        Price price;
        int gold, gems;
        bool gemsForGold, gemShop;
        Payment::Way way;
        int converted;
    } cases[] = {
        {"gold enough", {100.0f, 0}, 100, 0, true, true, Pay, 0},
        {"gold enough, a fraction under", {149.5f, 0}, 150, 0, false, false, Pay, 0},
        {"gold short, gems enough", {120.0f, 0}, 100, 3, true, true, WithGems, 3},
        {"gold short, gems exactly enough", {150.0f, 0}, 149, 3, true, false, WithGems, 3},
        {"a fraction short is a whole gem", {100.5f, 0}, 100, 3, true, false, WithGems, 3},
        {"gold short, gems short, shop on", {120.0f, 0}, 100, 2, true, true, Shop, 0},
        {"gold short, gems short, shop off", {120.0f, 0}, 100, 2, true, false, No, 0},
        {"gold short, gems may not pay", {120.0f, 0}, 100, 99, false, true, No, 0},
        {"gems enough", {0.0f, 5}, 0, 5, false, true, Pay, 0},
        {"gems short, shop on", {0.0f, 5}, 1000, 4, false, true, Shop, 0},
        {"gems short, shop off", {0.0f, 5}, 1000, 4, false, false, No, 0},
        {"gold and gems enough", {100.0f, 2}, 100, 2, false, true, Pay, 0},
        {"gold and gems, gold short", {100.0f, 2}, 99, 10, false, true, No, 0},
        {"gold and gems, gems short", {100.0f, 2}, 100, 1, false, true, Shop, 0},
    };
    for (const Case& c : cases) {
        const Payment payment = Payment::Decide(c.price, c.gold, c.gems, {c.gemsForGold, c.gemShop});
        EXPECT_EQ(payment.way, c.way) << c.what;
        EXPECT_EQ(payment.gems, c.converted) << c.what;
        // paid() is true only for the two ways that settle the price. The shop offer and a refusal
        // both leave it false.
        EXPECT_EQ(payment.paid(), c.way == Pay || c.way == WithGems) << c.what;
    }

    // The rates fit gold divided by 50 and rounded up: 50 gives 1, 50.5 gives 2, 149.5 and 150
    // both give 3, and 0 gives none.
    const struct {
        float gold;
        int gems;
    } rates[] = {{0.0f, 0}, {1.0f, 1}, {50.0f, 1}, {50.5f, 2}, {149.5f, 3}, {150.0f, 3}};
    for (const auto& r : rates)
        EXPECT_EQ(Payment::GemsForGold(r.gold), r.gems) << r.gold;
}

TEST(Payment, TheGemShopIsOfferedWhenPurchasesAndTheirOfferAreOn)
{
    // Choose reads its switches from the global gInAppPurchases flag and the
    // low_premium_points_dialog feature. The flag is saved here and set back after the loop, so
    // later tests see its old value.
    const bool saved = gInAppPurchases;
    for (const bool purchases : {false, true})
        for (const bool offer : {false, true}) {
            gInAppPurchases = purchases;
            FeatureConfig::instance()->parse(
                std::string("<config><features><feature name='low_premium_points_dialog' is_active='") +
                (offer ? "true" : "false") + "'/></features></config>");
            // 4 gems against a price of 5 is short in every pass, so only the two switches decide
            // between the shop and a refusal.
            const Payment payment = Payment::Choose({0.0f, 5}, 0, 4);
            EXPECT_EQ(payment.way, purchases && offer ? Payment::OfferGemShop : Payment::Refused)
                << purchases << offer;
        }
    gInAppPurchases = saved;
}

} // namespace
