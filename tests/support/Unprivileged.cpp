/*
 * Lets a test run as the user nobody when the suite runs as root, using setpriv from util-linux.
 * rerunAsUnprivilegedUser copies the running test binary into a world-readable folder under /tmp,
 * runs only the current test there, and turns that run's exit status and gtest output into
 * expectations on this test. asOtherUser only builds the setpriv prefix for a caller's own
 * command.
 */
#include "support/Unprivileged.h"

#include "support/ProgramRun.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <optional>

namespace loomia::test {

bool rerunAsUnprivilegedUser() {
    if (::geteuid() != 0) {
        return false;
    }
    const std::filesystem::path setpriv = findProgram("setpriv");
    if (setpriv.empty()) {
        ADD_FAILURE() << "setpriv (util-linux) is needed to run this test unprivileged";
        // Returning true still ends the caller's test, which now carries the recorded failure.
        return true;
    }
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(test->test_suite_name()) + "." + test->name();

    // The build folder, and a test's own temporary folder, may lie where
    // "nobody" cannot reach them: the program runs from a copy in a folder
    // of its own under /tmp, with a temporary folder of its own.
    std::optional<TempDir> made;
    {
        // The ScopedEnv is confined to this block so TMPDIR is /tmp only while the folder is made;
        // the optional lets the folder outlive the block.
        const ScopedEnv systemTmp("TMPDIR", "/tmp");
        made.emplace();
    }
    const TempDir& dir = *made;
    const std::filesystem::path program = dir / "tests";
    const std::filesystem::path tmp = dir / "tmp";
    std::filesystem::copy_file("/proc/self/exe", program);
    std::filesystem::create_directory(tmp);
    ::chmod(dir.path().c_str(), 0755);
    ::chmod(program.c_str(), 0755);
    ::chmod(tmp.c_str(), 0777);

    // The child is not root, so its own call returns false and the test body runs there; the
    // filter limits it to this one test.
    const ProgramResult run =
        runProgram(setpriv,
                   {"--reuid=nobody", "--regid=nogroup", "--clear-groups", "--", program.string(),
                    "--gtest_filter=" + name, "--gtest_brief=0"},
                   {.cwd = tmp, .environment = {"TMPDIR=" + tmp.string(), "HOME=" + tmp.string()}});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
    // A skipped test also exits with 0, so the output must show one passed test and no skip.
    EXPECT_EQ(run.output.find("[  SKIPPED ]"), std::string::npos) << run.output;
    return true;
}

std::vector<std::string> asOtherUser() {
    const std::filesystem::path setpriv = findProgram("setpriv");
    if (::geteuid() != 0 || setpriv.empty()) {
        return {};
    }
    return {setpriv.string(), "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"};
}

} // namespace loomia::test
