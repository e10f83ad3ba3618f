// The sample files of an installed layrun: which a folder lacks, copying
// them without replacing anything, the folders already asked about, and when
// the question may come at all.
#include "harness.h"
#include "platform/platform.h"
#include "platform/samples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using names = std::vector<std::string>;

// An installed share folder, an empty-ish working folder and a state file
// location, all in a scratch folder of their own.
struct install {
    std::string root;
    samples_places places;

    install(const std::map<std::string, std::string>& shared, const std::map<std::string, std::string>& here) {
        const char* base = std::getenv("TMPDIR");
        std::string templ = std::string(base && *base ? base : "/tmp") + "/layrun-samples-XXXXXX";
        std::vector<char> name(templ.begin(), templ.end());
        name.push_back(0);
        if (mkdtemp(name.data())) root = name.data();
        places.share_dir = root + "/prefix/share/layrun";
        places.folder = root + "/work";
        places.state_file = root + "/state/layrun/samples-offered";
        fs::create_directories(places.share_dir);
        fs::create_directories(places.folder);
        for (const auto& f : shared) put_file(places.share_dir + "/" + f.first, f.second);
        for (const auto& f : here) put_file(places.folder + "/" + f.first, f.second);
    }
    ~install() {
        samples_use_places(nullptr);
        std::error_code ignored;
        if (!root.empty() && !std::getenv("LAYRUN_KEEP_SCRATCH")) fs::remove_all(root, ignored);
    }
    std::string here(const std::string& name) const { return host_bytes(places.folder + "/" + name); }
};

// What an installation ships, and a folder that already has some of it (one
// under another case, as a user may have saved it).
const std::map<std::string, std::string> SHIPPED = {
    {"layrun.ttl", "title"},     {"DEMO.LYT", "layout"},     {"DEMO.SCR", "picture"},
    {"DEMO.ATO", "sequence"},    {"treesega.pic", "trees"},  {"README.txt", "not a sample"},
    {".hidden.pic", "hidden"},
};
const std::map<std::string, std::string> USERS = {{"demo.lyt", "my own layout"}, {"treesega.pic", "my trees"}};

TEST(SamplesMissing, ListsOnlySampleFilesTheFolderLacks) {
    install in(SHIPPED, USERS);
    fs::create_directories(in.places.share_dir + "/loco1cga.pic");   // a folder is no sample file
    EXPECT_EQ(samples_missing_names(in.places), (names{"DEMO.ATO", "DEMO.SCR", "layrun.ttl"}));
    EXPECT_EQ(samples_missing_at(in.places), 3);

    install complete(SHIPPED, {{"LAYRUN.TTL", "t"}, {"demo.lyt", "l"}, {"demo.scr", "s"}, {"demo.ato", "a"},
                               {"TREESEGA.PIC", "p"}});
    EXPECT_EQ(samples_missing_at(complete.places), 0) << "a folder lacking nothing is asked";
}

TEST(SamplesMissing, NoShareFolderMeansNoQuestionAndNoCopy) {
    install in({}, {});
    fs::remove_all(in.places.share_dir);
    EXPECT_TRUE(samples_missing_names(in.places).empty());
    EXPECT_EQ(samples_missing_at(in.places), 0);
    std::string why;
    EXPECT_EQ(samples_copy_at(in.places, &why), 0);
    EXPECT_TRUE(host_names(in.places.folder).empty());
}

TEST(SamplesCopy, CopiesOnlyMissingFilesAndKeepsTheUsers) {
    install in(SHIPPED, USERS);
    std::string why;
    EXPECT_EQ(samples_copy_at(in.places, &why), 3) << why;
    EXPECT_EQ(host_names(in.places.folder), (names{"DEMO.ATO", "DEMO.SCR", "demo.lyt", "layrun.ttl", "treesega.pic"}));
    EXPECT_EQ(in.here("DEMO.SCR"), "picture");
    EXPECT_EQ(in.here("DEMO.ATO"), "sequence");
    EXPECT_EQ(in.here("layrun.ttl"), "title");
    EXPECT_EQ(in.here("demo.lyt"), "my own layout");
    EXPECT_EQ(in.here("treesega.pic"), "my trees");
    EXPECT_TRUE(samples_missing_names(in.places).empty());
    EXPECT_EQ(samples_copy_at(in.places, &why), 0) << "a second copy found something to copy";
}

