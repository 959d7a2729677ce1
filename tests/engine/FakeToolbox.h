#pragma once

#include "support/FakeTool.h"
#include "support/PrivateTmpDir.h"
#include "support/SampleTree.h"
#include "support/TempDir.h"

#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace loomia::test {

// A resource folder whose every tool is a fake that records its arguments,
// its standard input when something was fed in, and, in one shared log, its
// name and working folder in call order.  The engine's work folders go to a
// private TMPDIR; in everything reported, a work folder's path reads
// "<work>", an extraction's private folder "<staging>" and the test's own
// folder "<dir>".
class FakeToolbox {
public:
    FakeToolbox()
        : tmp_(dir_ / "tmp"), previousFolder_(std::filesystem::current_path()),
          order_(std::make_unique<RecordPipe>(dir_ / "order.log")) {
        // Tools without a working folder of their own inherit ours: "/" makes
        // that visible in order().
        std::filesystem::current_path("/");
        makeResourceFolders(resources());
        for (const char* name : {"rar", "archive-reader"}) {
            add("Tools/x86_64", name);
        }
        for (const char* name : {"7zz", "unar", "unshieldv3", "lzip", "brotli", "zstd", "lrzip"}) {
            add("Tools/shared", name);
        }
        for (const char* name : {"tar", "ditto", "hdiutil", "aa", "xip"}) {
            add("Tools/system", name);
        }
    }

    ~FakeToolbox() {
        std::error_code ignored;
        std::filesystem::current_path(previousFolder_, ignored);
    }
    FakeToolbox(const FakeToolbox&) = delete;
    FakeToolbox& operator=(const FakeToolbox&) = delete;

    std::filesystem::path resources() const { return dir_ / "res"; }
    std::filesystem::path operator/(const std::filesystem::path& relative) const { return dir_ / relative; }

    // Replaces a tool's behaviour (shell code run after the call is recorded).
    void script(const std::string& name, const std::string& body) {
        const std::filesystem::path path = tools_.at(name)->path();
        tools_[name] = std::make_unique<FakeTool>(path, record(name) + body);
    }

    // Every call of one tool, arguments masked.
    std::vector<std::vector<std::string>> calls(const std::string& name) const {
        auto result = tools_.at(name)->calls();
        for (auto& call : result) {
            for (std::string& argument : call) {
                argument = masked(argument);
            }
        }
        return result;
    }

    // "name cwd" per call, in call order across all tools.
    std::vector<std::string> order() const {
        std::vector<std::string> lines;
        const std::string& text = order_->text();
        std::size_t start = 0;
        while (start < text.size()) {
            const std::size_t end = text.find('\n', start);
            lines.push_back(masked(text.substr(start, end - start)));
            start = end + 1;
        }
        return lines;
    }

    // What the last call of the tool read from a fed standard input.
    std::string stdinOf(const std::string& name) const {
        const std::string text = tools_.at(name)->stdinText();
        const std::size_t call = text.rfind('\036');
        return call == std::string::npos ? std::string("<none>") : text.substr(call + 1);
    }

    std::string masked(std::string text) const {
        static const std::regex staging("\\.Loomia-[0-9A-F-]{36}");
        text = std::regex_replace(text, staging, "<staging>");
        static const std::regex work("[^ ]*/Loomia-[0-9A-F-]{36}");
        text = std::regex_replace(text, work, "<work>");
        const std::string base = dir_.path().string();
        for (std::size_t at = text.find(base); at != std::string::npos; at = text.find(base)) {
            text.replace(at, base.size(), "<dir>");
        }
        return text;
    }

private:
    std::string record(const std::string& name) const {
        return "echo \"" + name + " $(pwd)\" >> '" + (dir_ / "order.log").string() +
               "'\n"
               "if [ -p /dev/stdin ]; then { printf '\\036'; cat; } > \"$FAKE_STDIN\"; fi\n";
    }

    void add(const char* folder, const std::string& name) {
        tools_[name] = std::make_unique<FakeTool>(resources() / folder / name, record(name) + "exit 0");
    }

    TempDir dir_;
    PrivateTmpDir tmp_;
    std::filesystem::path previousFolder_;
    std::unique_ptr<RecordPipe> order_;
    std::map<std::string, std::unique_ptr<FakeTool>> tools_;
};

} // namespace loomia::test
