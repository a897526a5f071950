#pragma once
// How the player pays, in one place. A price is gold, gems or both. What the player
// holds pays when it reaches; short of gold, where gems may stand in for it, the whole
// gold price is paid in gems at one gem per kGoldPerGem gold, rounded up; short of
// gems, the gem shop is offered when purchases and their offer are switched on;
// otherwise nothing is paid.

struct Price {
    float gold = 0.0f;
    int gems = 0;
};

struct Payment {
    enum Way {
        Pay,          // what the player holds covers the price
        PayWithGems,  // gold short, gems enough: `gems` become the gold
        OfferGemShop, // gems short: the gem shop is offered
        Refused,      // nothing is paid and nothing offered
    };
    // The switches the rule follows.
    struct Switches {
        bool gemsForGold = false; // gems may stand in for short gold
        bool gemShop = false;     // short gems offer the gem shop
    };

    static constexpr int kGoldPerGem = 50;
    // The gems that buy `gold`: one per kGoldPerGem, rounded up.
    static int GemsForGold(float gold);
    // What paying `price` takes from `gold` and `gems` held, by `switches`.
    static Payment Decide(Price price, int gold, int gems, Switches switches);
    // The same with the gem shop's offer as configured now.
    static Payment Choose(Price price, int gold, int gems, bool gemsForGold = false);
    // Whether a short balance offers the gem shop: purchases and their offer switched on.
    static bool GemShopOffered();

    bool paid() const { return way == Pay || way == PayWithGems; }

    Way way = Refused;
    int gems = 0; // with PayWithGems, the gems that become the gold
};
