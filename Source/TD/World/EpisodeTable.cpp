/*
 * Reads the episode sheet into a map from episode number to its level count and the stars it
 * requires. Each line is cleaned, split on ';', checked and clamped before it is stored. Problems
 * are counted during the pass and reported after it, one log line per kind. Cells 1, 2 and 4 hold
 * the episode, its level count and its stars. Lookups answer -1 for an episode with no row. The
 * total adds up consecutive episodes from 0.
 */
#include "Source/TD/World/EpisodeTable.h"

#include "Core/Base/CsvLineTokenizer.h"
#include "Core/Base/Log.h"
#include "Core/Base/StringEncoding.h"
#include "Core/File/FileUtils.h"
#include "Source/TD/Shell/PlayerProgress.h"
#include "Source/TD/World/SheetToXml.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <vector>

void EpisodeTable::load(const std::wstring& path)
{
    parse(file::ReadUtf8TextFile(path), path);
}

namespace {

// A whole field of decimal digits with an optional sign: "5x" or "" is no number.
bool IsInteger(const std::string& field)
{
    // A sign on its own leaves no digits and is rejected, since `at` then equals the size.
    size_t at = !field.empty() && (field[0] == '-' || field[0] == '+') ? 1 : 0;
    if (at == field.size())
        return false;
    for (; at < field.size(); ++at)
        if (!std::isdigit(static_cast<unsigned char>(field[at])))
            return false;
    return true;
}

} // namespace

void EpisodeTable::parse(const std::string& text, const std::wstring& path)
{
    // A profile keeps the results of levels 0 to kMaxIndex only.
    constexpr int kMostLevels = PlayerProgress::kMaxIndex + 1;
    int shortRows = 0, unreadable = 0, extraRows = 0, outOfRange = 0;
    std::wstring firstOutOfRange;
    bool first = true;
    for (std::string& line : SplitText(text, '\n')) {
        Trim(line);
        std::string packed;
        RemoveSpaces(line, packed);
        // Trailing carriage returns are stripped so lines ending in CRLF parse like LF ones.
        while (!packed.empty() && packed.back() == '\r')
            packed.pop_back();
        if (packed.empty())
            continue;
        // Only the first non-empty line can be a header. It is skipped only when its first cell is
        // no integer, so a sheet that starts with data keeps its first row.
        const bool header = first;
        first = false;
        std::vector<std::string> fields;
        size_t count = 0;
        CsvLineTokenizer tokenizer(packed, ';', false);
        std::string field;
        // Every cell is counted, but only the first five are kept.
        for (; tokenizer.NextToken(&field); ++count)
            if (fields.size() < 5)
                fields.push_back(field);
        // The header is the first line when it names no episode.
        if (header && (fields.empty() || !IsInteger(fields[0])))
            continue;
        if (count < 5) {
            ++shortRows;
            continue;
        }
        // The episode, its level count and its stars must read as numbers: an empty or
        // text cell would read 0 and open an episode of no levels or for free.
        if (!IsInteger(fields[0]) || !IsInteger(fields[1]) || !IsInteger(fields[3])) {
            ++unreadable;
            continue;
        }
        // A row with extra cells is still used; it only adds to the count for the log.
        extraRows += count > 5 ? 1 : 0;
        const int episode = SheetInt(fields[0].c_str());
        // A row whose episode reads -1 is dropped without a log line.
        if (episode == -1)
            continue;
        EpisodeRow row{SheetInt(fields[1].c_str()), SheetInt(fields[3].c_str())};
        // Clamps a value into [least, most] and counts it; the log names only the first cell that
        // was out of range. For example, stars of -3 are stored as 0.
        const auto keep = [&](int& value, int least, int most, const char* what, const std::string& cell) {
            if (value >= least && value <= most)
                return;
            if (!outOfRange++)
                firstOutOfRange = L"the " + ConvertToWide(what) + L" '" + ConvertToWide(cell) +
                                  L"' of episode " + std::to_wstring(episode);
            value = std::clamp(value, least, most);
        };
        // Level counts have no lower bound, so 0 or negative counts are stored; totalLevelCount
        // skips them.
        keep(row.levelCount, INT_MIN, kMostLevels, "level count", fields[1]);
        keep(row.starsRequired, 0, INT_MAX, "stars", fields[3]);
        // A repeated episode keeps the row read last.
        rows[episode] = row;
    }
    if (shortRows)
        GE_LOG(
            L"Episode sheet '%s': %d rows have fewer than five cells and are skipped; an episode without a "
            L"readable row is not offered.\n")
            << path << shortRows;
    if (unreadable)
        GE_LOG(L"Episode sheet '%s': %d rows have no number for the episode, its level count or its stars "
               L"and are skipped; an episode without a readable row is not offered.\n")
            << path << unreadable;
    if (extraRows)
        GE_LOG(L"Episode sheet '%s': %d rows have more than five cells; the extra cells are ignored.\n")
            << path << extraRows;
    if (outOfRange)
        GE_LOG(L"Episode sheet '%s': %d values lie beyond what a profile keeps and are read into range (%s): "
               L"at most %d levels, at least 0 stars.\n")
            << path << outOfRange << firstOutOfRange << kMostLevels;
    // emptyTold belongs to the table, so the empty-sheet line appears once per table even across
    // reloads.
    if (rows.empty() && !emptyTold) {
        emptyTold = true;
        GE_LOG(L"Episode sheet '%s' names no readable episode; no episode is offered.\n") << path;
    }
}

int EpisodeTable::levelCount(int episode) const
{
    const auto it = rows.find(episode);
    return it == rows.end() ? -1 : it->second.levelCount;
}

int EpisodeTable::starsRequired(int episode) const
{
    const auto it = rows.find(episode);
    return it == rows.end() ? -1 : it->second.starsRequired;
}

int EpisodeTable::totalLevelCount() const
{
    long long total = 0;
    // Stops at the first gap: with episodes 0, 1 and 3, only 0 and 1 count. The check at INT_MAX
    // ends the loop before ++episode could overflow.
    for (int episode = 0;; ++episode) {
        const auto it = rows.find(episode);
        if (it == rows.end())
            break;
        if (it->second.levelCount > 0)
            total += it->second.levelCount;
        if (episode == 0x7FFFFFFF)
            break;
    }
    // The sum is kept in a long long and capped at INT_MAX.
    return total > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(total);
}
