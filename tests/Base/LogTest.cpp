/*
 * Checks the main log: each record is formatted from a printf-style pattern and the values
 * streamed into it, then sent to every registered output. HTML outputs write a fixed header, one
 * escaped div per record with CR LF line ends and a closing footer, all in UTF-8. Plain outputs
 * get the bare text, starting with "log initialized" and ending with "log terminated". The fixture
 * takes the singleton's outputs and repeat state away before each test and puts the outputs back
 * afterwards, so tests see only what they register themselves. A record ends when its statement
 * does, and it is written then.
 */
#include "Core/Base/Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The header of "log.html" as stored: nine lines, CR LF after each.
const char kHeader[] =
    "<html><head><meta http-equiv=Content-Type content=\"text/html; charset=utf-8\"><meta "
    "http-equiv=Content-Language content=ru><style>\r\n"
    "body {font-family:verdana;}\r\n"
    "hr { size:1px;color:000000 }\r\n"
    "div.error { border-width:0 0 0 "
    "0px;border-style:solid;border-color:FF0000;color:AA0000;background:#CCCCCC;"
    "font-weight:bold;padding-bottom:0px; }\r\n"
    "span.info { color:000000; }\r\n"
    "div.block { border-width:1px;border-style:solid;border-color:000000;padding:3px;margin-bottom:5px; }\r\n"
    "div.blockhead { border-width:0px;padding:3px; font-weight:bold ;color:000000;background:#DDDDDD;}\r\n"
    "</style></head>\r\n"
    "<body>\r\n";

// Collects what a plain output receives.
class CaptureOutput : public base::LogOutput {
public:
    // Keeps each Write call as one entry, so a test can compare the exact calls as well as the
    // text.
    explicit CaptureOutput(std::vector<std::wstring>* lines) : lines(lines) {}
    void Write(const std::wstring& text) override { lines->push_back(text); }
    std::vector<std::wstring>* lines;
};

// Binary mode keeps the CR LF pairs as they are, so files can be compared byte for byte.
std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Gives each test the main log with no outputs and its own temp folder; restores
// whatever was registered before.
class LogTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Both output lists are swapped out and the last line and repeat count are cleared, so no
        // earlier record can be counted as a repeat in this test.
        log = base::MainLog::Instance();
        savedHtml.swap(log->htmlOutputs);
        savedPlain.swap(log->plainOutputs);
        log->lastMessage.clear();
        log->repeats = 0;
        // The process id keeps concurrent test runs from sharing a folder.
        folder = fs::temp_directory_path() / ("ge-log-test-" + std::to_string(getpid()));
        fs::create_directories(folder);
    }

    void TearDown() override
    {
        ClearOutputs();
        // Swapping back after ClearOutputs gives the log exactly the outputs it had before SetUp.
        savedHtml.swap(log->htmlOutputs);
        savedPlain.swap(log->plainOutputs);
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // Deletes every output (footers and "log terminated" are written now).
    void ClearOutputs()
    {
        for (HtmlLogWrapper* w : log->htmlOutputs)
            delete w;
        for (TextLogWrapper* w : log->plainOutputs)
            delete w;
        log->htmlOutputs.clear();
        log->plainOutputs.clear();
    }

    void AddFile(const fs::path& path)
    {
        // The log holds raw pointers to the wrapper and the file; ClearOutputs deletes the
        // wrappers.
        log->htmlOutputs.push_back(new HtmlLogWrapper(new base::LogUtf8File(path.wstring())));
    }

    void AddCapture() { log->plainOutputs.push_back(new TextLogWrapper(new CaptureOutput(&plainLines))); }

    base::MainLog* log = nullptr;
    std::vector<HtmlLogWrapper*> savedHtml;
    std::vector<TextLogWrapper*> savedPlain;
    std::vector<std::wstring> plainLines;
    fs::path folder;
};

