#include "support/FakeTool.h"

#include "support/TempDir.h"

#include <filesystem>
#include <fstream>

namespace loomia::test {

FakeTool::FakeTool(std::filesystem::path path, const std::string& body)
    : path_(std::move(path)), arguments_(std::make_shared<RecordPipe>(path_.string() + ".argv")),
      stdin_(std::make_shared<RecordPipe>(path_.string() + ".stdin")) {
    std::filesystem::create_directories(path_.parent_path());
    const std::string script =
        "#!/bin/sh\n"
        "FAKE_STDIN='" +
        stdin_->path().string() +
        "'\n"
        "{ for a in \"$@\"; do printf '%s\\0' \"$a\"; done; printf '\\036\\0'; } >> '" +
        arguments_->path().string() + "'\n" + body + "\n";
    writeFile(path_, script);
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all |
                                            std::filesystem::perms::group_read |
                                            std::filesystem::perms::group_exec);
}

std::vector<std::vector<std::string>> FakeTool::calls() const {
    std::vector<std::vector<std::string>> result;
    const std::string& text = arguments_->text();
    std::vector<std::string> call;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\0', start);
        const std::string item = text.substr(start, end - start);
        start = end + 1;
        if (item == "\036") {
            result.push_back(call);
            call.clear();
        } else {
            call.push_back(item);
        }
    }
    return result;
}

void makeResourceFolders(const std::filesystem::path& resources) {
    for (const char* folder : {"Tools/x86_64", "Tools/shared", "Tools/system"}) {
        std::filesystem::create_directories(resources / folder);
    }
}

} // namespace loomia::test
