// The option table and the argument parser: table shape, storing kinds, option/argument boundaries and the
// two parse failures.
#include "engine_test_support.h"

#include <climits>
#include <cstring>
#include <functional>
#include <unistd.h>

using engine_test::ParsedRun;
using engine_test::TempDir;

namespace {

// Counts rows up to the terminating row whose name is null, so a table holding only that row
// counts 0.
int table_rows() {
    int rows = 0;
    while (option_table[rows].name)
        ++rows;
    return rows;
}

TEST(OptionTable, HasEveryRowInOrderWithTheTargetItsKindNeeds) {
    // The designed rows, the two device limits (-maxsize, -rmax) among the video options and the two
    // subtitle rows of chosen tracks (-subtitle_input, -burn_subtitles).
    ASSERT_EQ(table_rows(), 100);
    EXPECT_STREQ(option_table[0].name, "L");
    EXPECT_STREQ(option_table[5].name, "i");
    EXPECT_STREQ(option_table[98].name, "vbsf");
    EXPECT_STREQ(option_table[99].name, "default");
    for (int row = 0; row < 100; ++row) {
        const OptionDef& o = option_table[row];
        SCOPED_TRACE(o.name);
        // The kinds are tested in this order, so a row carrying several kind bits is checked only
        // against the first one that matches.
        if (o.flags & OPT_STRING)
            EXPECT_NE(o.text_target, nullptr);
        else if (o.flags & (OPT_BOOL | OPT_INT))
            EXPECT_NE(o.int_target, nullptr);
        else if (o.flags & OPT_INT64)
            EXPECT_NE(o.int64_target, nullptr);
        else if (o.flags & OPT_FLOAT)
            EXPECT_NE(o.float_target, nullptr);
        else if (o.flags & OPT_FUNC2)
            EXPECT_NE(o.named_handler, nullptr);
        else
            EXPECT_NE(o.handler, nullptr);
        // Flags take no argument; every storing row except flags takes one.
        if (o.flags & OPT_BOOL) {
            EXPECT_FALSE(o.flags & HAS_ARG);
        }
        if (o.flags & (OPT_STRING | OPT_INT | OPT_INT64 | OPT_FLOAT)) {
            EXPECT_TRUE(o.flags & HAS_ARG);
        }
        // find_option must hand back this very row, so looking up a row's own name may not stop at
        // a different row.
        EXPECT_EQ(find_option(option_table, o.name), &o);
    }
    // An unknown name yields the table's terminating row, whose name is null, rather than a null
    // pointer; callers must test the returned row's name.
    EXPECT_EQ(find_option(option_table, "nosuch")->name, nullptr);
    EXPECT_EQ(find_option(option_table, "Y")->name, nullptr); // names are case-sensitive
}

TEST(OptionTable, HostRowsCarryTheirHelpTexts) {
    EXPECT_STREQ(find_option(option_table, "y")->help, "overwrite output files");
    EXPECT_STREQ(find_option(option_table, "i")->argument_name, "filename");
    EXPECT_STREQ(find_option(option_table, "aspect")->help, "set aspect ratio (4:3, 16:9 or 1.3333, 1.7777)");
    EXPECT_STREQ(find_option(option_table, "default")->help, "generic catch all option");
    // Compared as unsigned because the flag bits combine into the type of the flags field.
    EXPECT_EQ(find_option(option_table, "default")->flags,
              unsigned(HAS_ARG | OPT_EXPERT | OPT_VIDEO | OPT_AUDIO | OPT_FUNC2));
}

// One parse: the arguments to feed, a check run against the settings after parsing, and the text
// shown if the check or the error output fails.
struct StoreCase {
    std::vector<std::string> arguments;
    std::function<bool()> holds;
    const char* what;
};

TEST(Parser, StoresEachKindTheWayItsRowSays) {
    // The lambdas capture this reference, so each check reads the settings as its own parse left
    // them.
    const EngineSettings& s = engine.settings;
    const std::vector<StoreCase> cases = {
        {{"-vol", "300x"}, [&] { return s.vol == 300; }, "int stops at the first non-digit"},
        {{"-vol", "x"}, [&] { return s.vol == 0; }, "int without digits is 0"},
        {{"-vol", "  -12"}, [&] { return s.vol == -12; }, "int skips white space, takes a sign"},
        {{"-fs", "99999999999"}, [&] { return s.fs == 2147483647; }, "int64 clamps like a 32-bit long"},
        {{"-fs", "-99999999999"}, [&] { return s.fs == INT_MIN; }, "and at the low end"},
        {{"-fs", "123456"}, [&] { return s.fs == 123456; }, "int64"},
        {{"-aq", "2.5e1"}, [&] { return s.aq == 25.0f; }, "float in exponent form"},
        {{"-muxdelay", "0.25s"},
         [&] { return s.muxdelay == 0.25f; },
         "float stops at the first other character"},
        {{"-title", "A", "-title", "B"}, [&] { return s.title == "B"; }, "the last value wins"},
        {{"-shortest", "-copyts"}, [&] { return s.shortest == 1 && s.copyts == 1; }, "flags"},
        {{"-alang", "fra"}, [&] { return s.alang == "fra"; }, "text"},
    };
    for (const StoreCase& c : cases) {
        // Each case gets its own ParsedRun and its own captured error text.
        ParsedRun run;
        const std::string errors = run.parse_capturing(c.arguments);
        EXPECT_TRUE(c.holds()) << c.what;
        EXPECT_EQ(errors, "") << c.what;
    }
}

TEST(Parser, UnknownOptionStopsBeforeItsArgumentAndEverythingAfter) {
    ParsedRun run;
    // Traced: "-vol 100" is stored, "-nosuchoption" fails, and parsing stops there, so "7" is
    // never read and "-vol 5" never lowers vol to 5.
    const std::string errors = run.parse_capturing({"-vol", "100", "-nosuchoption", "7", "-vol", "5"});
    EXPECT_EQ(errors, "quillon-engine: unrecognized option '-nosuchoption'\n");
    EXPECT_EQ(engine.settings.vol, 100);
}

TEST(Parser, MissingArgumentLeavesTheSettingAlone) {
    ParsedRun run;
    // The second "-title" is last and has no value, so the error fires and the earlier "T" stays.
    const std::string errors = run.parse_capturing({"-title", "T", "-title"});
    EXPECT_EQ(errors, "quillon-engine: missing argument for option '-title'\n");
    EXPECT_EQ(engine.settings.title, "T");
}

TEST(Parser, CatchAllMissingArgumentNamesTheOption) {
    ParsedRun run;
    // The message names the option as typed, "-b", even though a catch-all row handles it.
    EXPECT_EQ(run.parse_capturing({"-b"}), "quillon-engine: missing argument for option '-b'\n");
}

TEST(Parser, ArgumentsThatAreNotOptionsNameOutputFiles) {
    TempDir dir;
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    // Relative output names are created in the current directory, so the test works inside the
    // temporary folder and returns afterwards.
    ASSERT_EQ(chdir(dir.file("").c_str()), 0);
    {
        // Scoped so the run ends before the old directory is restored.
        ParsedRun run;
        // "--" ends the options: the text after it is a file name even though it begins with '-'. "-an" takes
        // no argument, so "b.mp4" is an output too.
        const std::string errors = run.parse_capturing({"-an", "b.mp4", "--", "-a.mp4"});
        EXPECT_EQ(errors, "");
        ASSERT_EQ(engine.output_files.size(), 2u);
        EXPECT_STREQ(engine.output_files[0].context->url, "b.mp4");
        EXPECT_STREQ(engine.output_files[1].context->url, "-a.mp4");
        // Opening an output creates its file on disk, here under the name that begins with '-'.
        EXPECT_TRUE(std::filesystem::exists(dir.file("-a.mp4")));
    }
    ASSERT_EQ(chdir(saved), 0);
}

TEST(Parser, LoneDashIsTheStandardOutput) {
    ParsedRun run;
    // The lone "-" is stored with the url "pipe:" rather than as a file named "-".
    EXPECT_EQ(run.parse_capturing({"-f", "mp4", "-"}), "");
    ASSERT_EQ(engine.output_files.size(), 1u);
    EXPECT_STREQ(engine.output_files[0].context->url, "pipe:");
}

TEST(Parser, BitexactTakesNoArgument) {
    TempDir dir;
    ParsedRun run;
    // Had "-bitexact" taken an argument it would swallow the path, and no output file would be
    // opened.
    EXPECT_EQ(run.parse_capturing({"-bitexact", dir.file("out.mp4")}), "");
    EXPECT_EQ(engine.output_files.size(), 1u);
}

TEST(Parser, CatchAllReceivesNameAndArgument) {
    ParsedRun run;
    // The text "128.000000k" reaches the audio codec defaults as a bit rate of 128000.
    EXPECT_EQ(run.parse_capturing({"-ab", "128.000000k"}), "");
    EXPECT_EQ(engine.codec_option_defaults[AVMEDIA_TYPE_AUDIO]->bit_rate, 128000);
}

TEST(Parser, NothingToParse) {
    ParsedRun run;
    const char* only_program[] = {"quillon-engine", nullptr};
    // argc 1 holds only the program name and argc 0 holds nothing, so neither call opens an
    // output, which makes the null callback in the second call acceptable here.
    parse_arguments(1, only_program, option_table, open_output_file);
    parse_arguments(0, only_program, option_table, nullptr);
    EXPECT_TRUE(engine.output_files.empty());
}

} // namespace
