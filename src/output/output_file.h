#pragma once

#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "common/file_identity.h"
#include "outcome/output_writing.h"

namespace tilesift {

// Writes the text that `writeText` gives its stream, whole or not at all,
// to the first of `paths` that leads to none of the input files `inputs`.
// The text goes into a draft beside the file it replaces (beside a link's
// target, for a link), which is put in place when it is finished (see
// OutputDraft), so that a failed or interrupted write leaves the previous
// file as it was. Running out of memory, in `writeText` or for the bytes of
// a file written in place, is passed on as std::bad_alloc, the draft
// removed (or the old bytes put back).
OutputWriting writeOutputFile(std::span<const std::string> paths, std::span<const FileIdentity> inputs,
                              const std::function<void(std::ostream& text)>& writeText);

// The input files of an analysis as they stand now: `opened`, the files it
// opened, and what each of the run's input names (inputNames of
// `map16Paths`, the Map16 files' paths as entered, and their companions')
// leads to now, where it leads to a file. No output is written over any of
// them.
std::vector<FileIdentity> inputsNow(std::span<const FileIdentity> opened, std::span<const std::string> map16Paths);

}  // namespace tilesift