TEST_F(LogTest, WritesLogHtmlByteForByte)
{
    // The header is the nine lines of 589 characters with the character set named as
    // UTF-8 (7 characters shorter than "windows-1251").
    const std::string header(kHeader);
    // Removing one CR from each of the nine lines leaves 582, which is 589 minus 7.
    EXPECT_EQ(header.size() - 9, 589u - 7u); // CR LF counted as one line feed

    AddCapture();
    AddFile(folder / "log.html");
    GE_LOG(L"Max texture Width: %d\n") << 4096;
    GE_LOG_BLOCK(L"Trying to Load already loaded resource '%s'.\n") << L"a<b>&c";
    GE_LOG(L"%s & %d%%") << std::wstring(L"\u00e9\u4e2d") << 7;
    ClearOutputs();

    // The second record shows that the value is HTML-escaped while the literal text around it is
    // not. The third has no newline, so its div has no CR LF, and it shows that "%%" becomes one
    // percent sign and that non-ASCII characters are written as UTF-8.
    const std::string expected = header + "<div class=\"\">Max texture Width: 4096\r\n</div>"
                                          "<div class=\"block\">Trying to Load already loaded resource "
                                          "'a&lt;b&gt;&amp;c'.\r\n</div>"
                                          "<div class=\"\">\xC3\xA9\xE4\xB8\xAD &amp; 7%</div>"
                                          "</body></html>";
    EXPECT_EQ(ReadBytes(folder / "log.html"), expected);

    // The plain output gets the text alone, unescaped.
    const std::vector<std::wstring> plain = {L"log initialized\n", L"Max texture Width: 4096\n",
                                             L"Trying to Load already loaded resource 'a<b>&c'.\n",
                                             L"\u00e9\u4e2d & 7%", L"log terminated\n"};
    EXPECT_EQ(plainLines, plain);
}

// A line written again and again (the same miss asked for every frame) is written a
// few times, then counted: when another line comes, or the log ends.
TEST_F(LogTest, ALineRepeatedMoreThanAFewTimesIsWrittenThenCounted)
{
    AddCapture();
    AddFile(folder / "log.html");
    // 7 lines beyond the shown number are counted. The count is written when the line about
    // "other" arrives, and for the second run, 2 beyond the shown number, when WriteRepeatCount is
    // called.
    constexpr int shown = base::MainLog::kRepeatsShown;
    for (int i = 0; i < shown + 7; ++i)
        GE_LOG(L"Texture '%s' not found.\n") << L"icon";
    GE_LOG(L"Texture '%s' not found.\n") << L"other";
    for (int i = 0; i < shown + 2; ++i)
        GE_LOG(L"last\n");
    log->WriteRepeatCount(); // as the log's end does
    ClearOutputs();

    std::vector<std::wstring> plain = {L"log initialized\n"};
    plain.insert(plain.end(), shown, L"Texture 'icon' not found.\n");
    plain.push_back(L"... the line above repeated 7 more times\n");
    plain.push_back(L"Texture 'other' not found.\n");
    plain.insert(plain.end(), shown, L"last\n");
    plain.push_back(L"... the line above repeated 2 more times\n");
    plain.push_back(L"log terminated\n");
    EXPECT_EQ(plainLines, plain);
    const std::string html = ReadBytes(folder / "log.html");
    // The HTML file gets the count as an ordinary record div.
    EXPECT_NE(html.find("<div class=\"\">... the line above repeated 7 more times\r\n</div>"),
              std::string::npos)
        << html;
}

// A long line loses its middle: its start and its end, where the reason after a long
// value (a path, a file's content) stands, are kept.
TEST_F(LogTest, ALongLineLosesItsMiddleWithAMarkAndShortLinesOfTheSameRecordStay)
{
    AddCapture();
    AddFile(folder / "log.html");
    constexpr std::size_t kept = base::MainLog::kLineLengthKept;
    const std::wstring caption(1000000, L'c');
    // "Caption '" is 9 characters and "' set." is 6. The first line is therefore 1000015
    // characters before its line feed, and the shortened line keeps kept/2 characters from its
    // start and the rest of kept from its end. The second line of the same record stays whole and
    // goes in the same Write.
    GE_LOG(L"Caption '%s' set.\nnext line\n") << caption;
    GE_LOG(L"%s\n") << std::wstring(kept, L'k'); // exactly as long as kept: whole
    ClearOutputs();

    // One entry each for "log initialized", the two records and "log terminated".
    ASSERT_EQ(plainLines.size(), 4u);
    const std::wstring cut = L"Caption '" + std::wstring(kept / 2 - 9, L'c') + L" ... [cut: " +
                             std::to_wstring(1000000 + 9 + 6 - kept) + L" characters] ... " +
                             std::wstring(kept - kept / 2 - 6, L'c') + L"' set.\nnext line\n";
    EXPECT_EQ(plainLines[1], cut);
    EXPECT_EQ(plainLines[2], std::wstring(kept, L'k') + L"\n");
    // The file also receives the shortened line, not the million characters.
    EXPECT_LT(ReadBytes(folder / "log.html").size(), 4000u);
}

