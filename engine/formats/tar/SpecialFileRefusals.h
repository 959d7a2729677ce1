#pragma once

#include "engine/process/OutputFilter.h"

#include <optional>
#include <string>
#include <string_view>

namespace loomia {

// An extraction's device nodes, pipes and sockets, which the kernel refuses
// the tool (SpawnOptions::refuseSpecialFiles): the system TAR says so per
// entry ("x NAME: Can't create 'PATH': Operation not permitted"), goes on
// and ends with status 1; the disk-image tool passes on the same lines of
// the TAR it runs.  Each is logged as skipped; when nothing else went wrong,
// the extraction counts as a success.  Any other message about an entry or
// from the tool (lines that start with messagePrefix) keeps the failure (an
// entry name holding ": " looks like one too, which errs on the safe side).
class SpecialFileRefusals : public OutputFilter {
public:
    explicit SpecialFileRefusals(std::string messagePrefix);

    std::optional<std::string> replace(std::string_view line) override;
    int status(int toolStatus) const override { return toolStatus == 1 && forgiven() ? 0 : toolStatus; }

private:
    bool forgiven() const { return refused_ > 0 && !problem_; }

    const std::string messagePrefix_;
    const std::string delayedExit_;
    int refused_ = 0;
    bool problem_ = false;
};

} // namespace loomia
