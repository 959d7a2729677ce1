#pragma once

namespace loomia {

// What a program that runs the engine (the application, enginectl) does
// once at its start, before any request:
// - no core dumps, and no other process of the user may read its memory
//   (passwords pass through it);
// - the private extraction folders that an earlier run left behind when it
//   was killed outright are removed (see StagingRecord); those of runs still
//   going on are left alone.
// Never throws.
void prepareEngineProcess();

} // namespace loomia
