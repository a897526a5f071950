#include "Source/TD/World/EpisodeTable.h"

#include "Core/Base/CsvLineTokenizer.h"
#include "Core/Base/Log.h"
#include "Core/Base/StringEncoding.h"
#include "Core/File/FileUtils.h"
#include "Source/TD/World/SheetToXml.h"

#include <cctype>
#include <vector>

void EpisodeTable::load(const std::wstring& path)
{
    parse(file::ReadUtf8TextFile(path), path);
}

namespace {

// A whole field of decimal digits with an optional sign: "5x" or "" is no number.
bool IsInteger(const std::string& field)
{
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
    int shortRows = 0, unreadable = 0, extraRows = 0;
    bool first = true;
    for (std::string& line : SplitText(text, '\n')) {
        Trim(line);
        std::string packed;
        RemoveSpaces(line, packed);
        while (!packed.empty() && packed.back() == '\r')
            packed.pop_back();
        if (packed.empty())
            continue;
        const bool header = first;
        first = false;
        std::vector<std::string> fields;
        size_t count = 0;
        CsvLineTokenizer tokenizer(packed, ';', false);
        std::string field;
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
        extraRows += count > 5 ? 1 : 0;
        const int episode = SheetInt(fields[0].c_str());
        if (episode == -1)
            continue;
        rows[episode] = EpisodeRow{SheetInt(fields[1].c_str()), SheetInt(fields[3].c_str())};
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
    for (int episode = 0;; ++episode) {
        const auto it = rows.find(episode);
        if (it == rows.end())
            break;
        if (it->second.levelCount > 0)
            total += it->second.levelCount;
        if (episode == 0x7FFFFFFF)
            break;
    }
    return total > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(total);
}
