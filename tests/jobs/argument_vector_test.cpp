/*
 * Checks how ConversionSettings turns its fields into the engine's argument list and how
 * ArgumentVector stores that list. Each test fills a settings object, calls BuildArguments through
 * Built, and compares the entries after the program name with a literal list, so both which rows
 * appear and their order are fixed. Each call builds the rows afresh, and Stop empties the vector
 * back to the program name. Numbers have fixed formats: two decimals for trim times, six for frame
 * rate and audio bitrate, and a "k" suffix on the rate and buffer rows.
 */
#include "jobs/arguments/conversion_settings.h"

#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <string>
#include <vector>

namespace {

using Arguments = std::vector<std::string>;

// The arguments after the program name.
Arguments Built(ConversionSettings& settings) {
    // The vector is read only after BuildArguments has filled it, and the check below holds Count
    // to the number of stored entries.
    settings.BuildArguments();
    const auto& entries = settings.arguments.Entries();
    EXPECT_EQ(settings.arguments.Count(), int(entries.size()));
    // Entry 0 holds the program name, as the defaults test checks, so it is dropped here and every
    // expected list starts at "-y".
    return Arguments(entries.begin() + 1, entries.end());
}

// Sets both paths and leaves every other field at its default, so each test changes only the
// fields it names.
ConversionSettings WithPaths() {
    ConversionSettings settings;
    settings.input_file = "/in/clip.avi";
    settings.output_file = "/out/clip.mp4";
    return settings;
}

TEST(ArgumentVector, AddSkipsEmptyTextsAndClearKeepsTheProgramName) {
    ArgumentVector vector;
    // A new vector already holds the program name, so Count starts at 1, not 0.
    EXPECT_EQ(vector.Count(), 1);
    // Add drops empty texts. "-vn" with an empty value gives one entry, two empty texts give none,
    // and "-ab" "128k" gives two, so these four calls add 4 entries.
    vector.Add("-vn", "");
    vector.Add("", "");
    vector.Add("/out/a.mp4", "");
    vector.Add("-ab", "128k");
    EXPECT_EQ(vector.Entries(), (Arguments{engine_program_name, "-vn", "/out/a.mp4", "-ab", "128k"}));
    // Clear brings the vector back to that single program-name entry, not to an empty list.
    vector.Clear();
    EXPECT_EQ(vector.Entries(), (Arguments{engine_program_name}));
}

TEST(BuildArguments, DefaultsGiveOnlyVolumeAndChannels) {
    ConversionSettings settings = WithPaths();
    // With only the paths set, volume 256 and two channels are the only rows; every other default
    // adds nothing.
    EXPECT_EQ(Built(settings),
              (Arguments{"-y", "-i", "/in/clip.avi", "-vol", "256", "-ac", "2", "/out/clip.mp4"}));
    EXPECT_EQ(settings.arguments.Entries().front(), engine_program_name);
}

TEST(BuildArguments, EmptyPathsAddOnlyTheInputOption) {
    ConversionSettings settings;
    // "-i" is still added, but Add skips the empty input path, and the empty output adds no entry,
    // so the list ends at "-ac 2".
    EXPECT_EQ(Built(settings), (Arguments{"-y", "-i", "-vol", "256", "-ac", "2"}));
}

struct Case {
    const char* name;
    std::function<void(ConversionSettings&)> set;
    Arguments expected; // between "-y -i /in/clip.avi" and "-vol 256 -ac 2 ... /out/clip.mp4" (see Full())
};

// Every row of the vector, alone, with the defaults around it.
TEST(BuildArguments, EachFieldAddsItsRowInPlace) {
    // Each case's rows are spliced between this head and the fixed tail, so a row in the wrong
    // place, or an extra row, fails the comparison.
    const Arguments head{"-y", "-i", "/in/clip.avi"};
    const std::vector<Case> cases = {
        {"trim",
         [](ConversionSettings& s) {
             // Start 12.5 and end 70 give "-ss 12.50", and "-t" gets the length 70 - 12.5 = 57.50,
             // not the end time.
             s.start_time = 12.5;
             s.end_time = 70;
         },
         {"-ss", "12.50", "-t", "57.50"}},
        {"trim from the beginning",
         [](ConversionSettings& s) {
             // A start of 0 adds no "-ss"; only the 30-second length is passed.
             s.start_time = 0;
             s.end_time = 30;
         },
         {"-t", "30.00"}},
        {"no trim",
         [](ConversionSettings& s) {
             s.start_time = -1;
             s.end_time = -1;
         },
         {}},
        {"end not after start",
         [](ConversionSettings& s) {
             // When the end is not after the start, the start is kept and no "-t" row is added, so
             // no zero or negative length is passed.
             s.start_time = 40;
             s.end_time = 40;
         },
         {"-ss", "40.00"}},
        {"title", [](ConversionSettings& s) { s.title = "My clip"; }, {"-title", "My clip"}},
        {"target", [](ConversionSettings& s) { s.target = "vcd"; }, {"-target", "vcd"}},
        {"bitexact", [](ConversionSettings& s) { s.bitexact = 1; }, {"-bitexact"}},
        {"bitexact zero", [](ConversionSettings& s) { s.bitexact = 0; }, {}},
        {"level", [](ConversionSettings& s) { s.level = 13; }, {"-level", "13"}},
        {"coder zero", [](ConversionSettings& s) { s.coder = 0; }, {"-coder", "0"}},
        {"coder one", [](ConversionSettings& s) { s.coder = 1; }, {"-coder", "1"}},
        {"bufsize", [](ConversionSettings& s) { s.buffer_size = 2000; }, {"-bufsize", "2000k"}},
        {"maxrate", [](ConversionSettings& s) { s.max_rate = 1500; }, {"-maxrate", "1500k"}},
        {"gop", [](ConversionSettings& s) { s.gop_size = 250; }, {"-g", "250"}},
        {"vcodec", [](ConversionSettings& s) { s.vcodec = "libx264"; }, {"-vcodec", "libx264"}},
        {"size",
         [](ConversionSettings& s) {
             // The size row joins width and height with a capital X: 320 and 240 give "320X240".
             s.width = 320;
             s.height = 240;
         },
         {"-s", "320X240"}},
        {"width alone",
         [](ConversionSettings& s) {
             // With one side zero or negative, as here and in the next case, no "-s" row is added
             // at all.
             s.width = 320;
             s.height = -1;
         },
         {}},
        {"height alone",
         [](ConversionSettings& s) {
             s.width = 0;
             s.height = 240;
         },
         {}},
        {"frame rate", [](ConversionSettings& s) { s.frame_rate = 29.97; }, {"-r", "29.970000"}},
        {"video bitrate", [](ConversionSettings& s) { s.video_bitrate = 768; }, {"-b", "768k"}},
        {"tolerance", [](ConversionSettings& s) { s.bitrate_tolerance = 100; }, {"-bt", "100k"}},
        {"no video", [](ConversionSettings& s) { s.video_disabled = 1; }, {"-vn"}},
        {"aspect", [](ConversionSettings& s) { s.aspect = "16:9"; }, {"-aspect", "16:9"}},
        {"acodec", [](ConversionSettings& s) { s.acodec = "libfaac"; }, {"-acodec", "libfaac"}},
    };
    // Each case starts from fresh settings, so a field set by an earlier case cannot leak into the
    // next.
    for (const Case& c : cases) {
        ConversionSettings settings = WithPaths();
        c.set(settings);
        Arguments expected = head;
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        expected.insert(expected.end(), {"-vol", "256", "-ac", "2", "/out/clip.mp4"});
        EXPECT_EQ(Built(settings), expected) << c.name;
    }
}

TEST(BuildArguments, AudioAndMetadataRowsFollowTheVolume) {
    // These rows come after "-vol" and "-ac", so each expected list carries those defaults itself,
    // and only the output path is appended.
    const std::vector<Case> cases = {
        {"volume off", [](ConversionSettings& s) { s.volume = 0; }, {"-ac", "2"}},
        {"channels off", [](ConversionSettings& s) { s.channels = 0; }, {"-vol", "256"}},
        {"audio bitrate",
         [](ConversionSettings& s) { s.audio_bitrate = 128; },
         {"-vol", "256", "-ac", "2", "-ab", "128.000000k"}},
        {"sample rate",
         [](ConversionSettings& s) { s.sample_rate = 44100; },
         {"-vol", "256", "-ac", "2", "-ar", "44100"}},
        {"metadata",
         [](ConversionSettings& s) {
             // Metadata rows follow "-ac" in the order author, album, comment, year, track.
             s.author = "A";
             s.album = "B";
             s.comment = "C";
             s.year = "2008";
             s.track = "3";
         },
         {"-vol", "256", "-ac", "2", "-author", "A", "-album", "B", "-comment", "C", "-year", "2008",
          "-track", "3"}},
        {"format", [](ConversionSettings& s) { s.format = "mp4"; }, {"-vol", "256", "-ac", "2", "-f", "mp4"}},
    };
    for (const Case& c : cases) {
        ConversionSettings settings = WithPaths();
        c.set(settings);
        Arguments expected{"-y", "-i", "/in/clip.avi"};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        expected.push_back("/out/clip.mp4");
        EXPECT_EQ(Built(settings), expected) << c.name;
    }
}

TEST(BuildArguments, EveryFieldSetKeepsTheFixedOrder) {
    ConversionSettings s = WithPaths();
    // Start 1 and end 3 give "-ss 1.00" and the length "-t 2.00".
    s.start_time = 1;
    s.end_time = 3;
    s.title = "t";
    s.target = "pal-dvd";
    s.bitexact = 1;
    s.level = 13;
    s.coder = 0;
    s.buffer_size = 1;
    s.max_rate = 2;
    s.gop_size = 3;
    s.vcodec = "wmv2";
    s.width = 4;
    s.height = 5;
    s.frame_rate = 6;
    s.video_bitrate = 7;
    s.bitrate_tolerance = 8;
    s.video_disabled = 1;
    s.aspect = "4:3";
    s.acodec = "wmav2";
    s.volume = 9;
    s.channels = 1;
    s.audio_bitrate = 10;
    s.sample_rate = 11;
    s.author = "a";
    s.album = "b";
    s.comment = "c";
    s.year = "y";
    s.track = "k";
    s.format = "wmv";
    const Arguments expected{"-y",
                             "-i",
                             "/in/clip.avi",
                             "-ss",
                             "1.00",
                             "-t",
                             "2.00",
                             "-title",
                             "t",
                             "-target",
                             "pal-dvd",
                             "-bitexact",
                             "-level",
                             "13",
                             "-coder",
                             "0",
                             "-bufsize",
                             "1k",
                             "-maxrate",
                             "2k",
                             "-g",
                             "3",
                             "-vcodec",
                             "wmv2",
                             "-s",
                             "4X5",
                             "-r",
                             "6.000000",
                             "-b",
                             "7k",
                             "-bt",
                             "8k",
                             "-vn",
                             "-aspect",
                             "4:3",
                             "-acodec",
                             "wmav2",
                             "-vol",
                             "9",
                             "-ac",
                             "1",
                             "-ab",
                             "10.000000k",
                             "-ar",
                             "11",
                             "-author",
                             "a",
                             "-album",
                             "b",
                             "-comment",
                             "c",
                             "-year",
                             "y",
                             "-track",
                             "k",
                             "-f",
                             "wmv",
                             "/out/clip.mp4"};
    EXPECT_EQ(Built(s), expected);
    // The 58 arguments above plus the program name make 59, so this bound says the fullest list
    // fits in 59 entries.
    EXPECT_LE(s.arguments.Count(), 59);
}

TEST(BuildArguments, NumbersIgnoreTheProcessLocale) {
    // A window toolkit switches the process to the user's locale; the engine still needs a decimal point.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // setlocale returns a pointer into storage that the next call may overwrite, so the name is
    // copied before switching; a null result falls back to "C".
    const std::string saved = previous ? previous : "C";
    // Tries two comma-decimal locales. If neither is installed, switched stays false and the test
    // runs in the current locale.
    const bool switched =
        std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
    ConversionSettings s = WithPaths();
    s.start_time = 12.5;
    s.frame_rate = 29.97;
    const Arguments built = Built(s);
    // The locale is restored before any check, so the rest of the test run does not keep the comma
    // locale.
    std::setlocale(LC_NUMERIC, saved.c_str());
    // Indices 3 to 6 follow the three head entries. With no end time there is no "-t", so "-r"
    // comes straight after the start.
    EXPECT_EQ(built[3], "-ss");
    EXPECT_EQ(built[4], "12.50");
    EXPECT_EQ(built[5], "-r");
    EXPECT_EQ(built[6], "29.970000");
    if (!switched) GTEST_LOG_(INFO) << "no comma locale installed; checked in the C locale only";
}

TEST(BuildArguments, ASecondBuildHoldsNothingOfTheFirst) {
    ConversionSettings s = WithPaths();
    s.title = "first";
    s.vcodec = "libx264";
    s.start_time = 5;
    s.end_time = 10;
    // The first build fills the vector with title, codec and trim rows.
    Built(s);
    s.title.clear();
    s.vcodec.clear();
    s.start_time = -1;
    s.end_time = -1;
    s.output_file = "/out/second.mp4";
    // Only the current fields may appear, so BuildArguments must empty the vector before it adds
    // rows.
    EXPECT_EQ(Built(s),
              (Arguments{"-y", "-i", "/in/clip.avi", "-vol", "256", "-ac", "2", "/out/second.mp4"}));
}

TEST(ConversionSettingsStop, EmptiesTheVectorOutsideARun) {
    ConversionSettings s = WithPaths();
    s.BuildArguments();
    s.Stop();
    // After a build outside a run, Stop leaves only the program name, so Count is 1.
    EXPECT_EQ(s.arguments.Count(), 1);
}

} // namespace
