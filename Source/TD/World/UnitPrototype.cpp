/*
 * Reads one sheet row from an XML element into a prototype's fields, one attribute per field, and,
 * when asked, one more record per child element as its tiers. Numbers pass through InRange, which
 * clamps those beyond kLargestValue and notes them in the caller's RangeReport, so one report can
 * gather a whole sheet's reading. Copying clones the nested tiers, while assignment overwrites
 * only the row values and leaves some fields and the tiers as they were. tier picks among the
 * nested records by their levelid.
 */
#include "Source/TD/World/UnitPrototype.h"

#include "Core/Base/CsvLineTokenizer.h"
#include "Source/TD/World/SheetToXml.h"
#include "Source/TD/World/TDResources.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// A missing attribute reads as the empty string.
std::string Text(const tinyxml2::XMLElement* element, const char* name)
{
    const char* value = element->Attribute(name);
    return value ? value : "";
}

// A missing attribute, or text tinyxml2 cannot read as a bool, reads false.
bool Flag(const tinyxml2::XMLElement* element, const char* name)
{
    return element->BoolAttribute(name, false);
}

// Damage-type columns: a missing column means the type applies.
bool TypeFlag(const tinyxml2::XMLElement* element, const char* name)
{
    // A present column whose text is no bool reads false, not true.
    return element->Attribute(name) ? element->BoolAttribute(name, false) : true;
}

// A number of the sheet inside the range the game uses: an int holds it, and sums of
// a few stay finite. One beyond it is clamped (no number at all reads 0) and noted.
double InRange(const tinyxml2::XMLElement* element, const char* name, double value,
               UnitPrototype::RangeReport* report)
{
    constexpr double limit = UnitPrototype::kLargestValue;
    // NaN fails this test and so falls through to the clamp below, as do both infinities.
    if (std::fabs(value) <= limit)
        return value;
    // Only the first clamped value is described: clamped++ counts every one, but first is written
    // only while the count was still 0, so a health of '1e30' then a strength of '-1e9' leave
    // clamped at 2 and first naming the health.
    if (report && report->clamped++ == 0)
        report->first = std::string("the ") + name + " '" + element->Attribute(name) + "' of id " +
                        (element->Attribute("id") ? element->Attribute("id") : "?");
    // NaN reads 0, and anything else is pinned to the nearer bound, so '1e30' gives 1e6 and an
    // infinite value gives plus or minus 1e6.
    return std::isnan(value) ? 0.0 : std::clamp(value, -limit, limit);
}

float Number(const tinyxml2::XMLElement* element, const char* name, UnitPrototype::RangeReport* report)
{
    const char* text = element->Attribute(name);
    if (!text)
        return 0.0f;
    // Read wide first: a float of the text may be out of range already.
    double value = 0.0;
    // Text that is no number reads 0 without being counted in the report.
    if (element->QueryDoubleAttribute(name, &value) != tinyxml2::XML_SUCCESS)
        return 0.0f;
    // The narrowing to float happens only after clamping, so it cannot overflow to infinity.
    return static_cast<float>(InRange(element, name, value, report));
}

int Count(const tinyxml2::XMLElement* element, const char* name, UnitPrototype::RangeReport* report)
{
    const char* text = element->Attribute(name);
    if (!text)
        return 0;
    // strtod here only decides the range; in range, the value is read again through tinyxml2's int
    // parsing, and out of range it is clamped and cast, so '5e9' becomes 1000000.
    const double value = std::strtod(text, nullptr);
    if (std::fabs(value) <= UnitPrototype::kLargestValue)
        return element->IntAttribute(name, 0);
    return static_cast<int>(InRange(element, name, value, report));
}

std::vector<std::string> SplitAddons(const std::string& addons)
{
    std::vector<std::string> list;
    // Pieces between '/' are trimmed and empty ones dropped, so ' a // b ' gives the two entries
    // "a" and "b".
    for (std::string& piece : SplitText(addons, '/')) {
        Trim(piece);
        if (!piece.empty())
            list.push_back(std::move(piece));
    }
    return list;
}

} // namespace

