/*
 * Reads a semicolon-separated sound sheet into a table of named sound effects and plays them by
 * name. parseSheet turns the text into SheetLine values. loadText clears the table and makes an
 * Entry for each non-comment line that has a name; an entry that has a file also gets a Sound made
 * by SoundSystem under "td/data/sound/". mByName points each name at the first of its entries that
 * has a file, and loadText logs a count for each kind of flawed row. play looks a name up, tells
 * the SoundSystem observer, and plays the found sound at the profile volume; playNumbered builds
 * "prefix, number, suffix" names on the stack first.
 */
#include "Source/TD/Audio/SoundTags.h"
#include "Core/Base/CsvLineTokenizer.h"
#include "Core/Base/Log.h"
#include "Core/Base/StringEncoding.h"
#include "Core/File/FileUtils.h"
#include "Source/TD/Audio/Sound.h"
#include "Source/TD/Audio/SoundObserver.h"
#include "Source/TD/Audio/SoundSystem.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <iterator>
#include <limits>

namespace k2 {

namespace {

// The number column is stored as an int; values no int holds read 0.
int TruncateToInt(float value)
{
    // 2147483648.0f is 2^31, the first float past INT_MAX, so the cast below only sees values an
    // int holds: NaN, infinities, 3e9 or -3e9 give 0, while 3.7 gives 3 and -3.7 gives -3.
    if (!std::isfinite(value) || value >= 2147483648.0f || value < -2147483648.0f)
        return 0;
    return static_cast<int>(value);
}

// A cell that is there but does not begin with a number ("", "x"): it reads 0.
bool IsNoNumber(const std::string& cell)
{
    // strtod skips leading whitespace and reads a numeric prefix, so " 12" and "12abc" count as
    // numbers; end stays at the start only when nothing is consumed, as for "" or "x".
    char* end = nullptr;
    (void)std::strtod(cell.c_str(), &end);
    return end == cell.c_str();
}

} // namespace

SoundTags::Entry::Entry() = default;
SoundTags::Entry::~Entry() = default;

SoundTags::SoundTags() = default;

SoundTags::~SoundTags() = default;

std::vector<base::SingletoneBase*> SoundTags::GetDependencies()
{
    // Our sounds stop their channels when they go: before the audio output closes.
    if (SoundSystem::Exists())
        return {SoundSystem::Instance()};
    // With no SoundSystem alive no dependency is declared; loadText still calls
    // SoundSystem::Instance() for every row that has a file.
    return {};
}

std::vector<SoundTags::SheetLine> SoundTags::parseSheet(const std::string& text)
{
    std::vector<SheetLine> lines;
    // Rows split on newlines; a trailing carriage return from CRLF text is removed below, and rows
    // that are empty after that are skipped without being counted anywhere.
    CsvLineTokenizer rows(text, '\n', true);
    std::string row;
    while (rows.NextToken(&row)) {
        if (!row.empty() && row.back() == '\r')
            row.pop_back();
        if (row.empty())
            continue;
        SheetLine line;
        // A first pass with a null output only counts cells, so a row with extra cells can be
        // reported: "a;b;1;2;x;y" gives 6.
        for (CsvLineTokenizer count(row, ';', false); count.NextToken(nullptr);)
            ++line.cells;
        CsvLineTokenizer cells(row, ';', false);
        std::string name, file;
        cells.NextToken(&name);
        cells.NextToken(&file);
        // A line without its third or fourth cell reads 0 there.
        std::string numberCell, tagCell;
        float number = 0.0f;
        // Example "hit;hit.wav;3.9;2": 3.9 truncates to 3, tag 2, unreadNumber false. A cell of
        // 5e9 reads as a number, but TruncateToInt gives 0 while trunc gives 5e9, so it is marked
        // unread; "0.5" gives 0 both ways and is not.
        if (cells.NextToken(&numberCell)) {
            number = static_cast<float>(std::atof(numberCell.c_str()));
            line.unreadNumber =
                IsNoNumber(numberCell) || static_cast<float>(TruncateToInt(number)) != std::trunc(number);
        }
        if (cells.NextToken(&tagCell)) {
            line.tag = std::atoi(tagCell.c_str());
            // ORed so that a bad number cell stays marked when the tag cell reads fine.
            line.unreadNumber = line.unreadNumber || IsNoNumber(tagCell);
        }
        line.number = TruncateToInt(number);
        // Only '#' as the very first character marks a comment: " #x" is a row named " #x".
        line.comment = !name.empty() && name[0] == '#';
        // Conversion runs only for non-comment rows, so comment rows keep an empty name and file.
        if (!line.comment && (!TryConvertToWide(name, line.name, L"sound name") ||
                              !TryConvertToWide(file, line.file, L"sound file"))) {
            line.comment = true; // unreadable: only its tag counts
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

void SoundTags::load(const std::wstring& sheetPath)
{
    loadText(file::ReadUtf8TextFile(sheetPath), sheetPath);
}

void SoundTags::clear()
{
    mByName.clear();
    mEntries.clear();
}

void SoundTags::loadText(const std::string& text, const std::wstring& sheetPath)
{
    // Clearing first deletes every old Entry with its Sound and empties mByName, whose pointers
    // point into mEntries; tags is not cleared here, so tag ids from earlier loads stay.
    clear();
    int shortRows = 0, nameless = 0, unread = 0, extraRows = 0;
    for (SheetLine& line : parseSheet(text)) {
        // Every line's tag is recorded, comment and unreadable lines included, before those are
        // skipped.
        tags[line.tag] = 2;
        if (line.comment)
            continue;
        // Only non-comment rows are counted, nameless ones included; a row of four or five cells
        // is neither short nor extra.
        shortRows += line.cells < 4 ? 1 : 0;
        unread += line.unreadNumber ? 1 : 0;
        extraRows += line.cells > 5 ? 1 : 0;
        // A row without a name can never be played.
        if (line.name.empty()) {
            ++nameless;
            continue;
        }
        auto entry = std::make_unique<Entry>();
        entry->name = std::move(line.name);
        entry->file = std::move(line.file);
        entry->tag = line.tag;
        entry->number = line.number;
        // A row without a file gets no Sound but still becomes an entry, so play knows its name
        // and returns true without playing anything.
        if (!entry->file.empty())
            entry->sound.reset(
                SoundSystem::Instance()->createSound("td/data/sound/" + ConvertToNarrow(entry->file)));
        // The first entry of a name that has a file is the one its name plays.
        Entry*& plays = mByName.try_emplace(entry->name, nullptr).first->second;
        // Example: rows "a;", "a;a.wav", "a;b.wav": after the first, mByName["a"] is null; the
        // second sets it; the third never replaces it.
        if (!plays && !entry->file.empty())
            plays = entry.get();
        // The raw pointer stays valid as mEntries grows, because only the owning pointers move,
        // not the entries.
        mEntries.push_back(std::move(entry));
    }
    // One log line per kind of row, each with its count, only after the whole sheet has been read.
    if (shortRows)
        GE_LOG(
            L"Sound sheet '%s': %d rows lack some of their four cells; the missing ones read 0 or empty.\n")
            << sheetPath << shortRows;
    if (unread)
        GE_LOG(L"Sound sheet '%s': %d rows have a number or tag that is no number (or none an int holds); "
               L"it reads 0.\n")
            << sheetPath << unread;
    if (extraRows)
        GE_LOG(L"Sound sheet '%s': %d rows have more than five cells; the extra cells are ignored.\n")
            << sheetPath << extraRows;
    if (nameless)
        GE_LOG(L"Sound sheet '%s': %d rows have no name and are skipped.\n") << sheetPath << nameless;
}

namespace {

// Writes `number` in decimal, as "%d" does, to end at `end`; returns its first character.
wchar_t* WriteNumber(int number, wchar_t* end)
{
    // Digits are written backwards from end, lowest first; the do-while writes "0" for zero.
    // Example -42: '2', then '4', then '-', giving "-42".
    wchar_t* first = end;
    // The magnitude unsigned: the most negative int has no positive twin.
    unsigned magnitude = number < 0 ? 0u - static_cast<unsigned>(number) : static_cast<unsigned>(number);
    do {
        *--first = static_cast<wchar_t>(L'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (number < 0)
        *--first = L'-';
    return first;
}

} // namespace

std::wstring SoundTags::numberedName(const wchar_t* prefix, int number, const wchar_t* suffix)
{
    // Sixteen places hold the longest int, eleven characters with its sign; no terminator is
    // written.
    wchar_t digits[16];
    const wchar_t* first = WriteNumber(number, std::end(digits));
    const size_t prefixLength = std::wcslen(prefix), suffixLength = std::wcslen(suffix);
    const size_t digitCount = static_cast<size_t>(std::end(digits) - first);
    // One allocation: the name is sized whole before it is written.
    std::wstring name;
    name.reserve(prefixLength + digitCount + suffixLength);
    name.append(prefix, prefixLength).append(first, digitCount).append(suffix, suffixLength);
    return name;
}

bool SoundTags::playNumbered(const wchar_t* prefix, int number, const wchar_t* suffix)
{
    // Sixty-four characters fit exactly because the name goes on as a view with its length and
    // needs no terminator; longer names fall back to numberedName.
    wchar_t name[64];
    wchar_t digits[16];
    const wchar_t* first = WriteNumber(number, std::end(digits));
    const size_t prefixLength = std::wcslen(prefix), suffixLength = std::wcslen(suffix);
    const size_t digitCount = static_cast<size_t>(std::end(digits) - first);
    if (prefixLength + digitCount + suffixLength > std::size(name))
        return play(numberedName(prefix, number, suffix));
    wchar_t* end = std::copy_n(prefix, prefixLength, name);
    end = std::copy_n(first, digitCount, end);
    end = std::copy_n(suffix, suffixLength, end);
    return play(std::wstring_view(name, static_cast<size_t>(end - name)));
}

bool SoundTags::play(std::wstring_view name)
{
    // NameHash with std::equal_to<> lets the view be hashed and compared directly, with no
    // temporary wstring.
    const auto slot = mByName.find(name);
    const bool known = slot != mByName.end();
    Entry* found = known ? slot->second : nullptr;
    SoundSystem* system = SoundSystem::Exists() ? SoundSystem::Instance() : nullptr;
    // The observer hears every request, known name or not, and before any sound starts.
    if (system && system->observer)
        system->observer->onSoundPlayed(name, known);
    if (found && found->sound && system) {
        // The profile's volume callback wins when it is set; otherwise the system's stored volume
        // is used.
        const float volume = system->profileSoundVolume ? system->profileSoundVolume() : system->mSoundVolume;
        found->sound->play(volume);
    }
    // A known name reports true even when no SoundSystem exists or its entry has no Sound.
    return known;
}

} // namespace k2
