#pragma once

#include "Arguments.h"

namespace loomia::tools::hdiutil {

// Each verb's work.  They throw ToolError (or a system error) on failure.
void createImage(const CreateCommand& command);
void makeHybridImage(const MakeHybridCommand& command);
void attachImage(const AttachCommand& command);
void detachImage(const DetachCommand& command);

// Where this program lies in the resource folder (for finding 7zz and tar).
void setOwnFolder(const std::filesystem::path& folder);

} // namespace loomia::tools::hdiutil