u32 ParseFillColor(const char* text)
{
    u32 value = 0;
    // A null pointer gives 0. Unsigned arithmetic wraps, so only the last eight digits survive;
    // '80ff0000' gives 0x80FF0000, and a six-digit 'ff0000' leaves the alpha byte 0.
    for (; text && *text; ++text) {
        const char c = *text;
        u32 digit = 0;
        if (c >= '0' && c <= '9')
            digit = u32(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = u32(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = u32(c - 'A' + 10);
        value = value * 16u + digit;
    }
    return value;
}

UnitPrototype::UnitPrototype() = default;

UnitPrototype::UnitPrototype(const tinyxml2::XMLElement* element, bool nested, RangeReport* report)
{
    // A null element leaves every field at its default.
    if (!element)
        return;
    const tinyxml2::XMLElement* e = element;
    parent = e->IntAttribute("parent", -1);
    type = e->IntAttribute("type", 0);
    id = e->IntAttribute("id", 0);
    strength = Number(e, "strength", report);
    cooldown = Number(e, "cooldown", report);
    health = Number(e, "health", report);
    speed = Number(e, "speed", report);
    r = Number(e, "r", report);
    special = Text(e, "special");
    psd = Text(e, "psd");
    haste_buff = Flag(e, "haste_buff");
    fire_dmg_only = Flag(e, "fire_dmg_only");
    explodeStr = Number(e, "explodeStr", report);
    explodeRadius = Number(e, "explodeRadius", report);
    debufftower = Number(e, "debufftower", report) != 0.0f;
    poisonImmun = Flag(e, "poisonImmun");
    regen = Flag(e, "regen");
    raiseDead = Flag(e, "raiseDead");
    invisible = Flag(e, "invisible");
    invisibleArea = Flag(e, "invisibleArea");
    blocktower = Flag(e, "blocktower");
    healer = Flag(e, "healer");
    commander = Flag(e, "commander");
    summon = Flag(e, "summon");
    carrier = Flag(e, "carrier");
    straight = Flag(e, "straight");
    ice = Flag(e, "ice");
    stone = Flag(e, "stone");
    pierce = Flag(e, "pierce");
    splash = Flag(e, "splash");
    firesplash = Flag(e, "firesplash");
    dot = Flag(e, "dot");
    aoe = Flag(e, "aoe");
    hold = Flag(e, "hold");
    stun = Flag(e, "stun");
    boostTower = Flag(e, "boostTower");
    showInvisible = Flag(e, "showInvisible");
    // Only the value 1 flies ("true" and 2 do not).
    air = e->IntAttribute("air", 0) == 1;
    aimed = Flag(e, "aimed");
    rotating = Flag(e, "rotating");
    ammoid = e->IntAttribute("ammoid", 0);
    tierUpdates = Count(e, "tierUpdates", report);
    tierK = Number(e, "tierK", report);
    cost = Number(e, "cost", report);
    tierCost = Number(e, "tierCost", report);
    require = e->IntAttribute("require", 0);
    levelid = e->IntAttribute("levelid", 0);
    level = e->IntAttribute("level", 0);
    fps = Number(e, "fps", report);
    timeout = Number(e, "timeout", report);
    teleportEnemy = Flag(e, "teleportEnemy");
    goldIncome = Count(e, "goldIncome", report);
    stars = Count(e, "stars", report);
    dropChance = Count(e, "dropChance", report);
    // A missing column parses the same eight f digits, 0xFFFFFFFF, matching the field's default.
    fillColor = ParseFillColor(e->Attribute("fillColor") ? e->Attribute("fillColor") : "ffffffff");
    type1 = TypeFlag(e, "type1");
    type2 = TypeFlag(e, "type2");
    type3 = TypeFlag(e, "type3");
    type4 = TypeFlag(e, "type4");
    resist1 = Number(e, "resist1", report);
    resist2 = Number(e, "resist2", report);
    resist3 = Number(e, "resist3", report);
    resist4 = Number(e, "resist4", report);
    particlesDeath = Text(e, "particlesDeath");
    onFire = Text(e, "onFire");
    onAmmo = Text(e, "onAmmo");
    onHit = Text(e, "onHit");
    addons = Text(e, "addons");
    addonList = SplitAddons(addons);
    // Children are built with nested false, so only one level of tiers is read, and they count
    // into the same report as their parent.
    if (nested)
        for (const tinyxml2::XMLElement* child = e->FirstChildElement(); child;
             child = child->NextSiblingElement())
            children.push_back(new UnitPrototype(child, false, report));
    // Without either attribute, sprite keeps its null default.
    if (e->Attribute("psd") || e->Attribute("img"))
        sprite = TDResources::Instance()->getDescription(e);
}

// The base copy duplicates the sprite pointer, which both records then share; each child is cloned
// recursively, so the two records own separate tiers.
UnitPrototype::UnitPrototype(const UnitPrototype& other) : PrototypeFields(other)
{
    for (const UnitPrototype* child : other.children)
        children.push_back(new UnitPrototype(*child));
}

UnitPrototype& UnitPrototype::operator=(const UnitPrototype& other)
{
    if (this == &other)
        return *this;
    // A working copy keeps its own drop data, raw addon text and tiers.
    std::string keptParticles = std::move(particlesDeath);
    const int keptDropChance = dropChance;
    std::string keptAddons = std::move(addons);
    // The three kept fields are moved out first because this base assignment overwrites them;
    // children belongs to the derived class, so it is never touched here.
    static_cast<PrototypeFields&>(*this) = other;
    particlesDeath = std::move(keptParticles);
    dropChance = keptDropChance;
    addons = std::move(keptAddons);
    return *this;
}

UnitPrototype::~UnitPrototype() = default;

const UnitPrototype* UnitPrototype::tier(int wanted) const
{
    // Tier 0, or a record with no tiers, answers with itself.
    if (wanted == 0 || children.empty())
        return this;
    for (const UnitPrototype* child : children)
        if (child->levelid == wanted)
            return child;
    // An unknown tier falls back to the last nested record: with levelids 1, 2 and 3 and wanted 7,
    // the record with levelid 3 is returned.
    return children.back();
}

UnitPrototype* UnitPrototype::tier(int wanted)
{
    // Shares the const search; the cast only restores the constness this object already had.
    return const_cast<UnitPrototype*>(static_cast<const UnitPrototype*>(this)->tier(wanted));
}
