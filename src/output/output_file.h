#pragma once

#include <functional>
#include <ostream>
#include <span>
#include <string>

#include "common/file_identity.h"
#include "output/output_writing.h"

namespace tilesift {

// Writes the text that `writeText` gives its stream, whole or not at all,
// to the first of `paths` that leads to none of the input files `inputs`.
// The text goes into a draft beside the file it replaces (beside a link's
// target, for a link), which is put in place when it is finished (see
// OutputDraft), so that a failed or interrupted write leaves the previous
// file as it was. Running out of memory, in `writeText` or for the bytes of
// a file written in place, is passed on as std::bad_alloc, the draft
// removed.
OutputWriting writeOutputFile(std::span<const std::string> paths, std::span<const FileIdentity> inputs,
                              const std::function<void(std::ostream& text)>& writeText);

}  // namespace tilesift