// A sample that cannot be read (its read fails after it was opened) and one
// whose temporary name is taken by a folder fail; the others are copied, and
// neither a half-written file nor a temporary file is left.
TEST(SamplesCopy, AFailureNamesTheFileAndLeavesNothingHalfWritten) {
    install in({{"DEMO.LYT", "layout"}, {"DEMO.SCR", "picture"}}, {});
    fs::create_symlink("/proc/self/mem", in.places.share_dir + "/broken.pic");
    fs::create_directories(in.places.folder + "/DEMO.SCR.tmp-" + std::to_string(getpid()));
    std::string why;
    EXPECT_EQ(samples_copy_at(in.places, &why), -1);
    EXPECT_EQ(why.rfind("DEMO.SCR: ", 0), 0u) << why;
    EXPECT_NE(why.find("(and 1 more)"), std::string::npos) << why;
    EXPECT_EQ(in.here("DEMO.LYT"), "layout");
    fs::remove(in.places.folder + "/DEMO.SCR.tmp-" + std::to_string(getpid()));
    EXPECT_EQ(host_names(in.places.folder), (names{"DEMO.LYT"}));
}

TEST(SamplesState, AFolderIsAskedOnce) {
    install in(SHIPPED, {});
    install other(SHIPPED, {});
    other.places.state_file = in.places.state_file;
    EXPECT_FALSE(samples_folder_remembered(in.places));
    EXPECT_EQ(samples_remember_at(in.places), 0);
    EXPECT_EQ(host_bytes(in.places.state_file), in.places.folder + "\n");
    EXPECT_EQ(samples_missing_at(in.places), 0) << "asked again after the answer";
    EXPECT_EQ(samples_missing_names(in.places).size(), 5u) << "remembering copied something";
    EXPECT_EQ(samples_missing_at(other.places), 5) << "another folder counts as asked";

    EXPECT_EQ(samples_remember_at(other.places), 0);
    EXPECT_EQ(samples_remember_at(in.places), 0);
    EXPECT_EQ(host_bytes(in.places.state_file), in.places.folder + "\n" + other.places.folder + "\n");
    EXPECT_EQ(host_names(fs::path(in.places.state_file).parent_path()), names{"samples-offered"})
        << "a temporary file was left beside the state file";
}

// A state file that cannot be written or read never stops the program: the
// question may only come again.
TEST(SamplesState, AnUnusableStateFileMeansAskingAgain) {
    install in(SHIPPED, {});
    put_file(in.root + "/plain", "a file, not a folder");
    struct {
        const char* what;
        std::string state_file;
    } cases[] = {
        {"under a plain file", in.root + "/plain/layrun/samples-offered"},
        {"a folder", in.root + "/state-folder"},
        {"none", ""},
    };
    fs::create_directories(in.root + "/state-folder");
    for (const auto& c : cases) {
        samples_places p = in.places;
        p.state_file = c.state_file;
        EXPECT_EQ(samples_remember_at(p), -1) << c.what;
        EXPECT_EQ(samples_missing_at(p), 5) << c.what;
        std::string why;
        EXPECT_EQ(samples_copy_at(p, &why), 5) << c.what << ": " << why;
        EXPECT_EQ(samples_missing_at(p), 0) << c.what;
        for (const auto& n : host_names(p.folder)) fs::remove(p.folder + "/" + n);
    }
    EXPECT_TRUE(fs::is_directory(in.root + "/state-folder"));
    EXPECT_EQ(host_bytes(in.root + "/plain"), "a file, not a folder");
}

