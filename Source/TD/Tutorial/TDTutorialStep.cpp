/*
 * Builds tutorial steps from the elements of the parsed tutorial script and tells whether a step's
 * condition matches the current episode and level. read takes the step's id, its stored state from
 * the profile, the numbers of its condition element, its activate and complete event names, the
 * overlay folder and texts of its show element, and two command lists. Overlay texts are looked up
 * in the local strings as they are read. A step whose id is out of range, or that lacks a
 * condition or show element, is logged and yields null, so the caller gets no step for it.
 */
#include "Source/TD/Tutorial/TDTutorialStep.h"

#include "Core/Base/Log.h"
#include "Core/Base/StringEncoding.h"
#include "Source/TD/Shell/LocalStrings.h"
#include "Source/TD/Shell/PlayerProgress.h"

#include <tinyxml2.h>

namespace {

// A missing attribute, or one that fails to convert to a wide string, gives an empty string, so
// callers never see null.
std::wstring WideAttribute(const tinyxml2::XMLElement* element, const char* name)
{
    const char* text = element->Attribute(name);
    std::wstring wide;
    if (text && !TryConvertToWide(text, wide, L"tutorial attribute"))
        wide.clear();
    return wide;
}

// Each "cmd" child becomes one command of its "param" text and its "value" number (0 when absent),
// appended in file order after what `out` already holds. A null list adds nothing.
void ReadCommands(const tinyxml2::XMLElement* list, std::vector<TDTutorialCommand>& out)
{
    if (!list)
        return;
    for (const tinyxml2::XMLElement* cmd = list->FirstChildElement("cmd"); cmd;
         cmd = cmd->NextSiblingElement("cmd")) {
        TDTutorialCommand command;
        command.name = WideAttribute(cmd, "param");
        command.value = cmd->IntAttribute("value", 0);
        out.push_back(std::move(command));
    }
}

} // namespace

TDTutorialStep* TDTutorialStep::read(const tinyxml2::XMLElement* element, file::ImageContainer* images,
                                     PlayerProgress* progress)
{
    const tinyxml2::XMLElement* condition = element->FirstChildElement("condition");
    const tinyxml2::XMLElement* show = element->FirstChildElement("show");
    const int id = element->IntAttribute("id", 0);
    // Ids name the records of the profile and the steps the game asks for: none is
    // negative or beyond four digits.
    if (id < 0 || id > 9999) {
        GE_LOG(
            L"Tutorial script 'td/tutorial.xml': step id %d lies outside 0 to 9999: the step is skipped.\n")
            << id;
        return nullptr;
    }
    if (!condition || !show) {
        GE_LOG(L"Tutorial step %d has no '%s' element: the step is skipped.\n")
            << id << (condition ? L"show" : L"condition");
        return nullptr;
    }

    // The step is returned as a raw pointer that the caller takes over; the error paths above
    // return before anything is allocated.
    auto* step = new TDTutorialStep;
    step->images = images;
    step->id = id;
    // Without a profile every step starts out waiting.
    step->state = progress ? progress->getTutorialStepState(id) : Waiting;
    step->shop = condition->IntAttribute("shop", 0);
    step->level = condition->IntAttribute("level", 0);
    step->episode = condition->IntAttribute("episode", 0);
    step->activate = WideAttribute(element, "activate");
    step->complete = WideAttribute(element, "complete");
    step->folder = WideAttribute(show, "folder");
    ReadCommands(element->FirstChildElement("cmds"), step->commands);
    ReadCommands(element->FirstChildElement("onComplete"), step->completion);
    for (const tinyxml2::XMLElement* text = show->FirstChildElement("text"); text;
         text = text->NextSiblingElement("text")) {
        const std::wstring place = WideAttribute(text, "place");
        const std::wstring key = WideAttribute(text, "string");
        // Texts are keyed by "place": a later text with the same place replaces an earlier one. An
        // empty "string" key leaves that place with an empty text rather than a lookup.
        step->texts[place] = key.empty() ? std::wstring() : LocalStrings::Instance()->get(key);
    }
    return step;
}

bool TDTutorialStep::conditionHolds(int currentEpisode, int currentLevel) const
{
    // Any shop value other than -1, the default 0 included, holds everywhere. Only shop -1 ties
    // the step to its episode and level: episode 2 and level 3 hold only while the game is in
    // episode 2, level 3.
    return shop != -1 || (currentEpisode == episode && currentLevel == level);
}