TEST_F(LogTest, ReopeningTruncatesAndEveryRegisteredFileGetsLaterRecords)
{
    const fs::path first = folder / "first.html";
    const fs::path second = folder / "second.html";
    {
        // Earlier content in the first file must not survive: opening it truncates.
        std::ofstream old(first, std::ios::binary);
        old << "lines of an earlier run\n";
    }
    AddFile(first);
    GE_LOG(L"one\n");
    // The second file is registered after "one", so it gets only "two", while the first file gets
    // both records.
    AddFile(second);
    GE_LOG(L"two\n");
    ClearOutputs();

    const std::string header(kHeader);
    EXPECT_EQ(ReadBytes(first),
              header + "<div class=\"\">one\r\n</div><div class=\"\">two\r\n</div></body></html>");
    EXPECT_EQ(ReadBytes(second), header + "<div class=\"\">two\r\n</div></body></html>");
}

TEST_F(LogTest, MissingAndSurplusArguments)
{
    struct Case {
        const wchar_t* pattern;
        std::vector<std::wstring> arguments;
        const wchar_t* expected;
    };
    const std::vector<Case> cases = {
        {L"[%s] between [%s]\n", {L"x"}, L"[x] between []\n"},
        {L"[%s] between [%s]\n", {}, L"[] between [%s]\n"},
        {L"%s\n", {L"a", L"b", L"c"}, L"a\n"},
        {L"no directives\n", {L"ignored"}, L"no directives\n"},
    };
    AddCapture();
    for (const Case& c : cases) {
        plainLines.clear();
        {
            // A record built by hand, with no macro, is written when the inner block ends and the
            // record is destroyed.
            LogRecord record(*log, c.pattern, __FILE__, "", "", __LINE__);
            record.ApplyStyle(MakePlainLogDecoration());
            // The cases show that the directive just after the last argument given comes out
            // empty, any directive after that stays as written, and surplus arguments are dropped.
            for (const std::wstring& a : c.arguments)
                record << a;
        }
        ASSERT_EQ(plainLines.size(), 1u);
        EXPECT_EQ(plainLines[0], c.expected) << testing::PrintToString(std::wstring(c.pattern));
    }
}

TEST_F(LogTest, NumbersUseTheDirectiveOfTheirPosition)
{
    AddCapture();
    plainLines.clear();
    // Each value takes the directive at its own position: -42 is zero-padded to five characters
    // with its sign, 255 becomes "ff", 3.14159 is rounded to two places, and "ab" is padded on the
    // right to four.
    GE_LOG(L"%05d|%x|%u|%.2f|%-4s|\n") << -42 << 255 << 4000000000u << 3.14159 << L"ab";
    ASSERT_EQ(plainLines.size(), 1u);
    EXPECT_EQ(plainLines[0], L"-0042|ff|4000000000|3.14|ab  |\n");
}

TEST_F(LogTest, UnopenableFileWritesNothingAndOthersGoOn)
{
    AddCapture();
    // The folder does not exist, and the log does not create it, so the file cannot be opened; the
    // plain output still receives the record after "log initialized".
    AddFile(folder / "missing-folder" / "log.html");
    GE_LOG(L"still here\n");
    EXPECT_FALSE(fs::exists(folder / "missing-folder" / "log.html"));
    ASSERT_EQ(plainLines.size(), 2u);
    EXPECT_EQ(plainLines[1], L"still here\n");
}

TEST_F(LogTest, MalformedWideTextIsWrittenAsReplacementCharacter)
{
    AddFile(folder / "log.html");
    std::wstring bad;
    // A lone surrogate, a value above the Unicode range and -1 are each written as one UTF-8
    // replacement character, while the valid 'a' passes through.
    bad.push_back(static_cast<wchar_t>(0xD800));
    bad.push_back(L'a');
    bad.push_back(static_cast<wchar_t>(0x110000));
    bad.push_back(static_cast<wchar_t>(-1));
    EXPECT_NO_THROW({ GE_LOG(L"%s\n") << bad; });
    ClearOutputs();
    const std::string header(kHeader);
    EXPECT_EQ(ReadBytes(folder / "log.html"),
              header + "<div class=\"\">\xEF\xBF\xBD\x61\xEF\xBF\xBD\xEF\xBF\xBD\r\n</div></body></html>");

    // The debugger channel takes the same text without throwing.
    testing::internal::CaptureStderr();
    // In this test run the debugger channel writes to standard error, which is captured here to
    // compare its bytes.
    base::LogDebugOutput debug;
    EXPECT_NO_THROW(debug.Write(bad + L"\n"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\xEF\xBF\xBD\x61\xEF\xBF\xBD\xEF\xBF\xBD\n");
}

} // namespace
