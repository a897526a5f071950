#pragma once
// The player-profile document "profiles.xml" in the per-user folder: every profile
// with its progress and settings. Loaded once at start-up, edited in memory (mostly
// through PlayerProgress) and written whole whenever it changed, and once more at exit.
//
// Saving never truncates the only copy: the document goes to "profiles.xml.tmp",
// which is flushed, closed and renamed over "profiles.xml"; the file it replaces is
// kept as "profiles.xml.bak" when it was read or written whole by this run. A file
// that cannot be read as profiles is moved aside (as "profiles.xml.damaged",
// "profiles.xml.damaged-2", ...) before anything is written over it, and the progress
// is then read from the backup; only when that fails too does the default profile
// stand in, and it never takes the backup's place. When the damaged file cannot be
// moved aside, nothing is written there for the rest of the run (the backup is still
// read).
//
// Where "profiles.xml" is a symbolic link (a file kept in a synced folder), all of this
// happens to the plain file the link names, beside that file: the link stays a link.
//
// A stored name longer than the name entry takes is cut to that length as it is read.
//
// Another program may replace "profiles.xml" while the game runs (a restored backup, a
// sync client): before each save the file there is compared with the one this run last
// read or wrote (which file it is, its size and its time), and one that differs is
// kept as "profiles.xml.outside" ("-2", ...) before the game's own document is saved.
//
// Without a per-user folder (none was set) nothing is read or written: the profiles
// live in memory only.
#include "Core/Base/Singletone.h"
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
} // namespace tinyxml2

namespace file {

class Profiles : public base::Singletone<Profiles> {
public:
    static constexpr const wchar_t* kFileName = L"profiles.xml";
    // How many copies of one name are kept aside ("-2", "-3", ...) before saves stop.
    static constexpr int kMostKeptAside = 1000;
    // The longest name the store gives a file of the per-user folder (the last of the
    // backups kept aside as damaged, numbered kMostKeptAside): the folder's path must
    // leave room for it.
    static constexpr const wchar_t* kLongestFileName = L"profiles.xml.bak.damaged-1000";
    static constexpr const wchar_t* kDefaultName = L"Player01234567890123456789";
    // The longest name the name entry takes; the default name is the one longer name.
    static constexpr size_t kMaxNameLength = 16;

    Profiles();
    // Saves first (unless the application's no-save flag is set and no save waits).
    ~Profiles() override;
    std::vector<base::SingletoneBase*> GetDependencies() override;

    // (Re)reads "profiles.xml" from the per-user folder (or its backup, see above).
    void load();
    // The same from the text of a file (for tests and fuzzing); nothing is moved aside.
    void loadText(const std::string& text);
    // Writes the document when it differs from the file; false (logged once until a
    // save succeeds again) when it could not be written whole, in which case the file
    // on disk is unchanged. While saves are held it only notes that one is due.
    bool save();
    // Held saves wait for flush(), so that the changes of one frame are written once.
    void holdSaves(bool hold) { savesHeld = hold; }
    // Writes a save that waits; true when none waits or it was written.
    bool flush();

    void selectProfile(const std::wstring& name);
    void renameCurrent(const std::wstring& name);
    tinyxml2::XMLElement* findProfile(const std::wstring& name) const;
    std::vector<std::wstring> getProfileNames() const;
    void removeProfile(const std::wstring& name);
    std::wstring currentName() const;

    // The name with only the characters a profile file can keep: no control
    // characters, no unpaired surrogates, no non-characters.
    static std::wstring CleanName(const std::wstring& name);

    // The document as it would be saved.
    std::string printDocument() const;

    std::unique_ptr<tinyxml2::XMLDocument> document;
    tinyxml2::XMLElement* root = nullptr;
    tinyxml2::XMLElement* current = nullptr;

    // Set when the default profile stands in for a file that could not be read (its
    // backup neither); the screens read and clear it.
    static inline bool loadError = false;
    // Where the damaged file was moved (empty when none was, or moving it failed).
    std::wstring damagedCopy;

    // Which file stands at a path, as far as a save needs to know: the same file, the
    // same size and the same time of its last write.
    struct FileIdentity {
        std::uint64_t volume = 0;
        std::uint64_t index = 0;
        std::uint64_t size = 0;
        std::uint64_t writeTime = 0;
        bool operator==(const FileIdentity&) const = default;
    };

private:
    void startEmpty();
    // The file "profiles.xml" stands for: the name itself or, where that is a symbolic
    // link (a file kept in a synced folder), the plain file at the end of its links,
    // made there when it is missing. A link that leads nowhere a file can be saved (a
    // loop, a missing folder) is the name itself, with one line: the save replaces it.
    std::wstring filePath();
    // False when the text holds no usable profiles.
    [[nodiscard]] bool parse(const char* text, size_t length);
    // Moves a file aside as `path` + `suffix` (then "-2", "-3", ...), or with `link` gives
    // it that second name where it can; false when it stays where it is.
    static bool moveAside(const std::wstring& path, const wchar_t* suffix, std::wstring& aside,
                          bool link = false);
    // Keeps a file that another program put at `path` aside; false when it stays.
    bool keepOutsideFile(const std::wstring& path);
    bool moveDamagedAside(const std::wstring& path, const std::wstring& reason);
    // Reads the backup in place of a lost "profiles.xml"; false when it cannot be.
    bool recoverFromBackup(const std::wstring& path, const std::wstring& lost);
    bool write();
    // Makes the names of the document ones it can keep, with one line when it must.
    void cleanNames();

    bool damagedInPlace = false; // a damaged file still waits to be moved aside
    bool linkTold = false;       // the line about a link that leads nowhere
    // The text of "profiles.xml" as this run last read or wrote it whole.
    std::string fileText;
    bool fileKnown = false;
    FileIdentity fileIdentity; // of that file, when fileKnown
    // The default profile stands in for progress that was lost: the backup stays.
    bool standIn = false;
    bool savesHeld = false;
    bool saveDue = false;
    bool failureTold = false;
};

} // namespace file