TEST(SamplesPlaces, ShareBesideTheExecutableAndTheStateFileOfTheUser) {
    saved_env state("XDG_STATE_HOME"), home("HOME");
    struct {
        const char* xdg_state_home;
        const char* home;
        const char* state_file;
    } cases[] = {
        {"/x/state", "/h", "/x/state/layrun/samples-offered"},
        {nullptr, "/h", "/h/.local/state/layrun/samples-offered"},
        {"relative/state", "/h", "/h/.local/state/layrun/samples-offered"},
        {"", "/h", "/h/.local/state/layrun/samples-offered"},
        {nullptr, nullptr, ""},
    };
    std::string exe = fs::read_symlink("/proc/self/exe").string();
    for (const auto& c : cases) {
        state.set(c.xdg_state_home);
        home.set(c.home);
        samples_places p;
        ASSERT_TRUE(samples_real_places(&p));
        EXPECT_EQ(p.state_file, c.state_file) << (c.xdg_state_home ? c.xdg_state_home : "(unset)");
        EXPECT_EQ(p.folder, fs::current_path().string());
        EXPECT_EQ(p.share_dir, fs::path(exe).parent_path().string() + "/../share/layrun");
    }
}

// The programs of the build tree run without an installation's share folder,
// so scripts and tests never meet the question.
TEST(SamplesPlaces, TheBuildTreeHasNoShareFolder) {
    for (const char* binary : {LAYRUN_BINARY, PIXSMITH_BINARY, PIXEDIT_BINARY}) {
        fs::path share = fs::path(binary).parent_path() / ".." / "share" / "layrun";
        EXPECT_FALSE(fs::exists(share)) << share;
    }
}

[[noreturn]] void end_machine(int status) { throw program_exit{status}; }

// Only the window without --no-samples asks. The window runs on SDL's
// window-less drivers here, and each machine is ended as a program ends it.
TEST(SamplesOffer, OnlyTheWindowWithoutNoSamplesAsks) {
    saved_env video("SDL_VIDEODRIVER"), audio("SDL_AUDIODRIVER");
    video.set("dummy");
    audio.set("dummy");
    install in(SHIPPED, {});
    std::string script = in.places.folder + "/input.script";
    put_file(script, "key a\n");
    struct {
        std::vector<std::string> args;
        int asks;
    } cases[] = {
        {{}, 5},
        {{"--no-samples"}, 0},
        {{"--headless", "--script", script}, 0},
        {{"--headless", "--script", script, "--no-samples"}, 0},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"layrun"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        platform_exit_hook = end_machine;
        platform_start(static_cast<int>(args.size()), argv.data(), "layrun");
        samples_use_places(&in.places);
        EXPECT_EQ(samples_missing(), c.asks) << args.size() - 1 << " options";
        samples_use_places(nullptr);
        EXPECT_THROW(platform_exit(0), program_exit);
    }
    EXPECT_EQ(host_names(in.places.folder), names{"input.script"}) << "asking copied something";
    // A headless machine again, as the other tests of this process expect.
    start_machine("key a\n");
}

// The option is taken by all three programs, and a headless run with it is
// the run without it.
TEST(SamplesOffer, EveryProgramTakesNoSamples) {
    for (const char* binary : {LAYRUN_BINARY, PIXSMITH_BINARY, PIXEDIT_BINARY}) {
        auto plain = run_binary(binary, "dump screen.txt\n");
        auto with = run_binary(binary, "dump screen.txt\n", {}, {"--no-samples"});
        EXPECT_EQ(with.status, plain.status) << binary << ": " << with.err;
        EXPECT_EQ(with.err, plain.err) << binary;
        EXPECT_EQ(with.file("screen.txt"), plain.file("screen.txt")) << binary;
        EXPECT_FALSE(plain.file("screen.txt").empty()) << binary;
    }
}

}  // namespace
